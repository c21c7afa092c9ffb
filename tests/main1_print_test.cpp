// Printing from the catalogue over a real folder: the list in collated copies to PDF, the print
// corrections, failures reported instead of the done message, the list and picture previews, and
// the pictures of the selection one a page.
#include "baselib/ScopeExit.h"
#include "printing/PrtPrev1.h"
#include "printing/SGrdPrt1.h"
#include "settings/ProgramGlobals.h"
#include "shell/DirMontr.h"
#include "support/CatalogueWindow.h"
#include "support/PdfPages.h"
#include "support/PictureFixtures.h"
#include "support/RecordingMessages.h"
#include "support/RecordingPrinter.h"
#include "thumbs/FitThumbRect.h"
#include "thumbs/rdthrds.h"
#include "windows/Runprt2.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPageLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <sys/mount.h>

namespace {

// Ten entries leave two of the twelve cells blank, cells 10 and 11, so the tests can check what is
// drawn past the last entry.
constexpr int Entries = 10;  // three rows of four

// Answers the next modal dialog of that class, from the event loop.
template <class Dialog>
void WhenModal(std::function<void(Dialog&)> act) {
    // Arm this before the call that opens the dialog, because that call does not return until the
    // dialog closes. The cast is done again when act runs, so no dialog pointer is kept between
    // the check and the action. act is captured by value and so outlives this function.
    CatalogueWindow::WhenReady([] { return qobject_cast<Dialog*>(QApplication::activeModalWidget()) != nullptr; },
                               [act] { act(*qobject_cast<Dialog*>(QApplication::activeModalWidget())); });
}

void ConfirmPrint(int copies) {
    WhenModal<Trunprt2_f1>([copies](Trunprt2_f1& d) {
        d.se_num1->setValue(copies);
        d.bt_ok1->click();
    });
}

// Looks through every box recorded since the fixture was built. A test that expects false must
// therefore not have completed a print earlier.
bool DoneShown(const RecordingMessages& m) {
    for (const auto& box : m.boxes)
        if (box.text == "印刷が終了しました") return true;
    return false;
}

const QRgb White = qRgb(255, 255, 255);

// Sum of the three channel differences, 0 to 765. A limit of 8 against white lets (250, 254, 255)
// pass with 6, which absorbs small rendering differences.
int Distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

class CataloguePrinting : public ::testing::Test {
public:
    // These settings are globals that outlive a test, and the tests below change several of them,
    // so each test starts by putting them back before the folder is opened.
    void SetUp() override {
        CatalogueWindow::WritePictures(pics, Entries);
        val_stype = 1;  // by name
        val_shl = 0;
        val_rsvx = val_rsvy = 0;
        val_pnum = 1;
        val_pcesllsz = 0;
        flag_gprths = 0;
        flag_gpvhs = 1;
        ASSERT_TRUE(w.ShowFourColumnsOf(pics.Path().chopped(1)));
    }
    // The printer is a local of the test body and is already destroyed here. The global pointer is
    // cleared before the fixture's window goes down.
    void TearDown() override { SetPrinter(nullptr); }

    Tmainf_f1& f() { return *w.form; }

