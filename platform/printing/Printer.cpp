/*
 * Prints through a QPainter opened on a QPrinter, and hands out the one printer the program uses.
 * BeginDoc opens the painter and sets printing_; NewPage, Canvas and EndDoc raise EPrinter without
 * it, and EndDoc or Abort clears it. When PDF output has no file name, BeginDoc asks for one that
 * serves a single document, and both ways of ending forget it again.
 */
#include "platform/printing/Printer.h"

#include "platform/ui/CommonDialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QPageLayout>
#include <QPrinterInfo>

namespace {

// Not owned here; while it is null, CurrentPrinter falls back to the system's printer.
Printer* installed = nullptr;

const QString MsgNotPrinting = QStringLiteral("Printer is not printing");
const QString MsgPrinting = QStringLiteral("Printing in progress");

}  // namespace

QtPrinter::QtPrinter() : printer_(QPrinter::HighResolution) {
    if (QPrinterInfo::availablePrinterNames().isEmpty()) printer_.setOutputFormat(QPrinter::PdfFormat);
}

QtPrinter::~QtPrinter() {
    // A document still open is cancelled, not finished, so a PDF cut short this way is removed as
    // well.
    if (printing_) Abort();
}

int QtPrinter::DpiX() const { return printer_.logicalDpiX(); }

int QtPrinter::DpiY() const { return printer_.logicalDpiY(); }

// Uses the same resolution as PrintableRect, so sheet, printable area and offset are in the same
// dots: at 600 dots per inch, a sheet 8.5 inches wide measures 5100.
QSize QtPrinter::PhysicalPageSize() const { return printer_.pageLayout().fullRectPixels(printer_.resolution()).size(); }

QRect QtPrinter::PrintableRect() const { return printer_.pageLayout().paintRectPixels(printer_.resolution()); }

int QtPrinter::PageWidth() const { return PrintableRect().width(); }

int QtPrinter::PageHeight() const { return PrintableRect().height(); }

QPoint QtPrinter::PrintingOffset() const { return PrintableRect().topLeft(); }

void QtPrinter::BeginDoc() {
    if (printing_) throw EPrinter(MsgPrinting);
    if (printer_.outputFormat() == QPrinter::PdfFormat && printer_.outputFileName().isEmpty()) {
        // Printing to a file asks for the file, for every document, as a print to a file does.
        const std::optional<QString> file = CommonDialogs().SaveFileName(nullptr, QStringLiteral("quimbo.pdf"));
        // Raised before printing_ is set, so a cancelled dialog leaves no document open.
        if (!file) throw EPrinter(QStringLiteral("プリンターがなく、出力先の PDF ファイルも選ばれていません"));
        printer_.setOutputFileName(*file);
        askedFile_ = true;
    }
    // The painter starts the print job; printing_ follows only once that worked, so that Canvas
    // never hands out an inactive painter.
    if (!painter_.begin(&printer_)) throw EPrinter(QStringLiteral("The printer could not start the document"));
    printing_ = true;
}

void QtPrinter::NewPage() {
    if (!printing_) throw EPrinter(MsgNotPrinting);
    if (!printer_.newPage()) throw EPrinter(QStringLiteral("The printer could not start a new page"));
}

void QtPrinter::EndDoc() {
    if (!printing_) throw EPrinter(MsgNotPrinting);
    // Cleared before the painter ends, so that a failed end still leaves the printer ready for
    // another BeginDoc.
    printing_ = false;
    // The result is held back until the asked file is forgotten; throwing at once would skip that
    // step.
    const bool ended = painter_.end();
    ForgetAskedFile();
    if (!ended) throw EPrinter(QStringLiteral("The printer could not finish the document"));
}

void QtPrinter::Abort() {
    if (!printing_) return;
    printing_ = false;
    // The job is cancelled while the painter is still active, since ending the painter first would
    // complete the document.
    printer_.abort();
    painter_.end();
    // A PDF engine cannot take back what it wrote: the half-made file goes.
    if (printer_.outputFormat() == QPrinter::PdfFormat) QFile::remove(printer_.outputFileName());
    // Comes after the removal, which needs the file name that this clears.
    ForgetAskedFile();
}

// A file asked for one document is not written over by the next one.
void QtPrinter::ForgetAskedFile() {
    // A name set through SetOutputFileName did not come from the dialog, so it stays for later
    // documents.
    if (!askedFile_) return;
    askedFile_ = false;
    printer_.setOutputFileName(QString());
    // An empty file name switches QPrinter back to its native format; PDF is set again so that the
    // next BeginDoc asks for a file.
    printer_.setOutputFormat(QPrinter::PdfFormat);
}

QString QtPrinter::Title() const { return printer_.docName(); }

void QtPrinter::SetTitle(const QString& title) { printer_.setDocName(title); }

int QtPrinter::Copies() const { return printer_.copyCount(); }

void QtPrinter::SetCopies(int copies) { printer_.setCopyCount(copies); }

QPainter& QtPrinter::Canvas() {
    if (!printing_) throw EPrinter(MsgNotPrinting);
    return painter_;
}

void QtPrinter::SetOutputFileName(const QString& fileName) {
    if (printing_) throw EPrinter(MsgPrinting);
    // Set explicitly because QPrinter infers PDF only from a ".pdf" suffix, and the name may have
    // another.
    printer_.setOutputFormat(QPrinter::PdfFormat);
    printer_.setOutputFileName(fileName);
}

QString QtPrinter::OutputFileName() const { return printer_.outputFileName(); }

Printer& CurrentPrinter() {
    static QtPrinter* system = nullptr;
    // Checked first, so that no QtPrinter is made while another printer is installed.
    if (installed) return *installed;
    if (!system) {
        system = new QtPrinter;
        // The print system's plug-ins go with the application, so the printer must go first.
        qAddPostRoutine([] {
            // Runs when the application object is destroyed; clearing the pointer keeps a later
            // call from returning the deleted printer.
            delete system;
            system = nullptr;
        });
    }
    return *system;
}

void SetPrinter(Printer* printer) { installed = printer; }
