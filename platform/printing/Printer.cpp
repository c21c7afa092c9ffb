/*
 * Prints documents through one painter, which draws either on the system's print device or on a
 * PDF writer made for the single document. BeginDoc chooses between them, and afterwards a set
 * pdf_ tells NewPage, EndDoc and Abort which of the two is running. printing_ marks the span in
 * which pages can be drawn. A PDF document ends in ClosePdf whether it succeeds, fails or is
 * cancelled. The last two functions decide which printer the rest of the program gets.
 */
#include "platform/printing/Printer.h"

#include "platform/ui/CommonDialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrinterInfo>
#include <utility>

namespace {

Printer* installed = nullptr;

const QString MsgNotPrinting = QStringLiteral("Printer is not printing");
const QString MsgPrinting = QStringLiteral("Printing in progress");

}  // namespace

QtPrinter::QtPrinter() : printer_(QPrinter::HighResolution) {
    // With no print queue the device is put into PDF format, which ToPdf() later reads to choose
    // the path in BeginDoc.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) printer_.setOutputFormat(QPrinter::PdfFormat);
}

QtPrinter::~QtPrinter() {
    // The painter has to end while its device exists: pdf_ is destroyed before painter_, as it is
    // declared after it.
    if (printing_) Abort();
}

int QtPrinter::DpiX() const { return printer_.logicalDpiX(); }

int QtPrinter::DpiY() const { return printer_.logicalDpiY(); }

QSize QtPrinter::PhysicalPageSize() const { return printer_.pageLayout().fullRectPixels(printer_.resolution()).size(); }

QRect QtPrinter::PrintableRect() const { return printer_.pageLayout().paintRectPixels(printer_.resolution()); }

int QtPrinter::PageWidth() const { return PrintableRect().width(); }

int QtPrinter::PageHeight() const { return PrintableRect().height(); }

QPoint QtPrinter::PrintingOffset() const { return PrintableRect().topLeft(); }

void QtPrinter::BeginDoc() {
    if (printing_) throw EPrinter(MsgPrinting);
    // A name given through SetOutputFileName is used without asking.
    if (ToPdf() && printer_.outputFileName().isEmpty()) {
        // Printing to a file asks for the file, for every document, as a print to a file does.
        const std::optional<QString> file = CommonDialogs().SaveFileName(nullptr, QStringLiteral("quimbo.pdf"));
        if (!file) throw EPrinter(QStringLiteral("プリンターがなく、出力先の PDF ファイルも選ばれていません"));
        printer_.setOutputFileName(*file);
        askedFile_ = true;
    }
    // Whichever path fails, the name asked for is dropped before the exception goes on, so the
    // next BeginDoc asks again.
    try {
        if (ToPdf()) BeginPdf();
        else if (!painter_.begin(&printer_)) throw EPrinter(QStringLiteral("The printer could not start the document"));
    } catch (...) {
        ForgetAskedFile();
        throw;
    }
    // Set only once the painter runs, so a failed start leaves nothing to end or abort.
    printing_ = true;
}

void QtPrinter::BeginPdf() {
    const QString name = printer_.outputFileName();
    const QFileInfo target(name);
    // Renaming a finished file over a device or pipe would replace it. A directory of that name
    // comes here too and fails to open.
    if (target.exists() && !target.isFile()) {
        directFile_.setFileName(name);
        pdfFile_ = &directFile_;
        directFile_.open(QIODevice::WriteOnly | QIODevice::Truncate);
    } else {
        savedFile_.setFileName(name);
        pdfFile_ = &savedFile_;
        savedFile_.open(QIODevice::WriteOnly);
    }
    if (!pdfFile_->isOpen()) {
        // The text is taken before unsetError() clears it; the file object is used again by the
        // next document.
        const QString error = pdfFile_->errorString();
        pdfFile_->unsetError();
        pdfFile_ = nullptr;
        throw EPrinter(QStringLiteral("PDF ファイル %1 を作成できません: %2").arg(name, error));
    }
    // The writer knows nothing of printer_, so its resolution and layout are copied before
    // painting starts. Otherwise positions worked out from the device's measures would not fit the
    // page.
    pdf_ = std::make_unique<QPdfWriter>(pdfFile_);
    pdf_->setResolution(printer_.resolution());
    pdf_->setPageLayout(printer_.pageLayout());
    pdf_->setTitle(printer_.docName());
    pdf_->setCreator(printer_.creator());
    pdf_->setPdfVersion(printer_.pdfVersion());
    if (!painter_.begin(pdf_.get())) {
        ClosePdf(false);
        throw EPrinter(QStringLiteral("The printer could not start the document"));
    }
}