    CatalogueWindow w;
    TestFolder pics;
    RecordingMessages messages;
};

// Ten entries at eight cells a page make two pages, and three copies make six. Collated, they come
// out as 1, 2, 1, 2, 1, 2.
TEST_F(CataloguePrinting, ThreeCopiesOfATwoPageListPrintCollated) {
    TestFolder out;
    QtPrinter pdf;
    pdf.SetOutputFileName(out.FilePath("list.pdf"));
    pdf.Device().setResolution(150);
    pdf.Device().setPageSize(QPageSize(QPageSize::A4));
    pdf.Device().setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
    SetPrinter(&pdf);
    // Cells of 40 x 120 mm: four across, two rows a page.
    val_pcesllsz = 1;
    // The sizes are in tenths of a millimetre. With 10 and 5 mm side margins A4 leaves 195 mm,
    // room for four cells of 40. With 10 mm above and below it leaves 277 mm, room for two rows of
    // 120.
    num_pcesllx = 400;
    num_pceslly = 1200;
    ConfirmPrint(3);
    f().mm1_file_printClick();
    EXPECT_EQ(val_pnum, 3);
    EXPECT_TRUE(DoneShown(messages));
    EXPECT_EQ(GridPrinter->PageCount(), 2);

    constexpr int Dpi = 30;
    const std::vector<QImage> pages = RenderPdfPages(out.FilePath("list.pdf"), Dpi);
    // The variable holds the path for a copy to look at by hand. QFile::copy does not overwrite,
    // so an existing file there stays as it was.
    if (qEnvironmentVariableIsSet("QUIMBO_KEEP_PDF")) QFile::copy(out.FilePath("list.pdf"), qEnvironmentVariable("QUIMBO_KEEP_PDF"));
    ASSERT_EQ(pages.size(), 6u);
    // Uncollated copies would fail at p = 3, where the second page would be compared with the
    // first. The check after the loop is needed too: if both pages looked alike, the order would
    // prove nothing.
    for (int p = 2; p < 6; ++p) EXPECT_EQ(pages[p], pages[p % 2]) << "page " << p + 1;
    EXPECT_NE(pages[0], pages[1]);

    // Where each cell lies on the sheet, from the printer's layout, at the rendering's resolution.
    const long double toPixels = Dpi / (long double)pdf.DpiX();
    // The layout counts from the printable area but the rendering shows the whole sheet, so
    // pixel() adds this offset before scaling.
    const QPoint origin = pdf.PrintingOffset();
    const int32_t cellW = int32_t(f().dg1->ColWidths(0) * GridPrinter->ScaleX());
    const int32_t cellH = int32_t(f().dg1->RowHeights(0) * GridPrinter->ScaleY());
    auto pixel = [&](const QImage& page, long double x, long double y) {
        return page.pixel(int((origin.x() + x) * toPixels), int((origin.y() + y) * toPixels));
    };
    // Cell d lies on page d / 8, column d % 4, row d % 8 / 4. Cell 9 is thus on the second page,
    // second column, first row.
    for (int32_t d = 0; d < 12; ++d) {
        const QImage& page = pages[d / 8];
        const int32_t left = GridPrinter->MarginsPx().left() + d % 4 * cellW;
        const int32_t top = GridPrinter->MarginsPx().top() + d % 8 / 4 * cellH;
        SCOPED_TRACE(d);
        if (d >= Entries) {
            // Past the last entry the cell is blank.
            for (int i = 1; i < 10; ++i) EXPECT_LT(Distance(pixel(page, left + cellW * i / 10, top + cellH * i / 10), White), 8);
            continue;
        }
        // The picture fitted at the top of its cell: its middle has the picture's middle colour.
        const QImage picture = RampImage(120 + d % 7 * 10, 90 + d % 5 * 10, d);
        // The picture is generated again by the same formula that the written files follow, so the
        // two must stay in step. For d = 9 it is 140 x 130.
        const Rect box = FitThumbRect(picture.width(), picture.height(), cellW, cellH);
        EXPECT_LT(Distance(pixel(page, left + (box.Left + box.Right) / 2.0L, top + (box.Top + box.Bottom) / 2.0L),
                           picture.pixel(picture.width() / 2, picture.height() / 2)),
                  60);
        // Below the picture: white, but for the name written near the bottom.
        EXPECT_LT(Distance(pixel(page, left + cellW / 2, top + cellH * 2 / 3), White), 8);
        // Counts dark pixels in the left half of the cell's bottom ninth, about 13 mm high here.
        // Each step of 1 / toPixels printer pixels is one pixel of the rendering.
        int dark = 0;
        for (long double y = top + cellH - cellH / 9.0L; y < top + cellH; y += 1 / toPixels)
            for (long double x = left + cellW / 32.0L; x < left + cellW / 2.0L; x += 1 / toPixels)
                if (qGray(pixel(page, x, y)) < 128) ++dark;
        EXPECT_GT(dark, 0) << "the name";
    }
}

// The correction is added to the 10 mm margins for one print only: 10 + 5 = 15 mm is 177 pixels,
// 10 - 3 = 7 mm is 82. Printing twice shows that it does not pile up; a correction left in place
// would put the second frame at 20 mm, 236 pixels.
TEST_F(CataloguePrinting, CorrectionsMoveEachPrintAndAreTakenOffAfterwards) {
    RecordingPrinter printer;
    auto firstFrame = [&] {
        for (const auto& r : printer.pages.at(0).rects)
            if (r.framed) return r.rect;
        return QRect();
    };
    std::vector<QRect> frames;
    for (int i = 0; i < 2; ++i) {
        WhenModal<Trunprt2_f1>([](Trunprt2_f1& d) {
            d.Se_rvsleft1->setValue(5);
            d.SE_rvsup1->setValue(-3);
            d.bt_ok1->click();
        });
        f().mm1_file_printClick();
        frames.push_back(firstFrame());
        EXPECT_EQ(GridPrinter->LeftMargin(), 10);
        EXPECT_EQ(GridPrinter->TopMargin(), 10);
        EXPECT_EQ(GridPrinter->RightMargin(), 5);
        EXPECT_EQ(GridPrinter->BottomMargin(), 10);
    }
    EXPECT_EQ(val_rsvx, 5);
    EXPECT_EQ(val_rsvy, -3);
    EXPECT_EQ(frames[0], frames[1]);
    // 15 mm and 7 mm at 300 dpi.
    EXPECT_EQ(frames[0].topLeft(), QPoint(177, 82));

    // A document that does not start leaves the margins as they were too.
    printer.failAtBeginDoc = true;
    // Only the copies are set here, so the corrections of 5 and -3 stay in force and the margins
    // have to be restored on the way out of the exception.
    ConfirmPrint(1);
    EXPECT_THROW(f().mm1_file_printClick(), EPrinter);
    EXPECT_EQ(GridPrinter->LeftMargin(), 10);
    EXPECT_EQ(GridPrinter->BottomMargin(), 10);

    // Cancel stores nothing and prints nothing.
    printer.failAtBeginDoc = false;
    // The calls pile up over documents, so the list must be emptied for its emptiness to show that
    // the cancelled dialog did not reach the printer.
    printer.calls.clear();
    WhenModal<Trunprt2_f1>([](Trunprt2_f1& d) {
        d.Se_rvsleft1->setValue(9);
        d.CancelBtn->click();
    });
    f().mm1_file_printClick();
    EXPECT_TRUE(printer.calls.isEmpty());
    EXPECT_EQ(val_rsvx, 5);
}

TEST_F(CataloguePrinting, CellSizeInMillimetresAndBackToTheStandardSize) {
    RecordingPrinter printer;
    val_pcesllsz = 1;
    num_pcesllx = num_pceslly = 300;
    f().ApplyPrintScale();
    const long double screen = f().dg1->logicalDpiX();
    // The ratio is in thousandths of the screen cell's size, cut to a whole number. 30 mm is
    // 1.1811 inches and 128 pixels at 96 dpi are 1.3333, which gives 885.
    EXPECT_EQ(GridPrinter->PrtRatioX(), int32_t(30 / 25.4L / (ThumbWidth / screen) * 1000));
    if (screen == 96 && ThumbWidth == 128) EXPECT_EQ(GridPrinter->PrtRatioX(), 885);
    val_pcesllsz = 0;
    f().ApplyPrintScale();
    EXPECT_EQ(GridPrinter->PrtRatioX(), 1000);
    EXPECT_EQ(GridPrinter->PrtRatioY(), 1000);
}

TEST_F(CataloguePrinting, PagesAndPicturesAreDrawnFromTheSettings) {
    RecordingPrinter printer;
    ConfirmPrint(1);
    f().mm1_file_printClick();
    ASSERT_EQ(printer.pages.size(), 1u);
    // This reference points into the first print's page. The second print below records its pages
    // anew, so the later check goes through printer.pages again.
    const auto& texts = printer.pages[0].texts;
    // Each entry's number, right-aligned in four characters, and its name.
    for (int d = 0; d < Entries; ++d) {
        const QString number = QString::asprintf("%4d", d + 1), name = QString::asprintf("p%03d.jpg", d);
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const auto& t) { return t.text == number; })) << d;
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const auto& t) { return t.text == name; })) << d;
    }
    EXPECT_EQ(QString::asprintf("%4d", 1), "   1");
    int frames = 0;
    for (const auto& r : printer.pages[0].rects) frames += r.framed;
    EXPECT_EQ(frames, Entries);  // cells past the last entry have no frame

    flag_usefn = flag_usenm = flag_usegl = 0;
    ConfirmPrint(1);
    f().mm1_file_printClick();
    EXPECT_TRUE(printer.pages[0].texts.empty());
    // The flags are globals, so they are switched on again for the tests that follow.
    flag_usefn = flag_usenm = flag_usegl = 1;
}

