#pragma once
// The printer set-up dialog (printer, paper, orientation), behind an interface so that tests can answer it.
#include <QPrintDialog>

// The system's print dialog as the set-up of printer: it prints nothing, so its button says "OK".
class PrinterSetupDialog : public QPrintDialog {
    Q_OBJECT
public:
    PrinterSetupDialog(QPrinter* printer, QWidget* owner);
};

class PrinterSetupService {
public:
    virtual ~PrinterSetupService() = default;
    // Shows the modal set-up of the printer in use; true when the user confirmed it.
    virtual bool Run(QWidget* owner) = 0;
};

// The service in use: the real one unless a test installed another.
PrinterSetupService& PrinterSetupDialogs();
// Installs a service (nullptr restores the real one); the caller keeps ownership.
void SetPrinterSetupService(PrinterSetupService* service);
