/*
 * Shows the program's settings on the pages of a tab control and writes them back only on OK. The
 * Bound helpers fill a control from a setting and append to stores_ a function that copies the
 * control's state back; bt_okClick runs these functions, saves the settings and applies some of
 * them at once, while reject runs none. Loading is 1 while the constructor builds the pages, which
 * holds back the print-size rules until the controls they read exist. ConnectRules then ties
 * controls to each other, also across pages: the thumbnail size on one page drives the print
 * height on another. Colour swatches and the folder edit get their mouse clicks through
 * eventFilter.
 */
#include "windows/opt1.h"

#include "baselib/ShellHelpers.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/FormStyle.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/RadioGroup.h"
#include "platform/ui/StringGrid.h"
#include "settings/ProgramGlobals.h"
#include "shell/drgdrop1.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

// Set by the constructor to the dialog's drop target and back to null by the destructor. It owns
// nothing; the object belongs to dropTarget_.
ZVdroptarget1* OptionsDropTarget = nullptr;

namespace {

constexpr int ClientWidth = 499;
constexpr int ClientHeight = 313;
constexpr int FontHeight = -12;
constexpr int ColorLabelWidth = 33;
constexpr int ColorLabelHeight = 13;
constexpr int MaxThumbSide = 512;
constexpr int MaxTitleWaitMs = 10000;
// 1800 s is half an hour.
constexpr int MaxSlideSeconds = 1800;
// 5000 % is fifty times the original size.
constexpr int MaxSlidePercent = 5000;
// 10000 tenths of a millimetre is 1 m. The bound also keeps the product in DerivedPrintHeight
// small.
constexpr int MaxPrintTenthsMm = 10000;
// These three are positions, counted from 0, in the item lists given to the radio groups.
// Reordering such a list means changing the number here, and it changes the meaning of settings
// already saved.
constexpr int GivenSizeItem = 1;      // rdg_val_pcesllsz: "指定サイズ"
constexpr int GivenScaleItem = 0;     // rdg_val_sltp: "指定比率による"
constexpr int GivenFrameItem = 1;     // rdg_val_pfrmtype: "指定サイズ"
// Name of the dynamic property that holds a swatch's exact TColor; the palette has only the QColor
// converted from it.
const char* const ColorProperty = "TColor";
const QString UriList = QStringLiteral("text/uri-list");

const QStringList PlacementItems{QStringLiteral("通常"), QStringLiteral("常に手前に表示"), QStringLiteral("常に奧に表示")};
// Positions 0 to 3 stand for the modes 1 to 4, see ModeFromIndex. BuildExtendedPage uses the first
// three again.
const QStringList StretchModeItems{QStringLiteral("ＴＹＰＥ  １"), QStringLiteral("ＴＹＰＥ  ２"),
                                   QStringLiteral("ＴＹＰＥ  ３"), QStringLiteral("ＴＹＰＥ  ４")};
const QStringList WaitModeItems{QStringLiteral("ＴＹＰＥ １"), QStringLiteral("ＴＹＰＥ ２"), QStringLiteral("ＴＹＰＥ ３"),
                                QStringLiteral("ＴＹＰＥ ４"), QStringLiteral("ＴＹＰＥ ５"), QStringLiteral("ＴＹＰＥ ６")};

// Gives the page the QVBoxLayout that LayoutOf and AddLine count on. The tab control takes
// ownership of the page.
QWidget* AddPage(QTabWidget* pc, const char* name, const QString& caption) {
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(3);
    pc->addTab(page, caption);
    return page;
}

// Only a folder, the first of the dropped names, is taken as the data folder.
bool IsDroppedFolder(const QStringList& names) { return !names.isEmpty() && QFileInfo(names.first()).isDir(); }

// The cast is unchecked, so only pages made by AddPage may be passed.
QVBoxLayout* LayoutOf(QWidget* page) { return static_cast<QVBoxLayout*>(page->layout()); }

// Returns the widget it was given, so that creating, naming and assigning fit in one expression.
template <class T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Lays the widgets side by side as one line of the page.
void AddLine(QWidget* page, std::initializer_list<QWidget*> widgets) {
    auto* line = new QHBoxLayout;
    for (QWidget* w : widgets) line->addWidget(w);
    // The stretch takes the spare width and keeps the widgets together at the left.
    line->addStretch();
    LayoutOf(page)->addLayout(line);
}

}  // namespace

// ---- Controls bound to their settings ----