TEST_F(CataloguePrinting, PrintFailuresAbortTheDocumentAndAreReported) {
    RecordingPrinter printer;
    // A page that cannot be started.
    printer.failAtNewPage = 1;
    ConfirmPrint(2);
    EXPECT_THROW(f().mm1_file_printClick(), EPrinter);
    EXPECT_EQ(printer.calls, (QStringList{"BeginDoc", "NewPage", "Abort"}));
    EXPECT_FALSE(DoneShown(messages));
}

TEST_F(CataloguePrinting, ACellWhosePictureDoesNotLoadPrintsAsTheGridShowsIt) {
    RecordingPrinter printer;
    pics.Write("p001.jpg", "broken");  // its stored thumbnail stays
    {
        // As when the data file could not take the thumbnail.
        std::lock_guard lock(f().ReadThread->ListLock());
        f().ReadThread->InfoAt(4)->Info.ThumbOffset = -1;
    }
    for (uint8_t fast : {0, 1}) {
        SCOPED_TRACE(fast);
        flag_gprths = fast;
        printer.calls.clear();
        messages.boxes.clear();
        ConfirmPrint(1);
        f().mm1_file_printClick();
        EXPECT_EQ(printer.calls, (QStringList{"BeginDoc", "EndDoc"}));
        EXPECT_TRUE(DoneShown(messages));
        ASSERT_EQ(printer.pages.size(), 1u);
        const auto& page = printer.pages[0];
        for (int d = 0; d < Entries; ++d) {
            const QString name = QString::asprintf("p%03d.jpg", d);
            const auto text = std::find_if(page.texts.begin(), page.texts.end(), [&](const auto& t) { return t.text == name; });
            ASSERT_NE(text, page.texts.end()) << d;
            // The cell's picture: the one that reaches down to the name's line, left of it.
            const QPoint at = text->origin.toPoint();
            const bool picture = std::any_of(page.images.begin(), page.images.end(), [&](const QRect& r) {
                return r.left() <= at.x() && r.right() >= at.x() && r.top() < at.y() && r.bottom() >= at.y();
            });
            EXPECT_EQ(picture, d != 4 || fast == 0) << d;  // entry 4 has no thumbnail, but its file
        }
    }
}

