// The main window's menus, tool bar and tool images, built from tables.
#include "catalogue/main1.h"

#include "settings/ProgramGlobals.h"
#include "thumbs/rdthrds.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>
#include <QToolButton>
#include <vector>

namespace {

// One menu item: its depth (0 = the menu bar), name and caption ("-" is a separator). An item
// followed by deeper ones is a menu of its own.
struct MenuEntry {
    // The main menu's table starts at 0 and the pop-up's at 1; AddEntries takes the starting depth
    // off again.
    int depth;
    // Becomes the Qt object name through which MenuItem finds the item, so it must be unique among
    // the menu and tool-bar items and match the other tables in spelling.
    const char* name;
    // Read as UTF-8, whereas names are read as Latin-1 and should stay plain ASCII.
    const char* caption;
};

// Order and depth alone make the tree: an item's children follow it directly, one level deeper. A
// jump of two levels would leave AddEntries without a menu to add to.
const MenuEntry MainMenu[] = {
    {0, "mm1_file", "ﾌｧｲﾙ(&F)"},
    {1, "New1", "新規作成(&N)"},
    {1, "mm1_file_open", "開く(&O)..."},
    {1, "Save1", "上書き保存(&S)"},
    {1, "SaveAs1", "名前をつけて保存(&A)..."},
    {1, "N1", "-"},
    {1, "mm1_file_print", "印刷(&P)..."},
    {1, "mm1_file_prtpreview", "印刷プレビュー"},
    {1, "mm1_file_printsetup", "プリンターの設定(&R)..."},
    {1, "N2", "-"},
    {1, "mm1_file_end", "終了(&X)"},
    {0, "mm1_edit", "編集(&E)"},
    {1, "mm1_edit_sall", "すべて選択"},
    {1, "mm1_edit_scan", "選択解除"},
    {0, "mm1_disp", "表示(&V)"},
    {1, "mm1_disp_ufview", "フォルダービューを表示"},
    {1, "N10", "-"},
    {1, "mm1_disp_rew", "最新の情報に更新(&R)"},
    {1, "mm1_disp_rty", "縮小画像を作り直す"},
    {1, "N3", "-"},
    {1, "mm1_disp_sort", "並べ換え"},
    {2, "mm1_disp_sort_non", "並べ換えない"},
    {2, "mm1_disp_sort_fnamenormal", "ファイル名(type1)"},
    {3, "mm1_disp_sort_fnamenormal_high", "昇順"},
    {3, "mm1_disp_sort_fnamenormal_low", "降順"},
    {2, "mm1_disp_sort_fnameketa", "ファイル名(type2)"},
    {3, "mm1_disp_sort_fnameketa_high", "昇順"},
    {3, "mm1_disp_sort_fnameketa_low", "降順"},
    {2, "mm1_disp_sort_ext", "拡張子名"},
    {3, "mm1_disp_sort_ext_high", "昇順"},
    {3, "mm1_disp_sort_ext_low", "降順"},
    {1, "N5", "-"},
    {1, "mm1_disp_stop", "縮小画像作成を一時停止"},
    {1, "mm1_disp_cont", "縮小画像作成を再開"},
    {1, "N8", "-"},
    {1, "mm1_disp_slide", "スライドショー"},
    {0, "mm1_setup", "設定(&S)"},
    {1, "mm1_setup_option", "オプション(&O)..."},
    {1, "N12", "-"},
    {1, "mm1_setup_makesc", "ショートカットの作成(&M)"},
    {0, "Help1", "ﾍﾙﾌﾟ(&H)"},
    {1, "mm1_help_contents", "目次(&C)"},
    {1, "mm1_help_keyword", "ﾄﾋﾟｯｸの検索(&S)..."},
    {1, "mm1_help_usehelp", "ﾍﾙﾌﾟの使い方(&H)"},
    {1, "mm1_help_verinfo", "ﾊﾞｰｼﾞｮﾝ情報(&A)..."},
};

// Its entries start at depth 1, since the pop-up itself is the menu they go into.
const MenuEntry PopupMenu[] = {
    {1, "pm1_disp", "表示"},
    {1, "pm1_rer", "再読込み"},
    {1, "N7", "-"},
    {1, "pm1_slide", "スライドショー"},
    {1, "N6", "-"},
    {1, "pm1_comin", "コメント"},
    {1, "pm1_filecomin", "画像コメント"},
    {1, "N4", "-"},
    {1, "pm1_file", "ファイル"},
    {2, "pm1_file_copy", "複写..."},
    {2, "pm1_file_move", "移動..."},
    {2, "pm1_file_delete", "削除"},
    {2, "pm1_file_rename", "名前変更"},
    {1, "N9", "-"},
    {1, "pm1_print", "印刷"},
    {1, "pm1_preview", "プレビュー"},
    {1, "N13", "-"},
    {1, "pm1_special", "特殊"},
    {2, "pm1_special_beltra", "Ｂｅｌｔｒａの呼び出し"},
};

// Items that are never enabled, and the sort items, whose check marks UpdateSortMenu alone sets.
const char* const AlwaysDisabled[] = {"New1", "Save1", "SaveAs1", "mm1_help_keyword", "mm1_help_usehelp"};
// The sort types are listed along with their two directions, because UpdateSortMenu checks both
// the type and the direction. Each name has to occur in MainMenu.
const char* const SortItems[] = {
    "mm1_disp_sort_non",          "mm1_disp_sort_fnamenormal",      "mm1_disp_sort_fnamenormal_high",
    "mm1_disp_sort_fnamenormal_low", "mm1_disp_sort_fnameketa",    "mm1_disp_sort_fnameketa_high",
    "mm1_disp_sort_fnameketa_low", "mm1_disp_sort_ext",             "mm1_disp_sort_ext_high",
    "mm1_disp_sort_ext_low",
};
// The item checked for each val_stype from 1, without its "_high"/"_low" end.
const char* const SortTypeItems[] = {"mm1_disp_sort_fnamenormal", "mm1_disp_sort_fnameketa", "mm1_disp_sort_ext"};

// One tool-bar entry; a separator has no image.
struct ToolEntry {
    const char* name;
    // The position of the picture in igl1, or NoImage for a separator.
    int image;
    // Null for a separator, which SetToolbarHints then skips.
    const char* hint;
};
constexpr int NoImage = -1;
constexpr int SeparatorWidth = 8;
const QSize ToolButtonSize(23, 22);
constexpr int ToolImageSide = 16;
// Must be larger than every image number in ToolBar, and DrawToolImage needs a case for each
// number below it. The highest in use is 10.
constexpr int ToolImageCount = 11;

// Listed from left to right. The image numbers need not follow that order: the folder view's
// button is the fourth entry but uses image 10.
const ToolEntry ToolBar[] = {
    {"ToolButton1", NoImage, nullptr},
    {"spb_file_open", 0, "フォルダーを開きます"},
    {"ToolButton3", NoImage, nullptr},
    {"spb_disp_ufview", 10, "フォルダービューの表示を切替えます"},
    {"ToolButton4", NoImage, nullptr},
    {"spb_disp_rew", 1, "最新の情報に更新します"},
    {"spb_disp_rty", 2, "縮小画像を作り直します"},
    {"ToolButton5", NoImage, nullptr},
    {"spb_disp_stop", 3, "縮小画像の作成を一時停止します"},
    {"spb_disp_cont", 4, "縮小画像の作成を再開します"},
    {"ToolButton8", NoImage, nullptr},
    {"spb_disp_slide", 5, "スライドショーを開始します"},
    {"ToolButton10", NoImage, nullptr},
    {"spb_file_print", 6, "画像一覧を印刷します"},
    {"spb_file_prtpreview", 7, "画像一覧をプレビューします"},
    {"spb_file_prtsetup", 8, "プリンターの設定をします"},
    {"ToolButton14", NoImage, nullptr},
    {"spb_setup_option", 9, "設定フォームを表示します"},
};

// Adds the entries to top: a menu bar or a pop-up menu.
template <class Top>
void AddEntries(Top* top, const MenuEntry* begin, const MenuEntry* end, int topDepth) {
    std::vector<QMenu*> menus;  // the open menu at each depth below the top
    for (const MenuEntry* e = begin; e != end; ++e) {
        const QString name = QString::fromLatin1(e->name), caption = QString::fromUtf8(e->caption);
        // An item is known to be a menu only by looking at the next entry, so the last one in a
        // table can never be a menu.
        const bool isMenu = e + 1 != end && (e + 1)->depth > e->depth;
        const int level = e->depth - topDepth;
        // Drops the menus that this entry has left. After "mm1_disp_sort_fnamenormal_low" at depth
        // 3 three menus are open; "mm1_disp_sort_fnameketa" at depth 2 cuts them to two, and the
        // entry goes into the sort menu, the second.
        menus.resize(level);
        // Generic because the target is a menu bar or a menu at the top level and always a menu
        // below it; the calls used are the same for both.
        auto add = [&](auto* into) {
            QAction* action;
            if (caption == QLatin1String("-")) {
                action = into->addSeparator();
            } else if (isMenu) {
                QMenu* menu = into->addMenu(caption);
                menu->setObjectName(name);
                // The list was just cut to this entry's level, so the new menu lands at the index
                // where its children, one level deeper, look for it.
                menus.push_back(menu);
                action = menu->menuAction();
            } else {
                action = into->addAction(caption);
            }
            // A menu and its action share one name. That is no clash, as a search asks for either
            // QMenu or QAction.
            action->setObjectName(name);
        };
        if (level == 0)
            add(top);
        else
            add(menus[level - 1]);
    }
}

void DrawFolder(QPainter& p) {
    p.setBrush(QColor(240, 200, 60));
    p.drawRect(1, 4, 13, 9);
    p.drawRect(1, 2, 5, 2);
}

void DrawPage(QPainter& p) {
    p.setBrush(Qt::white);
    p.drawRect(3, 1, 9, 13);
}

// The order makes the overlap: the body covers the foot of the upper sheet, and the lower sheet
// lies over the body.
void DrawPrinter(QPainter& p) {
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 7, 5);
    p.setBrush(QColor(160, 160, 160));
    p.drawRect(1, 6, 13, 6);
    p.setBrush(Qt::white);
    p.drawRect(4, 10, 7, 4);
}

