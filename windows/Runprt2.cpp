/*
 * Builds the print dialog and takes it through two phases. First the user edits the settings and
 * confirms with mrOk; then ShowProgress brings the same window back with its inputs disabled, and
 * NextPage moves the bar. printing_ marks the second phase and, like pages_, is not set back, so
 * one dialog object serves one print run. Cancelling goes through reject in both phases, and the
 * print learns of it by asking Cancelled.
 */
#include "windows/Runprt2.h"

#include "platform/ui/FormStyle.h"
#include "platform/ui/MessageService.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <limits>

namespace {
constexpr int ClientWidth = 288;
constexpr int ClientHeight = 233;


QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, const QRect& bounds) {
    return Named(new QLabel(QString::fromUtf8(text), parent), name, bounds);
}

QSpinBox* MakeEdit(QWidget* parent, const char* name, int top, int minimum, int maximum) {
    auto* edit = Named(new QSpinBox(parent), name, {168, top, 64, 22});
    edit->setRange(minimum, maximum);
    return edit;
}
}  // namespace

// Members are initialised in the order of their declaration, so each group box exists before the
// controls that take it as parent.
Trunprt2_f1::Trunprt2_f1(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      GroupBox1(Named(new QGroupBox(QStringLiteral("印字位置補正"), this), "GroupBox1", {8, 8, 272, 84})),
      Label1(MakeLabel(GroupBox1, "Label1", "印字位置補正値（上）", {10, 27, 154, 16})),
      SE_rvsup1(MakeEdit(GroupBox1, "SE_rvsup1", 24, std::numeric_limits<int>::min(),
                         std::numeric_limits<int>::max())),
      Label3(MakeLabel(GroupBox1, "Label3", "ｍｍ", {238, 27, 28, 16})),
      Label2(MakeLabel(GroupBox1, "Label2", "印字位置補正値（左）", {10, 55, 154, 16})),
      Se_rvsleft1(MakeEdit(GroupBox1, "Se_rvsleft1", 52, std::numeric_limits<int>::min(),
                           std::numeric_limits<int>::max())),
      Label4(MakeLabel(GroupBox1, "Label4", "ｍｍ", {238, 55, 28, 16})),
      gb2(Named(new QGroupBox(QStringLiteral("印刷部数"), this), "gb2", {8, 100, 272, 56})),
      Label5(MakeLabel(gb2, "Label5", "印刷部数", {10, 27, 154, 16})),
      se_num1(MakeEdit(gb2, "se_num1", 24, MinCopies, MaxCopies)),
      lb6(MakeLabel(gb2, "lb6", "部", {238, 27, 28, 16})),
      bt_ok1(Named(new QPushButton(QStringLiteral("印刷実行"), this), "bt_ok1", {40, 192, 96, 28})),
      CancelBtn(Named(new QPushButton(QStringLiteral("キャンセル"), this), "CancelBtn", {152, 192, 96, 28})),
      HelpBtn(Named(new QPushButton(QStringLiteral("ヘルプ"), this), "HelpBtn", {152, 160, 96, 28})),
      pb_progress(Named(new QProgressBar(this), "pb_progress", {8, 164, 272, 20})) {
    setObjectName(QStringLiteral("runprt2_f1"));
    setWindowTitle(QStringLiteral("印字"));
    setFixedSize(ClientWidth, ClientHeight);
    setFont(FormFont(QStringLiteral("System"), -13));
    const QFont controls = FormFont(QStringLiteral("ＭＳ ゴシック"), -13);
    for (QWidget* control : {static_cast<QWidget*>(GroupBox1), static_cast<QWidget*>(gb2),
                             static_cast<QWidget*>(bt_ok1), static_cast<QWidget*>(CancelBtn),
                             static_cast<QWidget*>(HelpBtn)})
        control->setFont(controls);
    se_num1->setValue(MinCopies);
    HelpBtn->setEnabled(false);
    HelpBtn->hide();
    bt_ok1->setDefault(true);
    pb_progress->setFormat(QStringLiteral("%v / %m"));
    // The bar covers y 164 to 184, within the 160 to 188 of the hidden HelpBtn, so the two cannot
    // be shown together.
    pb_progress->hide();

    connect(bt_ok1, &QPushButton::clicked, this, &Trunprt2_f1::bt_ok1Click);
    connect(CancelBtn, &QPushButton::clicked, this, &Trunprt2_f1::reject);
}

void Trunprt2_f1::showEvent(QShowEvent* event) {
    // When the window returns for the progress, it stays where the user left it and its fields
    // keep the confirmed values.
    if (!printing_) {
        CentreOnScreen(*this);
        SE_rvsup1->setValue(TopCorrection);
        Se_rvsleft1->setValue(LeftCorrection);
    }
    QDialog::showEvent(event);
}

void Trunprt2_f1::ShowProgress() {
    printing_ = true;
    // Clears the mrOk of the confirmation, so that a later mrCancel can only come from this phase.
    setResult(mrNone);
    for (QWidget* control : {static_cast<QWidget*>(GroupBox1), static_cast<QWidget*>(gb2), static_cast<QWidget*>(bt_ok1)})
        control->setEnabled(false);
    pb_progress->setRange(0, 0);  // busy until the pages are counted
    pb_progress->show();
    // Set before show, because Qt does not apply a change of modality to a window that is already
    // visible.
    setWindowModality(Qt::ApplicationModal);
    show();
}

// A cancel before the print began does not count here; the caller sees that one as the dialog's
// result.
bool Trunprt2_f1::Cancelled() const { return printing_ && result() == mrCancel; }

void Trunprt2_f1::NextPage(int total) {
    pb_progress->setRange(0, total);
    // Counts before showing: the first of 12 pages reads "1 / 12". The range set above also ends
    // the busy display.
    pb_progress->setValue(++pages_);
}

void Trunprt2_f1::bt_ok1Click() {
    // The corrections are stored on this path alone; after a cancel the old values remain and the
    // next opening shows them again.
    TopCorrection = SE_rvsup1->value();
    LeftCorrection = Se_rvsleft1->value();
    done(mrOk);
}

void Trunprt2_f1::reject() { done(mrCancel); }