namespace {

using Stores = std::vector<std::function<void()>>;

// The lambda keeps a reference to flag, which must therefore outlive the dialog. Any value but 0
// shows as checked, and storing normalises it: a flag of 5 comes back as 1. Like the other Bound
// helpers this does not place the control; the caller adds it to a layout.
QCheckBox* BoundCheck(QWidget* page, const char* name, const QString& caption, uint8_t& flag, Stores& stores) {
    auto* box = Named(new QCheckBox(caption, page), name);
    box->setChecked(flag != 0);
    stores.push_back([box, &flag] { flag = box->isChecked() ? 1 : 0; });
    return box;
}

QSpinBox* BoundSpin(QWidget* page, const char* name, int low, int high, int32_t& value, Stores& stores) {
    auto* spin = Named(new QSpinBox(page), name);
    // Some callers pass ThumbWidth - 1 as the upper bound. Were that -1, the range would become 0
    // to 0 instead of being upside down.
    spin->setRange(low, std::max(low, high));
    spin->setValue(value);  // a value outside the range shows as the nearest bound
    // The value shown is stored, even if the user never touched it: an interval of 5000 s appears
    // as 1800 and is saved as 1800 on OK.
    stores.push_back([spin, &value] { value = spin->value(); });
    return spin;
}

// The setting is the item's position itself, counted from 0, with no conversion either way.
RadioGroup* BoundRadio(QWidget* page, const char* name, const QString& caption, const QStringList& items, int columns,
                       int32_t& value, Stores& stores) {
    auto* group = Named(new RadioGroup(caption, items, columns, page), name);
    group->SetItemIndex(value);
    stores.push_back([group, &value] { value = group->ItemIndex(); });
    return group;
}

// For settings that count from 1: mode 3 selects item 2, and item 2 is stored as 3 again.
RadioGroup* BoundModeRadio(QWidget* page, const char* name, int32_t& mode, Stores& stores) {
    auto* group = Named(new RadioGroup(QStringLiteral("拡縮モード調整"), StretchModeItems, 2, page), name);
    group->SetItemIndex(Toptf_f1::IndexFromMode(mode));
    stores.push_back([group, &mode] { mode = Toptf_f1::ModeFromIndex(group->ItemIndex()); });
    return group;
}

QLabel* Label(QWidget* page, const char* name, const QString& caption) { return Named(new QLabel(caption, page), name); }

}  // namespace

// The order matters: the tab control before the pages, the pages before the drop target and the
// rules that use their controls, and the first update of the print sizes at the very end.
Toptf_f1::Toptf_f1(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("optf_f1"));
    setWindowTitle(QStringLiteral("設定"));
    setFixedSize(ClientWidth, ClientHeight);
    setFont(FormFont(QStringLiteral("ＭＳ Ｐゴシック"), FontHeight));
    Loading = 1;
    SizeChanged = 0;

    pc1 = Named(new QTabWidget(this), "pc1");
    pc1->setUsesScrollButtons(true);
    bt_ok = Named(new QPushButton(QStringLiteral("OK"), this), "bt_ok");
    bt_cancel = Named(new QPushButton(QStringLiteral("中止"), this), "bt_cancel");
    bt_ok->setDefault(true);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(bt_ok);
    buttons->addWidget(bt_cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(pc1, 1);
    layout->addLayout(buttons);

    // Runs before BuildImagePage, so the folder edit is filled from val_fir as it stands after
    // this call.
    EnsureDataFolder(false);
    // The order of these calls is the order of the tabs, and also the order in which the settings
    // are stored on OK.
    BuildDisplayPage();
    BuildUserPage();
    BuildImagePage();
    BuildSlidePage();
    BuildFilePage();
    BuildPrintCommonPage();
    BuildPreviewPage();
    BuildPrintPage();
    BuildSystemPage();
    BuildExtendedPage();

    // Needs ed_val_fir, which BuildImagePage created.
    dropTarget_ = new ZVdroptarget1(ed_val_fir, {UriList});
    // Refuses a drag by setting its effect to None and otherwise leaves the proposed effect alone.
    // It serves both entering and moving, so the refusal holds while the pointer travels over the
    // edit.
    auto onlyFolders = [](const QMimeData& data, Qt::KeyboardModifiers, DropEffect& effect, const QPoint&) {
        if (!IsDroppedFolder(DroppedFileNames(data))) effect = DropEffect::None;
    };
    dropTarget_->OnDragEnter = onlyFolders;
    dropTarget_->OnDragOver = onlyFolders;
    dropTarget_->OnDrop = [this](const QMimeData& data, Qt::KeyboardModifiers, DropEffect&, const QPoint&) {
        DropTargetDrop(DroppedFileNames(data));
    };
    OptionsDropTarget = dropTarget_;
    SetHints();
    TApplication::SetFormShowHint(*this, true);

    ConnectRules();
    // The connected signals fire only on a change, so the state that belongs to the loaded
    // settings is set here by hand.
    UpdateColorLabels();
    UpdateSlideControls();
    pc1->setCurrentIndex(0);
    // Must come before the next call, as UpdatePrintSizeControls returns at once while Loading is
    // 1.
    Loading = 0;
    UpdatePrintSizeControls();
}

// The body runs before QObject deletes the child widgets, so the drop target goes while the edit
// it was made for still exists. The member is already null when the delete starts.
Toptf_f1::~Toptf_f1() {
    delete std::exchange(dropTarget_, nullptr);
    OptionsDropTarget = nullptr;
}