void DrawArrowCircle(QPainter& p) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 128, 0), 2));
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. This one starts
    // at 45 degrees and runs 270, which leaves a gap on the right; the arrow head sits at its
    // upper end.
    p.drawArc(QRect(3, 3, 10, 10), 45 * 16, 270 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 128, 0));
    p.drawPolygon(QPolygon({QPoint(10, 1), QPoint(15, 4), QPoint(10, 7)}));
}

// Draws one picture with coordinates made for a square of 16 pixels. Some cases change pen and
// brush and do not put them back, so each picture needs a painter of its own. An unknown index
// draws nothing.
void DrawToolImage(QPainter& p, int index) {
    p.setPen(Qt::black);
    switch (index) {
    case 0: DrawFolder(p); break;  // open a folder
    case 1: DrawArrowCircle(p); break;  // refresh
    case 2:  // rebuild the thumbnails
        p.setBrush(QColor(120, 180, 255));
        p.drawRect(1, 1, 9, 9);
        p.setBrush(QColor(0, 128, 0));
        p.drawPolygon(QPolygon({QPoint(2, 9), QPoint(5, 5), QPoint(9, 9)}));
        p.setBrush(QColor(200, 0, 0));
        p.drawPolygon(QPolygon({QPoint(9, 9), QPoint(15, 12), QPoint(9, 15)}));
        break;
    case 3:  // pause
        p.setBrush(QColor(0, 0, 160));
        p.drawRect(3, 2, 3, 11);
        p.drawRect(9, 2, 3, 11);
        break;
    case 4:  // continue
        p.setBrush(QColor(0, 128, 0));
        p.drawPolygon(QPolygon({QPoint(4, 2), QPoint(13, 7), QPoint(4, 13)}));
        break;
    case 5:  // slide show
        p.setBrush(QColor(40, 40, 40));
        p.drawRect(1, 2, 13, 10);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygon({QPoint(6, 4), QPoint(10, 7), QPoint(6, 10)}));
        break;
    case 6: DrawPrinter(p); break;  // print the list
    case 7:  // preview the list
        DrawPage(p);
        // Without a brush the lens is only a ring, and the page stays visible through it.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0, 0, 160), 2));
        p.drawEllipse(QRect(6, 6, 6, 6));
        p.drawLine(11, 11, 14, 14);
        break;
    case 8:  // printer set-up
        DrawPrinter(p);
        p.setBrush(QColor(200, 0, 0));
        p.drawEllipse(QRect(10, 9, 5, 5));
        break;
    case 9:  // options
        DrawPage(p);
        for (int y : {4, 7, 10}) p.drawLine(5, y, 10, y);
        break;
    case 10:  // the folder view
        p.setBrush(QColor(240, 200, 60));
        p.drawRect(1, 1, 5, 4);
        p.drawRect(8, 6, 6, 3);
        p.drawRect(8, 11, 6, 3);
        p.drawLine(3, 5, 3, 12);
        p.drawLine(3, 7, 8, 7);
        p.drawLine(3, 12, 8, 12);
        break;
    default: break;
    }
}

