/*
 * Lets the user edit the font held in EditFont. Showing the dialog copies its name and pitch into
 * the controls; the change button sends it through the system's font dialog and stores the choice
 * at once, while the pitch buttons are read only on OK. A chosen font therefore stays in EditFont
 * even after a cancel, and the caller must go by the result. ToFont and SetFont convert between
 * the attributes and a QFont.
 */
#include "windows/Setfont1.h"

#include "platform/ui/CommonDialogs.h"
#include "platform/ui/FormStyle.h"
#include "platform/ui/MessageService.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

namespace {
constexpr int ClientWidth = 349, ClientHeight = 213;
constexpr double PointsPerInch = 72, ScreenDpi = 96;
const char* const PitchCaptions[] = {"通常", "可変", "固定"};
}  // namespace

QFont TFontAttributes::ToFont() const {
    QFont font(Name);
    // A size of 0 leaves Qt's default size, as setPointSizeF accepts positive values only. Height
    // is not consulted.
    if (Size > 0) font.setPointSizeF(Size);
    font.setBold(Bold);
    font.setItalic(Italic);
    font.setUnderline(Underline);
    font.setStrikeOut(StrikeOut);
    // The default pitch leaves the font's own setting alone; the other two set it explicitly.
    if (Pitch != fpDefault) font.setFixedPitch(Pitch == fpFixed);
    return font;
}

void TFontAttributes::SetFont(const QFont& font) {
    Name = font.family();
    // A font sized in pixels reports no positive point size, so points are worked out at 96 dpi:
    // 16 pixels give 12 points.
    Size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * PointsPerInch / ScreenDpi;
    // The reverse conversion, rounded to whole pixels: 10 points are 13.33 and become 13.
    Height = int(std::lround(Size * ScreenDpi / PointsPerInch));
    Bold = font.bold();
    Italic = font.italic();
    Underline = font.underline();
    StrikeOut = font.strikeOut();
    Pitch = font.fixedPitch() ? fpFixed : Pitch;
}

Tsetfont1_f1::Tsetfont1_f1(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Bevel1(Named(new QFrame(this), "Bevel1", {8, 8, 333, 161})),
      rg_fontpitch1(Named(new QGroupBox(QStringLiteral("フォントピッチ"), Bevel1), "rg_fontpitch1", {12, 12, 120, 108})),
      rg_fontpitch1_items{},
      bt_change1(Named(new QPushButton(QStringLiteral("変更"), Bevel1), "bt_change1", {148, 92, 75, 25})),
      Label1(Named(new QLabel(QStringLiteral("選択済みフォント"), Bevel1), "Label1", {148, 20, 160, 16})),
      ed_fontname1(Named(new QLineEdit(Bevel1), "ed_fontname1", {148, 44, 172, 24})),
      bt_ok1(Named(new QPushButton(QStringLiteral("OK"), this), "bt_ok1", {79, 177, 75, 25})),
      CancelBtn(Named(new QPushButton(QStringLiteral("キャンセル"), this), "CancelBtn", {167, 177, 75, 25})),
      HelpBtn(Named(new QPushButton(QStringLiteral("ヘルプ"), this), "HelpBtn", {255, 177, 75, 25})) {
    setObjectName(QStringLiteral("setfont1_f1"));
    setWindowTitle(QStringLiteral("フォントの設定"));
    setFixedSize(ClientWidth, ClientHeight);
    setFont(FormFont(QStringLiteral("ＭＳ ゴシック"), -15));
    Bevel1->setFrameShape(QFrame::Box);
    // The index is also the pitch value, so captions and enum must keep the same order. The
    // buttons stand at y 24, 50 and 76.
    for (int i = 0; i < 3; ++i) {
        rg_fontpitch1_items[i] = Named(new QRadioButton(QString::fromUtf8(PitchCaptions[i]), rg_fontpitch1),
                                       "rg_fontpitch1_item", {12, 24 + 26 * i, 96, 20});
    }
    rg_fontpitch1_items[0]->setChecked(true);
    ed_fontname1->setReadOnly(true);
    HelpBtn->setEnabled(false);
    HelpBtn->hide();
    bt_ok1->setDefault(true);
    bt_ok1->setFocus();
    connect(bt_change1, &QPushButton::clicked, this, &Tsetfont1_f1::bt_change1Click);
    connect(bt_ok1, &QPushButton::clicked, this, &Tsetfont1_f1::bt_ok1Click);
    connect(CancelBtn, &QPushButton::clicked, this, &Tsetfont1_f1::reject);
}

int Tsetfont1_f1::PitchItem() const {
    for (int i = 0; i < 3; ++i)
        if (rg_fontpitch1_items[i]->isChecked()) return i;
    return 0;
}

// Values outside the three items are pulled to the nearest: -1 selects item 0 and 7 selects item
// 2.
void Tsetfont1_f1::SetPitchItem(int item) { rg_fontpitch1_items[std::clamp(item, 0, 2)]->setChecked(true); }

void Tsetfont1_f1::showEvent(QShowEvent* event) {
    CentreOnScreen(*this);
    ed_fontname1->setText(EditFont.Name);
    SetPitchItem(EditFont.Pitch);
    QDialog::showEvent(event);
}

void Tsetfont1_f1::bt_change1Click() {
    const std::optional<FontChoice> chosen = CommonDialogs().ChooseFont(this, {EditFont.ToFont(), EditFont.Color});
    // Cancelling the system's dialog leaves EditFont and the shown name as they were.
    if (!chosen) return;
    EditFont.SetFont(chosen->font);
    EditFont.Color = chosen->color;
    ed_fontname1->setText(EditFont.Name);
}

void Tsetfont1_f1::bt_ok1Click() {
    // The selected button decides the pitch, whatever the system's dialog returned.
    EditFont.Pitch = PitchItem();
    done(mrOk);
}

void Tsetfont1_f1::reject() { done(mrCancel); }