void QtPrinter::NewPage() {
    if (!printing_) throw EPrinter(MsgNotPrinting);
    const bool started = pdf_ ? pdf_->newPage() : printer_.newPage();
    if (!started) throw EPrinter(QStringLiteral("The printer could not start a new page"));
}

void QtPrinter::EndDoc() {
    if (!printing_) throw EPrinter(MsgNotPrinting);
    // Cleared before anything can throw: a document that fails to finish is still over, and
    // BeginDoc may follow.
    printing_ = false;
    if (pdf_) {
        EndPdf();
        return;
    }
    const bool ended = painter_.end();
    ForgetAskedFile();
    if (!ended) throw EPrinter(QStringLiteral("The printer could not finish the document"));
}

void QtPrinter::EndPdf() {
    // The name is read first because ForgetAskedFile() may clear it, and the message needs it.
    const QString file = printer_.outputFileName();
    const QString error = ClosePdf(true);
    ForgetAskedFile();
    if (!error.isEmpty()) throw EPrinter(QStringLiteral("PDF ファイル %1 を書き終えられませんでした: %2").arg(file, error));
}

QString QtPrinter::ClosePdf(bool keep) {
    // The order matters: ending the painter writes the rest of the PDF through the writer, then
    // the writer goes, and only then is the file flushed and judged. The painter is inactive here
    // when its begin() failed.
    const bool ended = !painter_.isActive() || painter_.end();
    pdf_.reset();
    QFileDevice& file = *std::exchange(pdfFile_, nullptr);
    const bool flushed = file.flush();
    QString error;
    if (!flushed || cutShort_ || file.error() != QFileDevice::NoError)
        error = file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("The file could not be written whole");
    else if (!ended)
        error = QStringLiteral("The printer could not finish the document");
    if (&file == &savedFile_) {
        // The file written beside goes unless the whole document is in it.
        if (!keep || !error.isEmpty()) savedFile_.cancelWriting();
        // After cancelWriting(), commit() discards the temporary file and returns false, so its
        // result counts only for a document that was to be kept and had no error yet.
        if (!savedFile_.commit() && keep && error.isEmpty()) error = savedFile_.errorString();
    } else {
        directFile_.close();
    }
    // Both file objects serve later documents, so no trace of this one's failure may remain.
    cutShort_ = false;
    file.unsetError();
    return error;
}

// If 10 bytes are given and the file takes 6 and then 4, the result is 10. If it takes 6 and then
// nothing, the result is 6 and cutShort_ tells ClosePdf that the document is incomplete.
template <class File>
qint64 QtPrinter::WholeWrites<File>::writeData(const char* data, qint64 length) {
    qint64 written = 0;
    while (written < length) {
        const qint64 part = File::writeData(data + written, length - written);
        if (part <= 0) {
            cutShort_ = true;
            return written > 0 ? written : -1;
        }
        written += part;
    }
    return written;
}

template class QtPrinter::WholeWrites<QSaveFile>;
template class QtPrinter::WholeWrites<QFile>;

void QtPrinter::Abort() {
    if (!printing_) return;
    printing_ = false;
    if (pdf_) {
        ClosePdf(false);
    } else {
        // The job is aborted before the painter ends, since ending the painter would complete the
        // job.
        printer_.abort();
        painter_.end();
    }
    ForgetAskedFile();
}

// A file asked for one document is not written over by the next one.
void QtPrinter::ForgetAskedFile() {
    if (!askedFile_) return;
    askedFile_ = false;
    // An empty name turns a QPrinter back to its native format, so the PDF format is set again
    // after it.
    printer_.setOutputFileName(QString());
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
    printer_.setOutputFormat(QPrinter::PdfFormat);
    printer_.setOutputFileName(fileName);
}

QString QtPrinter::OutputFileName() const { return printer_.outputFileName(); }

Printer& CurrentPrinter() {
    static QtPrinter* system = nullptr;
    if (installed) return *installed;
    if (!system) {
        system = new QtPrinter;
        // The print system's plug-ins go with the application, so the printer must go first.
        qAddPostRoutine([] {
            // Cleared as well as deleted, so that a later call makes a new printer.
            delete system;
            system = nullptr;
        });
    }
    return *system;
}

void SetPrinter(Printer* printer) { installed = printer; }
