#pragma once
// The printer the program prints on, behind an interface so that tests can record the pages.
#include "platform/text/Errors.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QPoint>
#include <QPrinter>
#include <QSize>
#include <QString>
#include <memory>

// A printer that cannot be measured, started, paged or ended.
QUIMBO_EXCEPTION(EPrinter, Exception);

class Printer {
public:
    virtual ~Printer() = default;

    // Dots per inch across and down; 0 when there is no printer to ask.
    virtual int DpiX() const = 0;
    virtual int DpiY() const = 0;
    // The whole sheet in dots.
    virtual QSize PhysicalPageSize() const = 0;
    // The printable area in dots; the canvas's origin is its top-left corner.
    virtual int PageWidth() const = 0;
    virtual int PageHeight() const = 0;
    // Distance of the printable area from the sheet's top-left corner, in dots.
    virtual QPoint PrintingOffset() const = 0;

    virtual void BeginDoc() = 0;
    virtual void NewPage() = 0;
    virtual void EndDoc() = 0;
    // Cancels the document being printed; nothing of it reaches the paper.
    virtual void Abort() = 0;
    virtual bool Printing() const = 0;

    virtual QString Title() const = 0;
    virtual void SetTitle(const QString& title) = 0;
    virtual int Copies() const = 0;
    virtual void SetCopies(int copies) = 0;

    // The page being printed; raises EPrinter outside BeginDoc..EndDoc.
    virtual QPainter& Canvas() = 0;
};

// The system's printer: a queue of the print system, or a PDF file when no printer is installed
// or a file was chosen. Each PDF document is written afresh by a writer of its own, with the device's
// page layout and resolution, and fails unless the whole file was written.
class QtPrinter : public Printer {
public:
    QtPrinter();
    ~QtPrinter() override;

    int DpiX() const override;
    int DpiY() const override;
    QSize PhysicalPageSize() const override;
    int PageWidth() const override;
    int PageHeight() const override;
    QPoint PrintingOffset() const override;

    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    void Abort() override;
    bool Printing() const override { return printing_; }

    QString Title() const override;
    void SetTitle(const QString& title) override;
    int Copies() const override;
    void SetCopies(int copies) override;

    QPainter& Canvas() override;

    // Prints into this PDF file from now on.
    void SetOutputFileName(const QString& fileName);
    QString OutputFileName() const;
    // The device itself, for the print and page set-up dialogs.
    QPrinter& Device() { return printer_; }

private:
    QRect PrintableRect() const;
    bool ToPdf() const { return printer_.outputFormat() == QPrinter::PdfFormat; }
    void BeginPdf();
    void EndPdf();
    // Ends the painting and the document's file, which is kept only when keep and all of it was
    // written; the file's error when it was not.
    QString ClosePdf(bool keep);
    void ForgetAskedFile();

    // A file whose short writes are retried until one writes nothing, so that the reason is kept as
    // its error (a PDF writer takes a short write as the end of its output, silently).
    template <class File>
    class WholeWrites : public File {
    public:
        explicit WholeWrites(bool& cutShort) : cutShort_(cutShort) {}

    protected:
        qint64 writeData(const char* data, qint64 length) override;

    private:
        bool& cutShort_;  // set when a write did not go through whole
    };

    QPrinter printer_;
    QPainter painter_;
    bool cutShort_ = false;
    // A PDF document goes into a file written beside its name and renamed over it at the end, so that
    // an earlier file of that name stays as it was when the document is aborted or fails; a device
    // or a pipe of that name is written directly.
    WholeWrites<QSaveFile> savedFile_{cutShort_};
    WholeWrites<QFile> directFile_{cutShort_};
    QFileDevice* pdfFile_ = nullptr;  // the one of the two being written
    std::unique_ptr<QPdfWriter> pdf_;  // the PDF document being written
    bool printing_ = false;
    bool askedFile_ = false;  // the output file was asked for at BeginDoc
};

// The printer in use: the system's unless a test installed another.
Printer& CurrentPrinter();
// Installs a printer (nullptr restores the system's); the caller keeps ownership.
void SetPrinter(Printer* printer);