void Toptf_f1::BuildDisplayPage() {
    QWidget* p = AddPage(pc1, "pc1_p1", QStringLiteral("表示"));
    ckb_flag_usenm = BoundCheck(p, "ckb_flag_usenm", QStringLiteral("縮小画像内に番号を表示する"), flag_usenm, stores_);
    lab1_val_nmcol = Label(p, "lab1_val_nmcol", QStringLiteral("色"));
    lab_val_nmcol = Label(p, "lab_val_nmcol", QString());
    ckb_flag_usefn = BoundCheck(p, "ckb_flag_usefn", QStringLiteral("縮小画像内にファイル名を表示する"), flag_usefn, stores_);
    lab1_val_fncol = Label(p, "lab1_val_fncol", QStringLiteral("色"));
    lab_val_fncol = Label(p, "lab_val_fncol", QString());
    // Pairs each swatch with the address of its setting. The lambda copies both pointers, so it
    // stays valid after the loop.
    for (auto [label, color] : {std::pair{lab_val_nmcol, &val_nmcol}, std::pair{lab_val_fncol, &val_fncol}}) {
        label->setFixedSize(ColorLabelWidth, ColorLabelHeight);
        // A label paints no background by itself; without this the Window colour set by
        // SetLabelColor would not show.
        label->setAutoFillBackground(true);
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        // QLabel has no clicked signal, so the press is caught in eventFilter.
        label->installEventFilter(this);
        SetLabelColor(*label, *color);
        stores_.push_back([label, color] { *color = LabelColor(*label); });
    }
    auto* colours = new QGridLayout;  // the two colour labels stand one under the other
    // One row for each check box: the box, its caption for the colour, the swatch.
    QWidget* const rows[][3] = {{ckb_flag_usenm, lab1_val_nmcol, lab_val_nmcol}, {ckb_flag_usefn, lab1_val_fncol, lab_val_fncol}};
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) colours->addWidget(rows[row][col], row, col);
    // Column 3 is empty and takes the spare width, which keeps the other three close together.
    colours->setColumnStretch(3, 1);
    LayoutOf(p)->addLayout(colours);
    ckb_flag_ogph = BoundCheck(p, "ckb_flag_ogph", QStringLiteral("画像データのみ表示する"), flag_ogph, stores_);
    ckb_flag_aclsz = BoundCheck(p, "ckb_flag_aclsz", QStringLiteral("すでに存在するサイズを優先する"), flag_aclsz, stores_);
    ckb_flag_atclose = BoundCheck(p, "ckb_flag_atclose", QStringLiteral("フォルダーを変更時、表示画像を閉じる"), flag_atclose, stores_);
    for (QWidget* w : {ckb_flag_ogph, ckb_flag_aclsz, ckb_flag_atclose}) LayoutOf(p)->addWidget(w);
    rdg_val_nitviw = BoundRadio(p, "rdg_val_nitviw", QStringLiteral("画像以外の縮小画像"),
                                {QStringLiteral("作成しない"), QStringLiteral("アイコン")}, 1, val_nitviw, stores_);
    rdg_val_nirun = BoundRadio(p, "rdg_val_nirun", QStringLiteral("画像以外の表示を指示した時"),
                               {QStringLiteral("なにもしない"), QStringLiteral("実行する")}, 1, val_nirun, stores_);
    AddLine(p, {rdg_val_nitviw, rdg_val_nirun});
    rdg_val_suf_prv1 = BoundRadio(p, "rdg_val_suf_prv1", QStringLiteral("プレビューの表示位置"), PlacementItems, 1,
                                  val_suf_prv1, stores_);
    // Hidden but still bound, so OK writes its index back to val_suf_prv1.
    rdg_val_suf_prv1->hide();
    LayoutOf(p)->addStretch();
}

void Toptf_f1::BuildUserPage() {
    QWidget* p = AddPage(pc1, "pc1_p2", QStringLiteral("ユーザー"));
    ckb_flag_ccell = BoundCheck(p, "ckb_flag_ccell", QStringLiteral("縮小画像をクリックで選択する"), flag_ccell, stores_);
    // val_dclick is the item's position: 0 for nothing, 1 for showing the picture, 2 for its
    // comment.
    rdg_val_dclick = BoundRadio(p, "rdg_val_dclick", QStringLiteral("縮小画像のダブルクリック"),
                                {QStringLiteral("なにもしない"), QStringLiteral("画像表示"), QStringLiteral("画像コメント")}, 1,
                                val_dclick, stores_);
    LayoutOf(p)->addWidget(ckb_flag_ccell);
    AddLine(p, {rdg_val_dclick});
    LayoutOf(p)->addStretch();
}