QIcon MakeToolImage(int index) {
    QPixmap pixmap(ToolImageSide, ToolImageSide);
    // A new pixmap's contents are undefined, so it has to be cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    DrawToolImage(p, index);
    return QIcon(pixmap);
}

}  // namespace

// Builds both menus from their tables, then sets up items by looking them up by name; the lookups
// therefore have to come after both AddEntries calls. The window owns the menu bar and the pop-up.
void Tmainf_f1::BuildMenus() {
    mm1 = new QMenuBar(this);
    mm1->setObjectName(QStringLiteral("mm1"));
    AddEntries(mm1, std::begin(MainMenu), std::end(MainMenu), 0);
    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    AddEntries(pm1, std::begin(PopupMenu), std::end(PopupMenu), 1);
    // The lookups here have no null check, so a name misspelt in one of these tables would crash
    // at start-up.
    for (const char* name : AlwaysDisabled) MenuItem(QLatin1String(name))->setEnabled(false);
    for (const char* name : SortItems) MenuItem(QLatin1String(name))->setCheckable(true);
    // The check mark itself is set by UpdateFolderViewCheck.
    MenuItem(QStringLiteral("mm1_disp_ufview"))->setCheckable(true);
    connect(MenuItem(QStringLiteral("mm1_file_end")), &QAction::triggered, this, [this] { mm1_file_endClick(); });
}

