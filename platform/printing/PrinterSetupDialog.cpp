/*
 * Runs the print dialog on the current printer's own device, so that what the user confirms
 * applies to later documents. Callers reach it through a replaceable service pointer that is never
 * null.
 */
#include "platform/printing/PrinterSetupDialog.h"

#include "platform/printing/Printer.h"

#include <QGuiApplication>
#include <QPrintDialog>

namespace {

class RealPrinterSetupService : public PrinterSetupService {
public:
    // Only the system's printer has settings to show; on the offscreen platform nobody could answer.
    bool Run(QWidget* owner) override {
        // Null when a printer of another class is installed; Run then returns false, the same as a
        // cancelled dialog.
        auto* printer = dynamic_cast<QtPrinter*>(&CurrentPrinter());
        if (!printer || QGuiApplication::platformName() == QLatin1String("offscreen")) return false;
        QPrintDialog dialog(&printer->Device(), owner);
        dialog.setWindowTitle(QStringLiteral("プリンターの設定"));
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        return dialog.exec() == QDialog::Accepted;
    }
};

RealPrinterSetupService realService;
PrinterSetupService* current = &realService;

}  // namespace

PrinterSetupService& PrinterSetupDialogs() { return *current; }

// Null selects realService, so PrinterSetupDialogs can dereference the pointer unchecked.
void SetPrinterSetupService(PrinterSetupService* service) { current = service ? service : &realService; }