void Toptf_f1::BuildImagePage() {
    QWidget* p = AddPage(pc1, "pc1_p3", QStringLiteral("画像"));
    lab_val_fir = Label(p, "lab_val_fir", QStringLiteral("データファイル保持位置"));
    ed_val_fir = Named(new QLineEdit(val_fir, p), "ed_val_fir");
    // Lets eventFilter turn a double click into the folder dialog.
    ed_val_fir->installEventFilter(this);
    // The text is stored as typed, without a check here; bt_okClick calls EnsureDataFolder(true)
    // after the saving.
    stores_.push_back([this] { val_fir = ed_val_fir->text(); });
    LayoutOf(p)->addWidget(lab_val_fir);
    LayoutOf(p)->addWidget(ed_val_fir);
    ckb_flag_ddataf = BoundCheck(p, "ckb_flag_ddataf", QStringLiteral("データファイルを残さない"), flag_ddataf, stores_);
    ckb_flag_usfir = BoundCheck(p, "ckb_flag_usfir", QStringLiteral("画像ディレクトリにデータを置かない"), flag_usfir, stores_);
    ckb_flag_imgstc = BoundCheck(p, "ckb_flag_imgstc", QStringLiteral("画像ディレクトリ下のデータも厳密チェックする"),
                                 flag_imgstc, stores_);
    ckb_flag_lopenf = BoundCheck(p, "ckb_flag_lopenf", QStringLiteral("起動時に、前回のフォルダーを開く"), flag_lopenf, stores_);
    for (QWidget* w : {ckb_flag_ddataf, ckb_flag_usfir, ckb_flag_imgstc, ckb_flag_lopenf}) LayoutOf(p)->addWidget(w);
    // Remembers the thumbnail size at opening; bt_okClick compares the stored values with it to
    // set SizeChanged.
    OldThumbWidth = ThumbWidth;
    OldThumbHeight = ThumbHeight;
    // The lower bound of 1 is needed beyond this page: DerivedPrintHeight divides by this value.
    se_scSizeX = BoundSpin(p, "se_scSizeX", 1, MaxThumbSide, val_cSizeX, stores_);
    se_scSizeY = BoundSpin(p, "se_scSizeY", 1, MaxThumbSide, val_cSizeY, stores_);
    AddLine(p, {Label(p, "lab_scSizeX", QStringLiteral("縮小画像の幅")), se_scSizeX,
                Label(p, "lab_scSizeY", QStringLiteral("縮小画像の高さ")), se_scSizeY});
    LayoutOf(p)->addStretch();
}

void Toptf_f1::BuildSlidePage() {
    QWidget* p = AddPage(pc1, "pc1_p4", QStringLiteral("スライドショー"));
    se_val_sldch = BoundSpin(p, "se_val_sldch", 1, MaxSlideSeconds, val_sldch, stores_);
    AddLine(p, {Label(p, "lab_val_sldch", QStringLiteral("スライドショー間隔時間（単位 s）")), se_val_sldch});
    rdg_val_sltp = BoundRadio(p, "rdg_val_sltp", QStringLiteral("拡縮"),
                              {QStringLiteral("指定比率による"), QStringLiteral("画面におさまらない時は、縮小する"),
                               QStringLiteral("画面にあわせて拡縮する")},
                              1, val_sltp, stores_);
    AddLine(p, {rdg_val_sltp});
    // Both percentages can be edited only while the first item of rdg_val_sltp is chosen, see
    // UpdateSlideControls, but they are stored on OK in either case.
    se_val_slxr = BoundSpin(p, "se_val_slxr", 1, MaxSlidePercent, val_slxr, stores_);
    se_val_slyr = BoundSpin(p, "se_val_slyr", 1, MaxSlidePercent, val_slyr, stores_);
    AddLine(p, {Label(p, "lab_val_slxr", QStringLiteral("横方向拡縮率（単位 ％）")), se_val_slxr});
    AddLine(p, {Label(p, "lab_val_slyr", QStringLiteral("縦方向拡縮率（単位 ％）")), se_val_slyr});
    LayoutOf(p)->addStretch();
}

// No rule ties these four check boxes to each other or to other controls.
void Toptf_f1::BuildFilePage() {
    QWidget* p = AddPage(pc1, "pc1_p5", QStringLiteral("ファイル"));
    ckb_flag_ccopy = BoundCheck(p, "ckb_flag_ccopy", QStringLiteral("複写時に確認する"), flag_ccopy, stores_);
    ckb_flag_cdel = BoundCheck(p, "ckb_flag_cdel", QStringLiteral("削除時に確認する"), flag_cdel, stores_);
    ckb_flag_cmove = BoundCheck(p, "ckb_flag_cmove", QStringLiteral("移動時に確認する"), flag_cmove, stores_);
    ckb_flag_cren = BoundCheck(p, "ckb_flag_cren", QStringLiteral("ファイル名変更時に確認する"), flag_cren, stores_);
    for (QWidget* w : {ckb_flag_ccopy, ckb_flag_cdel, ckb_flag_cmove, ckb_flag_cren}) LayoutOf(p)->addWidget(w);
    LayoutOf(p)->addStretch();
}