TEST_F(CataloguePrinting, ListPreviewTurnsItsPages) {
    RecordingPrinter printer;
    val_pcesllsz = 1;
    num_pcesllx = 400;
    num_pceslly = 1200;
    struct Seen {
        QSize image;
        bool next, prev;
        int32_t page;
        bool drawn;
    };
    // From the stored thumbnails, and from the pictures' files.
    for (uint8_t fast : {1, 0}) {
        SCOPED_TRACE(fast);
        flag_gpvhs = fast;
        std::vector<Seen> seen;
        WhenModal<Tprtprev1_f1>([&](Tprtprev1_f1& p) {
            auto look = [&] {
                const QImage page = p.PageImage->pixmap().toImage();
                bool drawn = false;
                for (int y = 0; y < page.height() && !drawn; y += 3)
                    for (int x = 0; x < page.width() && !drawn; x += 3) drawn = page.pixel(x, y) != qRgb(255, 255, 255);
                seen.push_back({p.PageImage->size(), p.spb_prev_next->isEnabled(), p.spb_prev_prev->isEnabled(), p.PageNo, drawn});
            };
            look();
            p.spb_prev_next->click();
            look();
            p.spb_prev_next->click();  // the last page: nothing further
            look();
            p.spb_file_end->click();
        });
        f().mm1_file_prtpreviewClick();
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_TRUE(seen[0].next);
        EXPECT_FALSE(seen[0].prev);
        EXPECT_EQ(seen[1].page, 2);
        EXPECT_FALSE(seen[1].next);
        EXPECT_TRUE(seen[1].prev);
        EXPECT_EQ(seen[2].page, 2);
        for (const Seen& s : seen) EXPECT_TRUE(s.drawn);
    }
    EXPECT_EQ(f().PreviewMode, 1);
    EXPECT_EQ(f().PreviewForm, nullptr);
    EXPECT_EQ(GridPrinter->LeftMargin(), 10);
}

