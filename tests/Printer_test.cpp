/*
 * Prints whole documents through QtPrinter into PDF files inside test folders and judges them by
 * what is left there: rendered pages, folder listings and leading bytes. A document runs from
 * BeginDoc over drawing on the Canvas to EndDoc or Abort, and a step taken outside that order must
 * raise EPrinter. The output name comes from SetOutputFileName or, after an empty name, from the
 * answers queued in ScriptedDialogs. Several tests go on with the same printer after an abort or
 * an error, so they also check that no state of the broken document remains.
 */
#include "platform/printing/Printer.h"

#include "support/PdfPages.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Prints one page with a dark square on it.
void PrintOnePage(Printer& printer) {
    // Catches nothing, so an error in any of the three steps reaches the calling test. The printer
    // must have no document open, since a second BeginDoc raises.
    printer.BeginDoc();
    printer.Canvas().fillRect(QRect(0, 0, 400, 400), Qt::black);
    printer.EndDoc();
}

TEST(QtPrinterPdf, PrintsItsPagesIntoTheChosenFile) {
    TestFolder folder;
    QtPrinter printer;
    printer.SetOutputFileName(folder.FilePath("out.pdf"));
    EXPECT_GT(printer.DpiX(), 0);
    EXPECT_GT(printer.PageWidth(), 0);
    // The printable area has to lie within the sheet: its offset plus its extent may reach the
    // physical edge but not pass it.
    EXPECT_LE(printer.PrintingOffset().x() + printer.PageWidth(), printer.PhysicalPageSize().width());
    EXPECT_LE(printer.PrintingOffset().y() + printer.PageHeight(), printer.PhysicalPageSize().height());
    EXPECT_THROW(printer.Canvas(), EPrinter);
    EXPECT_THROW(printer.NewPage(), EPrinter);
    EXPECT_THROW(printer.EndDoc(), EPrinter);

    printer.BeginDoc();
    EXPECT_TRUE(printer.Printing());
    // The refused second BeginDoc must not disturb the open document, whose three pages are still
    // counted below.
    EXPECT_THROW(printer.BeginDoc(), EPrinter);
    for (int page = 0; page < 3; ++page) {
        // BeginDoc opens the first page itself, so three pages take two NewPage calls.
        if (page > 0) printer.NewPage();
        // A dark square one inch in from the printable area's corner.
        printer.Canvas().fillRect(QRect(printer.DpiX(), printer.DpiY(), printer.DpiX(), printer.DpiY()), Qt::black);
    }
    printer.EndDoc();
    EXPECT_FALSE(printer.Printing());

    const std::vector<QImage> pages = RenderPdfPages(folder.FilePath("out.pdf"), 20);
    ASSERT_EQ(pages.size(), 3u);
    // At 20 pixels to the inch the square covers pixels 20 to 40 from the printable corner, so 30
    // is its middle.
    const QPoint inside = (printer.PrintingOffset() * 20 / printer.DpiX()) + QPoint(30, 30);
    EXPECT_LT(qGray(pages[2].pixel(inside)), 64);
}

// System is asked for as well because QDir leaves out a link whose target is gone when only Files
// is given.
QStringList Names(const TestFolder& folder) { return QDir(folder.Path()).entryList(QDir::Files | QDir::System); }

// An aborted document leaves the folder as it was: no file where there was none, and an earlier file
// of the name, or the file a link of the name points to, untouched. A finished one replaces the file
// that the link points to, and the link stays.
TEST(QtPrinterPdf, AbortLeavesTheFolderAsItWas) {
    enum class Before { Nothing, File, Link };
    for (const Before before : {Before::Nothing, Before::File, Before::Link}) {
        SCOPED_TRACE(int(before));
        TestFolder folder;
        if (before != Before::Nothing) folder.Write("old.pdf", "earlier report");
        if (before == Before::Link) ASSERT_TRUE(QFile::link(folder.FilePath("old.pdf"), folder.FilePath("out.pdf")));
        // For Link the name printed to is out.pdf, which leads to old.pdf; for File it is old.pdf
        // itself.
        const QString target = folder.FilePath(before == Before::File ? "old.pdf" : "out.pdf");
        const QStringList names = Names(folder);
        QtPrinter printer;
        printer.SetOutputFileName(target);
        printer.BeginDoc();
        printer.Canvas().fillRect(QRect(0, 0, 100, 100), Qt::black);
        printer.Abort();
        EXPECT_FALSE(printer.Printing());
        EXPECT_THROW(printer.Canvas(), EPrinter);
        EXPECT_EQ(Names(folder), names);
        if (before != Before::Nothing) EXPECT_EQ(folder.Read("old.pdf"), "earlier report");

        // No name is set again: the aborted document must leave both the printer and its chosen
        // file usable.
        PrintOnePage(printer);
        EXPECT_EQ(RenderPdfPages(target, 10).size(), 1u);
        // Renaming a finished file over out.pdf would turn the link into a regular file.
        EXPECT_EQ(QFileInfo(folder.FilePath("out.pdf")).isSymLink(), before == Before::Link);
        if (before != Before::Nothing) EXPECT_TRUE(folder.Read("old.pdf").startsWith("%PDF"));
    }
}

TEST(QtPrinterPdf, AsksForTheFileOfEveryDocumentAndKeepsTheEarlierOne) {
    TestFolder folder;
    ScriptedDialogs dialogs;
    // One answer for each BeginDoc, in order; nullopt is the cancelled choice.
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
        // The error has to name the file that could not be written.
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
    // Two questions for two documents: the name that failed was not kept for the second.
    EXPECT_EQ(dialogs.proposedNames.size(), 2u);
    EXPECT_EQ(RenderPdfPages(folder.FilePath("out.pdf"), 10).size(), 1u);
}

}  // namespace