// The pictures are made first, because the entries index igl1 by number. CoolBar1 has to exist
// already, as it becomes the bar's parent.
void Tmainf_f1::BuildToolBar() {
    for (int i = 0; i < ToolImageCount; ++i) igl1.append(MakeToolImage(i));
    tb1 = new QToolBar(CoolBar1);
    tb1->setObjectName(QStringLiteral("tb1"));
    tb1->setIconSize(QSize(ToolImageSide, ToolImageSide));
    tb1->setMovable(false);
    tb1->setFloatable(false);
    for (const ToolEntry& e : ToolBar) {
        const QString name = QString::fromLatin1(e.name);
        QAction* action;
        if (e.image == NoImage) {
            action = new QAction(this);
            action->setSeparator(true);
            tb1->addAction(action);
            // The bar creates an entry's widget when the action is added, so the size can only be
            // set after addAction.
            tb1->widgetForAction(action)->setFixedWidth(SeparatorWidth);
        } else {
            action = new QAction(igl1[e.image], QString(), this);
            tb1->addAction(action);
            tb1->widgetForAction(action)->setFixedSize(ToolButtonSize);
        }
        // Action and widget carry the same name; MenuItem searches for actions only and so gets
        // the action.
        action->setObjectName(name);
        tb1->widgetForAction(action)->setObjectName(name);
    }
}

// Searches all descendants of the window, so it finds tool-bar actions as well as menu items. It
// returns null for an unknown name, and most callers here do not test for that.
QAction* Tmainf_f1::MenuItem(const QString& name) const { return findChild<QAction*>(name); }

void Tmainf_f1::SetToolbarHints() {
    for (const ToolEntry& e : ToolBar) {
        if (!e.hint) continue;
        QAction* button = MenuItem(QLatin1String(e.name));
        const QString hint = QString::fromUtf8(e.hint);
        // A button that already has this hint is left alone, so the method can be called again at
        // no cost.
        if (button->toolTip() == hint && button->statusTip() == hint) continue;
        button->setToolTip(hint);
        button->setStatusTip(hint);
    }
}

// Clears the types and the directions alike, so that UpdateSortMenu starts from a clean state and
// marks of an earlier order do not remain.
void Tmainf_f1::ClearSortChecks() {
    for (const char* name : SortItems) MenuItem(QLatin1String(name))->setChecked(false);
}

// Shows val_stype and val_shl as check marks. With val_stype 2 and val_shl 1,
// "mm1_disp_sort_fnameketa" and the same name with "_low" are checked; with val_stype 0 only the
// item for no sorting is.
void Tmainf_f1::UpdateSortMenu() {
    ClearSortChecks();
    if (val_stype == 0) {
        MenuItem(QStringLiteral("mm1_disp_sort_non"))->setChecked(true);
        return;
    }
    // The table holds types 1 to 3. A higher value leaves every sort item unchecked instead of
    // reading past its end.
    if (val_stype > std::size(SortTypeItems)) return;
    const QString item = QLatin1String(SortTypeItems[val_stype - 1]);
    MenuItem(item)->setChecked(true);
    MenuItem(item + (val_shl != 0 ? QStringLiteral("_low") : QStringLiteral("_high")))->setChecked(true);
}

// The mark can be set only because BuildMenus made this item checkable.
void Tmainf_f1::UpdateFolderViewCheck() { MenuItem(QStringLiteral("mm1_disp_ufview"))->setChecked(trv_show == 1); }