TEST_F(CataloguePrinting, MarkedPicturesPrintOneAPageAndPreviewOneAfterTheOther) {
    RecordingPrinter printer;
    // Three marked cells, one of them past the last entry.
    f().dg1->SetCells(1, 0, "1");
    f().dg1->SetCells(2, 1, "1");
    f().dg1->SetCells(3, 2, "1");
    // The marks are cells 1, 6 and 11, and cell 11 has no entry. Two pictures in two copies make
    // four pages: the one BeginDoc opens and three from NewPage.
    ConfirmPrint(2);
    f().pm1_printClick();
    EXPECT_EQ(printer.calls, (QStringList{"BeginDoc", "NewPage", "NewPage", "NewPage", "EndDoc"}));
    EXPECT_TRUE(DoneShown(messages));

    int previews = 0;
    // Each picture gets its own modal preview, so the handler arms itself again for the next one.
    // It does so after closing the current preview, so that the same dialog is not caught twice,
    // and stops at two, leaving no watcher behind.
    std::function<void(Tprtprev1_f1&)> close = [&](Tprtprev1_f1& p) {
        ++previews;
        EXPECT_FALSE(p.spb_prev_next->isEnabled());
        EXPECT_FALSE(p.spb_prev_prev->isEnabled());
        p.spb_file_end->click();
        if (previews < 2) WhenModal<Tprtprev1_f1>(close);
    };
    WhenModal<Tprtprev1_f1>(close);
    f().pm1_previewClick();
    EXPECT_EQ(previews, 2);
    EXPECT_EQ(f().PreviewMode, 0);
    EXPECT_EQ(f().PreviewPicture, nullptr);
}

TEST_F(CataloguePrinting, APageWithoutEntriesIsNotPrinted) {
    RecordingPrinter printer;
    // Cells of 90 x 120 mm: two columns and two rows a page, so that the third row's right half (cells
    // 10 and 11) holds no entry.
    val_pcesllsz = 1;
    num_pcesllx = 900;
    num_pceslly = 1200;
    ConfirmPrint(2);
    f().mm1_file_printClick();
    EXPECT_EQ(printer.calls, (QStringList{"BeginDoc", "NewPage", "NewPage", "NewPage", "NewPage", "NewPage", "EndDoc"}));
    EXPECT_EQ(GridPrinter->ColPages() * GridPrinter->RowPages(), 4);
    EXPECT_EQ(GridPrinter->PageCount(), 3);
}

TEST_F(CataloguePrinting, TheWindowIsServedWhileThePrintShowsItsProgressAndCanBeStopped) {
    RecordingPrinter printer;
    val_pcesllsz = 1;
    num_pcesllx = 400;
    num_pceslly = 1200;  // two pages
    bool served = false;
    int value = 0, maximum = 0;
    // The first page's pictures wait until the window, served meanwhile, has shown the progress.
    CatalogueWindow::jpegHeld = true;
    CatalogueWindow::WhenReady([&] { return f().PrintDialog && CatalogueWindow::jpegWaiting > 0; },
                               [&] {
                                   served = true;
                                   EXPECT_TRUE(f().PrintDialog->isVisible());
                                   EXPECT_FALSE(f().PrintDialog->bt_ok1->isEnabled());
                                   value = f().PrintDialog->pb_progress->value();
                                   maximum = f().PrintDialog->pb_progress->maximum();
                                   CatalogueWindow::jpegHeld = false;
                                   f().PrintDialog->CancelBtn->click();
                               });
    ConfirmPrint(3);
    f().mm1_file_printClick();
    EXPECT_TRUE(served);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(maximum, 6);
    EXPECT_EQ(printer.calls.back(), "Abort");
    EXPECT_FALSE(DoneShown(messages));
    EXPECT_EQ(f().PrintDialog, nullptr);
    EXPECT_TRUE(FolderMonitor->Active());
}