void Toptf_f1::BuildPrintCommonPage() {
    QWidget* p = AddPage(pc1, "pc1_p6", QStringLiteral("印刷共通"));
    rdg_val_pcesllsz = BoundRadio(p, "rdg_val_pcesllsz", QStringLiteral("印字時の縮小画像サイズ"),
                                  {QStringLiteral("標準"), QStringLiteral("指定サイズ")}, 1, val_pcesllsz, stores_);
    AddLine(p, {rdg_val_pcesllsz});
    ckb_flag_pcesllwh = BoundCheck(p, "ckb_flag_pcesllwh", QStringLiteral("画面と同じ縦横比率にしない"), flag_pcesllwh, stores_);
    LayoutOf(p)->addWidget(ckb_flag_pcesllwh);
    // Width and height are both bound, but the height is free input only with ckb_flag_pcesllwh
    // checked; otherwise the rules overwrite it.
    se_num_pcesllx = BoundSpin(p, "se_num_pcesllx", 1, MaxPrintTenthsMm, num_pcesllx, stores_);
    se_num_pceslly = BoundSpin(p, "se_num_pceslly", 1, MaxPrintTenthsMm, num_pceslly, stores_);
    AddLine(p, {Label(p, "lab_num_pcesllx", QStringLiteral("横サイズ（単位 1/10mm）")), se_num_pcesllx});
    AddLine(p, {Label(p, "lab_num_pceslly", QStringLiteral("縦サイズ（単位 1/10mm）")), se_num_pceslly});
    ckb_flag_usegl = BoundCheck(p, "ckb_flag_usegl", QStringLiteral("枠を印刷する"), flag_usegl, stores_);
    LayoutOf(p)->addWidget(ckb_flag_usegl);
    rdg_val_pfrmtype = BoundRadio(p, "rdg_val_pfrmtype", QStringLiteral("枠のサイズ"),
                                  {QStringLiteral("印刷しない"), QStringLiteral("指定サイズ"), QStringLiteral("画面と同じピクセル数")},
                                  1, val_pfrmtype, stores_);
    // The limit is taken once, from ThumbWidth as the page is built: 120 gives 0 to 119. Changing
    // the thumbnail width in this dialog does not move it.
    se_num_frmsize = BoundSpin(p, "se_num_frmsize", 0, ThumbWidth - 1, num_frmsize, stores_);
    Label(p, "lab_num_frmsize", QStringLiteral("枠のサイズ"))->hide();
    // Both controls are out of the user's reach yet remain bound, so OK still writes their values
    // back. The list type is spelled out because the two pointers have different types.
    for (QWidget* w : std::initializer_list<QWidget*>{rdg_val_pfrmtype, se_num_frmsize}) {
        w->setEnabled(false);
        w->hide();
    }
    LayoutOf(p)->addStretch();
}

void Toptf_f1::BuildPreviewPage() {
    QWidget* p = AddPage(pc1, "pc1_p7", QStringLiteral("プレビュー"));
    ckb_flag_gpvhs = BoundCheck(p, "ckb_flag_gpvhs", QStringLiteral("プレビュー時、高速処理する"), flag_gpvhs, stores_);
    ckb_flag_gpvfc = BoundCheck(p, "ckb_flag_gpvfc", QStringLiteral("プレビュー時、問題あるドライバーに対処する"), flag_gpvfc, stores_);
    // Has the same caption and items as the group on the print page, but its own setting; the two
    // are independent.
    rdg_val_pvbmode = BoundModeRadio(p, "rdg_val_pvbmode", val_pvbmode, stores_);
    LayoutOf(p)->addWidget(ckb_flag_gpvhs);
    LayoutOf(p)->addWidget(ckb_flag_gpvfc);
    AddLine(p, {rdg_val_pvbmode});
    LayoutOf(p)->addStretch();
}

void Toptf_f1::BuildPrintPage() {
    QWidget* p = AddPage(pc1, "pc1_p8", QStringLiteral("印刷"));
    ckb_flag_gprths = BoundCheck(p, "ckb_flag_gprths", QStringLiteral("印刷時、高速処理する"), flag_gprths, stores_);
    ckb_flag_gprtfc = BoundCheck(p, "ckb_flag_gprtfc", QStringLiteral("印刷時、問題あるドライバーに対処する"), flag_gprtfc, stores_);
    rdg_val_prtbmode = BoundModeRadio(p, "rdg_val_prtbmode", val_prtbmode, stores_);
    LayoutOf(p)->addWidget(ckb_flag_gprths);
    LayoutOf(p)->addWidget(ckb_flag_gprtfc);
    AddLine(p, {rdg_val_prtbmode});
    LayoutOf(p)->addStretch();
}

