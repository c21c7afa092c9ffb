/*
 * Asks for a horizontal and a vertical zoom percentage, which are tied together unless the check
 * box separates them. SetRatios fills the controls before the dialog runs; while it is open,
 * signals from the box and the horizontal field keep the vertical field in step. Only OK copies
 * the controls into the result members, so the caller reads those after mrOk.
 */
#include "windows/srraito1.h"

#include "platform/ui/FormStyle.h"
#include "platform/ui/MessageService.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {
constexpr int ClientWidth = 207;
constexpr int ClientHeight = 142;
constexpr int InitialRatio = 100;


QSpinBox* RatioEdit(QWidget* parent, const char* name, int top) {
    auto* edit = Named(new QSpinBox(parent), name, {104, top, 65, 22});
    // The range must come before the value: a new spin box stops at 99 and would cut the initial
    // 100.
    edit->setRange(Tsrraitof_f1::MinRatio, Tsrraitof_f1::MaxRatio);
    edit->setValue(InitialRatio);
    return edit;
}
}  // namespace

Tsrraitof_f1::Tsrraitof_f1(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Bevel1(Named(new QFrame(this), "Bevel1", {8, 8, 191, 93})),
      lab_wraito(Named(new QLabel(QStringLiteral("横の拡縮比率"), this), "lab_wraito", {16, 19, 84, 16})),
      se_wraito(RatioEdit(this, "se_wraito", 16)),
      Label1(Named(new QLabel(QStringLiteral("％"), this), "Label1", {174, 19, 16, 16})),
      lab_hraito(Named(new QLabel(QStringLiteral("縦の拡縮比率"), this), "lab_hraito", {16, 47, 84, 16})),
      se_hraito(RatioEdit(this, "se_hraito", 44)),
      Label2(Named(new QLabel(QStringLiteral("％"), this), "Label2", {174, 47, 16, 16})),
      ckb_whraito(Named(new QCheckBox(QStringLiteral("縦横で比率を変える"), this), "ckb_whraito", {16, 74, 170, 20})),
      BitBtn1(Named(new QPushButton(QStringLiteral("OK"), this), "BitBtn1", {66, 108, 75, 25})) {
    setObjectName(QStringLiteral("srraitof_f1"));
    setWindowTitle(QStringLiteral("倍率の設定"));
    setFixedSize(ClientWidth, ClientHeight);
    setFont(FormFont(QStringLiteral("ＭＳ Ｐゴシック"), -12));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->lower();
    BitBtn1->setDefault(true);

    connect(ckb_whraito, &QCheckBox::toggled, this, &Tsrraitof_f1::UpdateRatioControls);
    connect(se_wraito, &QSpinBox::valueChanged, this, &Tsrraitof_f1::se_wraitoChange);
    connect(BitBtn1, &QPushButton::clicked, this, &Tsrraitof_f1::BitBtn1Click);
    // No signal has reached the handlers yet, so this call sets the first state: box clear,
    // vertical field disabled.
    UpdateRatioControls();
}

void Tsrraitof_f1::UpdateRatioControls() {
    const bool separate = ckb_whraito->isChecked();
    se_hraito->setEnabled(separate);
    // Clearing the box discards the separate vertical value: 150 and 80 become 150 and 150.
    // Ticking it changes no number.
    if (!separate) se_hraito->setValue(se_wraito->value());
}

void Tsrraitof_f1::se_wraitoChange(int value) {
    // Copies one way only; a change of the vertical field never returns to the horizontal one.
    if (!ckb_whraito->isChecked()) se_hraito->setValue(value);
}

void Tsrraitof_f1::SetRatios(qint32 x, qint32 y, quint8 separate) {
    // The box goes first. For 150, 80 and 1 it is already ticked when the horizontal field
    // changes, so 80 survives; set last, the change to 150 would have overwritten it. For 150, 80
    // and 0 both fields end at 150.
    ckb_whraito->setChecked(separate != 0);
    se_hraito->setValue(y);
    se_wraito->setValue(x);
    // A horizontal value equal to the one shown sends no change; the rule must still hold.
    UpdateRatioControls();
}

void Tsrraitof_f1::BitBtn1Click() {
    // The result members change here alone, so a cancelled dialog leaves them as they were.
    RatioX = se_wraito->value();
    RatioY = se_hraito->value();
    SeparateRatio = ckb_whraito->isChecked() ? 1 : 0;
    done(mrOk);
}

void Tsrraitof_f1::showEvent(QShowEvent* event) {
    // Runs at each show, before the base handler, so a reopened dialog is centred again.
    CentreOnScreen(*this);
    QDialog::showEvent(event);
}

// Escape and the title bar's close button both arrive here, so exec returns mrCancel for either.
void Tsrraitof_f1::reject() { done(mrCancel); }
