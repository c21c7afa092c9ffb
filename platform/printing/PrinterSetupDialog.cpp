/*
 * Shows the set-up dialog for the system's printer and lets another service take its place. The
 * dialog works on the QPrinter inside QtPrinter itself, so what the user confirms there holds for
 * later documents.
 */
#include "platform/printing/PrinterSetupDialog.h"

#include "platform/printing/Printer.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>

namespace {

class RealPrinterSetupService : public PrinterSetupService {
public:
    // Only the system's printer has settings to show; on the offscreen platform nobody could answer.
    bool Run(QWidget* owner) override {
        // The cast gives null when the installed printer is of another kind; Run then returns
        // false, as if the user had cancelled.
        auto* printer = dynamic_cast<QtPrinter*>(&CurrentPrinter());
        if (!printer || QGuiApplication::platformName() == QLatin1String("offscreen")) return false;
        PrinterSetupDialog dialog(&printer->Device(), owner);
        return dialog.exec() == QDialog::Accepted;
    }
};

RealPrinterSetupService realService;
PrinterSetupService* current = &realService;

}  // namespace

PrinterSetupDialog::PrinterSetupDialog(QPrinter* printer, QWidget* owner) : QPrintDialog(printer, owner) {
    setWindowTitle(QStringLiteral("プリンターの設定"));
    setOption(QAbstractPrintDialog::PrintToFile, true);
    // The button is looked up among the dialog's children and left alone when there is none.
    if (auto* buttons = findChild<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("OK"));
}

PrinterSetupService& PrinterSetupDialogs() { return *current; }

// The pointer never becomes null, so PrinterSetupDialogs() can dereference it unchecked.
void SetPrinterSetupService(PrinterSetupService* service) { current = service ? service : &realService; }