void Toptf_f1::BuildSystemPage() {
    QWidget* p = AddPage(pc1, "pc1_p9", QStringLiteral("システム"));
    ckb_flag_use_hint1 = BoundCheck(p, "ckb_flag_use_hint1", QStringLiteral("ステータスラインヒントを使用する"), flag_use_hint1, stores_);
    ckb_flag_use_hins1 = BoundCheck(p, "ckb_flag_use_hins1", QStringLiteral("ヘルプヒントを使用する"), flag_use_hins1, stores_);
    LayoutOf(p)->addWidget(ckb_flag_use_hint1);
    LayoutOf(p)->addWidget(ckb_flag_use_hins1);
    se_opt_val_titlewait = BoundSpin(p, "se_opt_val_titlewait", 0, MaxTitleWaitMs, val_titlewait, stores_);
    AddLine(p, {Label(p, "Label1", QStringLiteral("タイトルの表示ウエイト")), se_opt_val_titlewait,
                Label(p, "Label2", QStringLiteral("(単位1/1000s)"))});
    ckb_val_usespi = Named(new QCheckBox(QStringLiteral("Susie Plug-inを使用する"), p), "ckb_val_usespi");
    // Not a BoundCheck, because only the value 1 counts as on here. A 2 shows as unchecked and is
    // stored as 0, where BoundCheck would show it as checked and store 1.
    ckb_val_usespi->setChecked(val_usespi == 1);
    stores_.push_back([this] { val_usespi = ckb_val_usespi->isChecked() ? 1 : 0; });
    ckb_flag_wread = BoundCheck(p, "ckb_flag_wread", QStringLiteral("先行読み込みをする"), flag_wread, stores_);
    ckb_flag_viewprv = BoundCheck(p, "ckb_flag_viewprv", QStringLiteral("プレビューを表示する"), flag_viewprv, stores_);
    ckb_flag_stpyh = BoundCheck(p, "ckb_flag_stpyh", QStringLiteral("縮小画像作成を停止する"), flag_stpyh, stores_);
    for (QWidget* w : {ckb_val_usespi, ckb_flag_wread, ckb_flag_viewprv, ckb_flag_stpyh}) LayoutOf(p)->addWidget(w);
    gb1 = Named(new QGroupBox(QStringLiteral("自動更新"), p), "gb1");
    auto* refresh = new QHBoxLayout(gb1);
    // The two boxes are children of the group box and lie in its own layout; the page receives the
    // group as one widget.
    ckb_flag_arew = BoundCheck(gb1, "ckb_flag_arew", QStringLiteral("フォルダーを開いた時行う"), flag_arew, stores_);
    ckb_flag_fdrew = BoundCheck(gb1, "ckb_flag_fdrew", QStringLiteral("随時行う"), flag_fdrew, stores_);
    refresh->addWidget(ckb_flag_arew);
    refresh->addWidget(ckb_flag_fdrew);
    AddLine(p, {gb1});
    // The leading :: is required: inside this class a plain pos would name the member function
    // QWidget::pos. The group is disabled and hidden below, but its index is still stored on OK.
    rdg_val_suf_app1 = BoundRadio(p, "rdg_val_suf_app1", QStringLiteral("フォームの表示位置"), PlacementItems, 1, ::pos, stores_);
    rdg_val_suf_app1->setEnabled(false);
    rdg_val_suf_app1->hide();
    LayoutOf(p)->addStretch();
}

void Toptf_f1::BuildExtendedPage() {
    QWidget* p = AddPage(pc1, "pc1_p10", QStringLiteral("拡張"));
    // On OK this value is also passed to the main grid as its line width.
    se_val_grdsize = BoundSpin(p, "se_val_grdsize", 0, ThumbWidth - 1, val_grdsize, stores_);
    AddLine(p, {Label(p, "lab_val_grdsize", QStringLiteral("画像間隔")), se_val_grdsize});
    // Item 0 switches compression off and the items 1 to 3 are the first three types. The setting
    // thus equals the position and needs no conversion like that in BoundModeRadio.
    rdg_val_cgrp = BoundRadio(p, "rdg_val_cgrp", QStringLiteral("縮小画像の圧縮保管"),
                              QStringList{QStringLiteral("しない")} + StretchModeItems.mid(0, 3), 1, val_cgrp, stores_);
    rdg_val_wproc1 = BoundRadio(p, "rdg_val_wproc1", QStringLiteral("WAIT時の制御"), WaitModeItems, 2, val_wproc1, stores_);
    rdg_val_wproc2 = BoundRadio(p, "rdg_val_wproc2", QStringLiteral("縮小画像表示時の制御"), WaitModeItems, 2, val_wproc2, stores_);
    AddLine(p, {rdg_val_cgrp});
    AddLine(p, {rdg_val_wproc1, rdg_val_wproc2});
    // Never shown, yet bound: a value above ThumbWidth - 1 is cut to that limit when the settings
    // are stored.
    se_val_scbsize = BoundSpin(p, "se_val_scbsize", 0, ThumbWidth - 1, val_scbsize, stores_);
    se_val_scbsize->hide();
    Label(p, "lab_val_scbsize", QStringLiteral("スクロールバーの予定幅"))->hide();
    LayoutOf(p)->addStretch();
}

