#include "platform/printing/Printer.h"

#include "support/PdfPages.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(QtPrinterPdf, PrintsItsPagesIntoTheChosenFile) {
    TestFolder folder;
    QtPrinter printer;
    printer.SetOutputFileName(folder.FilePath("out.pdf"));
    EXPECT_GT(printer.DpiX(), 0);
    EXPECT_GT(printer.PageWidth(), 0);
    EXPECT_LE(printer.PrintingOffset().x() + printer.PageWidth(), printer.PhysicalPageSize().width());
    EXPECT_LE(printer.PrintingOffset().y() + printer.PageHeight(), printer.PhysicalPageSize().height());
    EXPECT_THROW(printer.Canvas(), EPrinter);
    EXPECT_THROW(printer.NewPage(), EPrinter);
    EXPECT_THROW(printer.EndDoc(), EPrinter);

    printer.BeginDoc();
    EXPECT_TRUE(printer.Printing());
    EXPECT_THROW(printer.BeginDoc(), EPrinter);
    for (int page = 0; page < 3; ++page) {
        if (page > 0) printer.NewPage();
        // A dark square one inch in from the printable area's corner.
        printer.Canvas().fillRect(QRect(printer.DpiX(), printer.DpiY(), printer.DpiX(), printer.DpiY()), Qt::black);
    }
    printer.EndDoc();
    EXPECT_FALSE(printer.Printing());

    const std::vector<QImage> pages = RenderPdfPages(folder.FilePath("out.pdf"), 20);
    ASSERT_EQ(pages.size(), 3u);
    const QPoint inside = (printer.PrintingOffset() * 20 / printer.DpiX()) + QPoint(30, 30);
    EXPECT_LT(qGray(pages[2].pixel(inside)), 64);
}

TEST(QtPrinterPdf, AbortLeavesNoFile) {
    TestFolder folder;
    QtPrinter printer;
    printer.SetOutputFileName(folder.FilePath("gone.pdf"));
    printer.BeginDoc();
    printer.Canvas().fillRect(QRect(0, 0, 100, 100), Qt::black);
    printer.Abort();
    EXPECT_FALSE(printer.Printing());
    EXPECT_FALSE(QFile::exists(folder.FilePath("gone.pdf")));
    EXPECT_THROW(printer.Canvas(), EPrinter);
}

TEST(QtPrinterPdf, AsksForTheFileOfEveryDocumentAndKeepsTheEarlierOne) {
    TestFolder folder;
    ScriptedDialogs dialogs;
    dialogs.fileNames = {folder.FilePath("first.pdf"), folder.FilePath("second.pdf"), std::nullopt};
    QtPrinter printer;
    printer.SetOutputFileName(QString());  // no file chosen yet
    for (int document = 0; document < 2; ++document) {
        printer.BeginDoc();
        printer.Canvas().fillRect(QRect(0, 0, 100, 100), Qt::black);
        printer.EndDoc();
    }
    EXPECT_EQ(dialogs.proposedNames.size(), 2u);
    EXPECT_EQ(RenderPdfPages(folder.FilePath("first.pdf"), 10).size(), 1u);
    EXPECT_EQ(RenderPdfPages(folder.FilePath("second.pdf"), 10).size(), 1u);
    // A cancelled choice prints nothing and writes over neither file.
    EXPECT_THROW(printer.BeginDoc(), EPrinter);
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(dialogs.proposedNames.size(), 3u);
}

// Prints one page with a dark square on it.
void PrintOnePage(Printer& printer) {
    printer.BeginDoc();
    printer.Canvas().fillRect(QRect(0, 0, 400, 400), Qt::black);
    printer.EndDoc();
}

TEST(QtPrinterPdf, ADocumentNotWrittenWholeFailsAndTheNextOneStartsClean) {
    if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TestFolder folder;
    QtPrinter printer;
    // Every write to /dev/full fails as on a full disk.
    printer.SetOutputFileName("/dev/full");
    try {
        PrintOnePage(printer);
        ADD_FAILURE() << "the print on a full device ended without an error";
    } catch (const EPrinter& e) {
        EXPECT_TRUE(e.Message().contains("/dev/full")) << e.Message().toStdString();
    }
    EXPECT_FALSE(printer.Printing());
    EXPECT_TRUE(QFile::exists("/dev/full"));  // only a regular file is removed
    for (const char* name : {"one.pdf", "two.pdf"}) {
        printer.SetOutputFileName(folder.FilePath(name));
        PrintOnePage(printer);
        EXPECT_EQ(RenderPdfPages(folder.FilePath(name), 10).size(), 1u) << name;
    }
}

TEST(QtPrinterPdf, AFileThatCannotBeMadeIsAskedForAgainNextTime) {
    TestFolder folder;
    ScriptedDialogs dialogs;
    dialogs.fileNames = {folder.FilePath("missing/out.pdf"), folder.FilePath("out.pdf")};
    QtPrinter printer;
    printer.SetOutputFileName(QString());
    EXPECT_THROW(printer.BeginDoc(), EPrinter);
    EXPECT_FALSE(printer.Printing());
    PrintOnePage(printer);
    EXPECT_EQ(dialogs.proposedNames.size(), 2u);
    EXPECT_EQ(RenderPdfPages(folder.FilePath("out.pdf"), 10).size(), 1u);
}

}  // namespace
