/*
 * Shows the program's version details and lets the user leave only through OK. The caller fills
 * the text and path fields first, because showEvent builds the labels from them. MayClose links
 * the handlers: showing clears it, OK sets it, and reject and closeEvent consult it to refuse the
 * user's other ways out with a beep.
 */
#include "windows/Verbox5.h"

#include "platform/ui/FormStyle.h"
#include "platform/ui/MessageService.h"
#include "platform/files/ShellIcons.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {
constexpr int ClientWidth = 309;
constexpr int ClientHeight = 233;
constexpr int IconSide = 32;

QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& bounds) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(bounds);
    return label;
}
}  // namespace

// The labels take Panel1 as their parent in the initialiser list, so Panel1 must stay declared
// before them in the class.
Tverbox5_f1::Tverbox5_f1(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Panel1(new QFrame(this)),
      ProgramIcon(MakeLabel(Panel1, "ProgramIcon", {8, 8, IconSide, IconSide})),
      ProductName(MakeLabel(Panel1, "ProductName", {56, 12, 229, 20})),
      Version(MakeLabel(Panel1, "Version", {56, 40, 229, 20})),
      Copyright(MakeLabel(Panel1, "Copyright", {8, 76, 277, 20})),
      name1(MakeLabel(Panel1, "name1", {8, 104, 277, 40})),
      Bevel1(new QFrame(this)),
      name_prt1(MakeLabel(this, "name_prt1", {8, 166, 293, 20})),
      OKButton(new QPushButton(QStringLiteral("OK"), this)) {
    setObjectName(QStringLiteral("verbox5_f1"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    setFixedSize(ClientWidth, ClientHeight);
    setFont(FormFont(QStringLiteral("ＭＳ ゴシック"), -15));
    QPalette text = palette();
    text.setColor(QPalette::WindowText, Qt::black);
    setPalette(text);

    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 8, 293, 150);
    Panel1->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    Panel1->setAutoFillBackground(true);
    ProgramIcon->setScaledContents(true);
    name1->setWordWrap(true);

    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(8, 162, 293, 28);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    name_prt1->setAlignment(Qt::AlignCenter);
    // The label lies inside Bevel1's rectangle and is its sibling, so it has to be above the frame
    // in the stacking order.
    name_prt1->raise();

    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(117, 198, 75, 25);
    OKButton->setDefault(true);
    OKButton->setFocus();  // the active control when the box opens
    connect(OKButton, &QPushButton::clicked, this, &Tverbox5_f1::OKButtonClick);
}

void Tverbox5_f1::showEvent(QShowEvent* event) {
    CentreOnScreen(*this);
    ProgramIcon->setPixmap(QPixmap::fromImage(ShellIconImage(ExePath, IconSide)));
    // The minor version has at least two digits: major 3 and minor 5 read "Ver 3.05".
    Version->setText(InternalNameText + QStringLiteral(" for ") + PlatformText + QStringLiteral("  Ver ") +
                     QString::number(MajorVersion) + QLatin1Char('.') +
                     QString::asprintf("%.2d", static_cast<int>(MinorVersion)));
    ProductName->setText(InternalNameText);
    Copyright->setText(CopyrightText);
    // Set on each showing, so a box that was closed with OK is locked again when it reopens.
    MayClose = 0;
    Messages().Beep(BeepAsterisk);
    QDialog::showEvent(event);
}

void Tverbox5_f1::OKButtonClick() {
    // Must come before done, so that no closing step started by it meets a locked box.
    MayClose = 1;
    done(mrOk);
}

// Escape arrives here through QDialog's key handling, so it is refused as well while the box is
// locked.
void Tverbox5_f1::reject() {
    if (MayClose == 0) {
        Messages().Beep(BeepDefault);
        return;
    }
    QDialog::reject();
}

void Tverbox5_f1::closeEvent(QCloseEvent* event) {
    // A close asked by the user beeps and is refused. One that the program asks for itself (the
    // application quitting closes every window) goes through, so the box never blocks the program's end.
    if (MayClose == 0 && event->spontaneous()) {
        Messages().Beep(BeepDefault);
        event->ignore();
        return;
    }
    // QDialog::closeEvent calls reject on a visible dialog and ignores the event if the dialog
    // stays open. Without the flag set first, reject would beep and hold the box open.
    MayClose = 1;
    QDialog::closeEvent(event);
}