// Called after all pages are built, since the rules reach across them. RadioGroup reports through
// its OnClick member, while the Qt controls are connected by signal.
void Toptf_f1::ConnectRules() {
    connect(ckb_flag_usenm, &QCheckBox::toggled, this, &Toptf_f1::UpdateColorLabels);
    connect(ckb_flag_usefn, &QCheckBox::toggled, this, &Toptf_f1::UpdateColorLabels);
    rdg_val_sltp->OnClick = [this] { UpdateSlideControls(); };
    rdg_val_pcesllsz->OnClick = [this] { UpdatePrintSizeControls(); };
    connect(ckb_flag_pcesllwh, &QCheckBox::toggled, this, &Toptf_f1::UpdatePrintSizeControls);
    // The thumbnail's proportions decide the derived print height, so a change of either side
    // recalculates it.
    connect(se_scSizeX, &QSpinBox::valueChanged, this, &Toptf_f1::UpdatePrintSizeControls);
    connect(se_scSizeY, &QSpinBox::valueChanged, this, &Toptf_f1::UpdatePrintSizeControls);
    // A new width needs only a new height, not another look at what is enabled. Nothing is
    // connected to se_num_pceslly, so setting the height from a rule starts no further round.
    connect(se_num_pcesllx, &QSpinBox::valueChanged, this, &Toptf_f1::se_num_pcesllxChange);
    rdg_val_pfrmtype->OnClick = [this] { se_num_frmsize->setEnabled(rdg_val_pfrmtype->ItemIndex() == GivenFrameItem); };
    connect(bt_ok, &QPushButton::clicked, this, &Toptf_f1::bt_okClick);
    connect(bt_cancel, &QPushButton::clicked, this, &Toptf_f1::reject);
}

void Toptf_f1::SetHints() {
    ed_val_fir->setToolTip(QStringLiteral("ダブルクリックでディレクトリ選択"));
    lab_val_fir->setToolTip(QStringLiteral("画像保持ディレクトリを指定します"));
    lab_val_nmcol->setToolTip(QStringLiteral("ダブルクリックで色の選択"));
    lab_val_fncol->setToolTip(QStringLiteral("ダブルクリックで色の選択"));
}

// A swatch follows its check box. Disabling it fades its colour and makes eventFilter ignore
// presses on it.
void Toptf_f1::UpdateColorLabels() {
    lab_val_nmcol->setEnabled(ckb_flag_usenm->isChecked());
    lab_val_fncol->setEnabled(ckb_flag_usefn->isChecked());
}

void Toptf_f1::UpdateSlideControls() {
    const bool given = rdg_val_sltp->ItemIndex() == GivenScaleItem;
    se_val_slxr->setEnabled(given);
    se_val_slyr->setEnabled(given);
}

// The spin edits hold 1 at least, so the width divided by is never 0 (not even while typing).
int32_t Toptf_f1::DerivedPrintHeight() const {
    // The spin limits keep this within 32 bits: at most 10000 * 512 = 5120000.
    const int32_t product = se_num_pcesllx->value() * se_scSizeY->value();
    // Width times thumbnail height over thumbnail width, cut to a whole number. A print width of
    // 500 (50 mm) with thumbnails of 120 by 90 gives 45000 / 120 = 375; a width of 100 with 120 by
    // 80 gives 66.67, so 66.
    return int32_t(std::trunc(double(product) / double(se_scSizeX->value())));
}

// Has three outcomes: at the standard size both edits are off and keep their numbers; at a given
// size with free proportions both are on; at a given size with the screen's proportions only the
// width is on and the height is calculated.
void Toptf_f1::UpdatePrintSizeControls() {
    if (Loading == 1) return;
    if (rdg_val_pcesllsz->ItemIndex() != GivenSizeItem) {
        se_num_pcesllx->setEnabled(false);
        se_num_pceslly->setEnabled(false);
        return;
    }
    se_num_pcesllx->setEnabled(true);
    const bool free = ckb_flag_pcesllwh->isChecked();
    se_num_pceslly->setEnabled(free);
    // The spin edit limits the result to its own range: 1 * 1 / 512 is cut to 0 and shows as 1,
    // and a height above 10000 shows as 10000. As the constructor ends with this method, a saved
    // height can be replaced as soon as the dialog opens.
    if (!free) se_num_pceslly->setValue(DerivedPrintHeight());
}

// With free proportions the height is the user's own number and must not be overwritten when the
// width changes.
void Toptf_f1::se_num_pcesllxChange() {
    if (Loading == 1 || ckb_flag_pcesllwh->isChecked()) return;
    se_num_pceslly->setValue(DerivedPrintHeight());
}

// Items 0 to 3 become the modes 1 to 4; any other index, such as -1 for no selection, becomes -1.
int32_t Toptf_f1::ModeFromIndex(int32_t Index) { return Index >= 0 && Index <= 3 ? Index + 1 : -1; }