// While the first page's pictures are held, meanwhile runs; the pictures then fail to load. The print
// ends at once, silently, without touching a closed folder.
void PrintEndsWhenMeanwhile(CataloguePrinting& t, const std::function<void()>& meanwhile) {
    RecordingPrinter printer;
    val_pcesllsz = 1;
    num_pcesllx = 400;
    num_pceslly = 1200;  // two pages
    CatalogueWindow::jpegHeld = true;
    CatalogueWindow::WhenReady([&] { return t.f().PrintDialog && CatalogueWindow::jpegWaiting > 0; },
                               [&] {
                                   for (int d = 0; d < Entries; ++d) t.pics.Write(QString::asprintf("p%03d.jpg", d), "broken");
                                   meanwhile();
                                   CatalogueWindow::jpegHeld = false;
                               });
    ConfirmPrint(2);
    t.f().mm1_file_printClick();
    EXPECT_EQ(printer.calls, (QStringList{"BeginDoc", "Abort"}));
    EXPECT_TRUE(t.messages.boxes.empty());
    EXPECT_EQ(t.f().PrintDialog, nullptr);
}

TEST_F(CataloguePrinting, AFolderClosedDuringThePrintEndsIt) {
    PrintEndsWhenMeanwhile(*this, [this] { f().StopThread(); });
}

TEST_F(CataloguePrinting, AnExitDuringThePrintEndsIt) {
    PrintEndsWhenMeanwhile(*this, [this] { f().FormClose(); });
    // The exit asked of the message loop stands until a loop ran: the next modal one would end at once.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

TEST_F(CataloguePrinting, APrintOnAFullDiskFailsAndTheNextPrintIsWhole) {
    TestFolder full, room;
    if (mount("tmpfs", full.Path().toUtf8().constData(), "tmpfs", 0, "size=8k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    ScopeExit unmount([&] { umount2(full.Path().toUtf8().constData(), MNT_DETACH); });
    QtPrinter pdf;
    SetPrinter(&pdf);
    // A document not written whole leaves nothing of itself, and an earlier file of its name as it was.
    for (const bool earlier : {false, true}) {
        if (earlier) full.Write("list.pdf", "earlier list");
        pdf.SetOutputFileName(full.FilePath("list.pdf"));
        ConfirmPrint(1);
        EXPECT_THROW(f().mm1_file_printClick(), EPrinter);
        EXPECT_FALSE(DoneShown(messages));
        EXPECT_EQ(QDir(full.Path()).entryList(QDir::Files | QDir::Hidden), earlier ? QStringList{"list.pdf"} : QStringList{});
    }
    EXPECT_EQ(full.Read("list.pdf"), "earlier list");
    pdf.SetOutputFileName(room.FilePath("list.pdf"));
    ConfirmPrint(1);
    f().mm1_file_printClick();
    EXPECT_TRUE(DoneShown(messages));
    EXPECT_EQ(RenderPdfPages(room.FilePath("list.pdf"), 10).size(), 1u);
    EXPECT_GT(QFileInfo(room.FilePath("list.pdf")).size(), 8 << 10);
}

TEST_F(CataloguePrinting, APictureThatDoesNotLoadStopsItsPrintWithTheError) {
    RecordingPrinter printer;
    // The file is spoilt after the folder was read in, so the error comes from the print's own
    // loading. The first picture is drawn, the page for the second is opened, its load fails, and
    // the third is not tried.
    pics.Write("p001.jpg", "broken");
    f().dg1->SetCells(0, 0, "1");
    f().dg1->SetCells(1, 0, "1");
    f().dg1->SetCells(2, 0, "1");
    ConfirmPrint(1);
    EXPECT_THROW(f().pm1_printClick(), Exception);
    EXPECT_EQ(printer.calls, (QStringList{"BeginDoc", "NewPage", "Abort"}));
    EXPECT_FALSE(DoneShown(messages));
}

}  // namespace