// ---- States of the items and buttons ----

namespace {

// The buttons that follow the enabled state of a menu item, and the item whose handler each calls.
const struct {
    const char* button;
    const char* item;
    // False for the folder view and printer set-up buttons, whose enabled state UpdateMenuStates
    // leaves alone.
    bool followsState;
} ButtonItems[] = {
    {"spb_file_open", "mm1_file_open", true},         {"spb_disp_ufview", "mm1_disp_ufview", false},
    {"spb_disp_rew", "mm1_disp_rew", true},           {"spb_disp_rty", "mm1_disp_rty", true},
    {"spb_disp_stop", "mm1_disp_stop", true},         {"spb_disp_cont", "mm1_disp_cont", true},
    {"spb_disp_slide", "mm1_disp_slide", true},       {"spb_file_print", "mm1_file_print", true},
    {"spb_file_prtpreview", "mm1_file_prtpreview", true}, {"spb_file_prtsetup", "mm1_file_printsetup", false},
    {"spb_setup_option", "mm1_setup_option", true},
};

}  // namespace

// Needs BuildMenus and BuildToolBar to have run, since both ends of each connection are looked up
// by name.
void Tmainf_f1::ConnectMenus() {
    // The states are worked out just before the menu opens, so it reflects the scan as it stands
    // then.
    connect(findChild<QMenu*>(QStringLiteral("mm1_disp")), &QMenu::aboutToShow, this, [this] { mm1_dispClick(); });
    // A button runs its menu item's handler.
    for (const auto& b : ButtonItems) {
        // The button triggers the item itself, so both share one path, and a checkable item
        // changes its mark just as if it had been chosen in the menu.
        connect(MenuItem(QLatin1String(b.button)), &QAction::triggered, MenuItem(QLatin1String(b.item)), &QAction::trigger);
    }
}

void Tmainf_f1::mm1_dispClick() { UpdateMenuStates(); }

// Derives each state from a few conditions. While a scan runs, stop is enabled and continue is
// not, and printing, sorting and the slide show wait for its end. A pause swaps stop and continue
// and disables the whole file menu. With flag_wread at 1 neither of the two is enabled.
void Tmainf_f1::UpdateMenuStates() {
    const bool e = isEnabled();
    // ReadThread is tested here, and the next condition starts with this one, so the builder is
    // never read through a null pointer.
    const bool l = FolderLoaded == 1 && ReadThread;
    const bool s = l && ReadThread->ScanComplete == 1;
    const bool p = ThreadPaused == 1;
    const bool r = Refreshing == 1, b = Rebuilding == 1, w = flag_wread == 1;
    // The order of the calls below matters: the options item and the pop-up's slide show copy the
    // state of an item set before them.
    auto set = [this](const char* name, bool on) { MenuItem(QLatin1String(name))->setEnabled(on); };
    set("mm1_file", e && (!l || !p));
    set("mm1_file_open", e && (!l || s));
    set("mm1_file_print", e && l && s);
    set("mm1_file_prtpreview", e && l && s);
    set("mm1_setup", e && (!l || s));
    set("mm1_setup_option", e && MenuItem(QStringLiteral("mm1_setup"))->isEnabled());
    set("mm1_disp_rew", e && l && s && !r && !b);
    set("mm1_disp_rty", e && l && s && !r && !b);
    set("mm1_disp_stop", e && l && !s && !p && !w);
    set("mm1_disp_cont", e && l && !s && p && !w);
    set("mm1_disp_sort", e && l && s);
    set("mm1_disp_slide", e && l && s);
    set("pm1_rer", e && l && s);
    set("pm1_comin", e && l);
    set("pm1_slide", MenuItem(QStringLiteral("mm1_disp_slide"))->isEnabled());
    // Comes last, so that the buttons take the states just given to their items and not the
    // previous ones.
    for (const auto& button : ButtonItems)
        if (button.followsState) set(button.button, MenuItem(QLatin1String(button.item))->isEnabled());
}

// Rebuilds the display list in the present sort order, then brings states, window size and count
// into line with it. Without a loaded folder only the rebuilding is skipped.
void Tmainf_f1::ApplySortOrder() {
    if (FolderLoaded == 1 && ReadThread) ReadThread->RebuildDisplayList();
    UpdateMenuStates();
    FitWindowToGrid();
    ShowShownCount();
    // Marks belong to cell positions, not to files. After sorting, a marked cell may show another
    // file, so the old selection must not survive.
    ClearMarks();
}