// The reverse of ModeFromIndex for 1 to 4. The pair does not preserve other modes: 7 gives index
// -1, and that index turns into mode -1, not 7.
int32_t Toptf_f1::IndexFromMode(int32_t Mode) { return Mode >= 1 && Mode <= 4 ? Mode - 1 : -1; }

// Reads the property written by SetLabelColor, which must have run for the label before; without
// it the result is a default TColor.
TColor Toptf_f1::LabelColor(const QLabel& label) { return label.property(ColorProperty).value<TColor>(); }

// Keeps the exact value in the property for storing and puts only the converted colour into the
// palette for painting. Both are changed here together, so they cannot drift apart.
void Toptf_f1::SetLabelColor(QLabel& label, TColor color) {
    label.setProperty(ColorProperty, QVariant::fromValue(color));
    QPalette palette = label.palette();
    const QColor shown = ToQColor(color, palette);
    // This form of setColor fills the role for all colour groups, so the separate colour for the
    // disabled state has to be set after it.
    palette.setColor(QPalette::Window, shown);
    // A disabled swatch shows its colour faded into the page, as the other disabled controls fade.
    const QColor page = (label.parentWidget() ? label.parentWidget()->palette() : QPalette())
                            .color(QPalette::Disabled, QPalette::Window);
    // One part swatch to two parts page, for each channel: a red of 255 on a page of 240 gives
    // (255 + 480) / 3 = 245.
    palette.setColor(QPalette::Disabled, QPalette::Window,
                     QColor((shown.red() + 2 * page.red()) / 3, (shown.green() + 2 * page.green()) / 3,
                            (shown.blue() + 2 * page.blue()) / 3));
    label.setPalette(palette);
}

// Serves both swatches; eventFilter passes the one that was pressed. Only the label changes here,
// and the setting follows on OK through the function in stores_.
void Toptf_f1::lab_val_nmcolClick(QLabel& label) {
    const std::optional<QColor> chosen = CommonDialogs().ChooseColor(this, ToQColor(LabelColor(label), label.palette()));
    if (chosen) SetLabelColor(label, FromQColor(*chosen));
}

// SelectFolder gets the present text as its start and returns the choice in the same variable; if
// it returns false, the edit is left alone.
void Toptf_f1::ed_val_firDblClick() {
    QString folder = ed_val_fir->text();
    if (SelectFolder(folder)) ed_val_fir->setText(folder);
}

// Repeats the test made while dragging, so that a drop without a folder in first place changes
// nothing. Further names are ignored, and val_fir itself changes only on OK.
void Toptf_f1::DropTargetDrop(const QStringList& Names) {
    if (!IsDroppedFolder(Names)) return;
    ed_val_fir->setText(Names.first());
}

bool Toptf_f1::eventFilter(QObject* watched, QEvent* event) {
    // The event type is tested first because the cast to QMouseEvent is valid only for mouse
    // events.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        (watched == lab_val_nmcol || watched == lab_val_fncol)) {
        // The filter sees the press before the label could refuse it: a disabled swatch takes none.
        auto* label = static_cast<QLabel*>(watched);
        if (label->isEnabled()) lab_val_nmcolClick(*label);
        // Returning true ends the handling of the press, also for a disabled swatch, so neither
        // the label nor its page sees it.
        return true;
    }
    // Taken before the line edit gets it, whose own answer to a double click would be to select a
    // word.
    if (event->type() == QEvent::MouseButtonDblClick && watched == ed_val_fir) {
        ed_val_firDblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Toptf_f1::bt_okClick() {
    // Must come first: the size comparison, the saving and the calls below all read the settings,
    // not the controls.
    for (const auto& store : stores_) store();
    // Compares with the size remembered by BuildImagePage: going from 120 by 90 to 120 by 100
    // gives 1, and returning to the old numbers before OK gives 0.
    SizeChanged = val_cSizeX != OldThumbWidth || val_cSizeY != OldThumbHeight ? 1 : 0;
    SaveOptionSettings();
    // The grid and the callback in the next line are both optional and are skipped when not set.
    // With them the new line width and the delete flag take effect at once.
    if (MainGrid) MainGrid->SetGridLineWidth(val_grdsize);
    if (ApplyDeleteAtEnd) ApplyDeleteAtEnd(flag_ddataf);
    // Hides the dialog and sets its result but does not leave this function, so the call below
    // still runs.
    done(mrOk);
    // A data folder that cannot be made is reported after the settings were kept.
    EnsureDataFolder(true);
}

// Reached by the cancel button and, through QDialog, by Esc. The functions in stores_ are not run,
// so the bound settings keep their values.
void Toptf_f1::reject() { done(mrAbort); }

void Toptf_f1::showEvent(QShowEvent* event) {
    CentreOnScreen(*this);
    QDialog::showEvent(event);
}
