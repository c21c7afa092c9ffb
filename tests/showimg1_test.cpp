// The image window: zoom items and ratios, the caption, painting a large zoom, printing, and the
// commands it hands to its host.
#include "windows/showimg1.h"

#include "platform/printing/Printer.h"
#include "settings/ProgramGlobals.h"
#include "support/ModalAnswer.h"
#include "support/PdfPages.h"
#include "support/PictureFixtures.h"
#include "support/RecordingMessages.h"
#include "support/RecordingPrinter.h"
#include "support/TestFolder.h"
#include "windows/Runprt2.h"
#include "windows/srraito1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// A picture whose four quarters have colours of their own.
QImage Quarters(int width, int height) {
    // A new QImage has undefined pixels, so the four rectangles must cover all of it. The right
    // and lower parts take the remainder of the halving: a width of 3 is split into 1 and 2.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height / 2, Qt::red);
    p.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
    p.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
    p.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::yellow);
    return image;
}

class RecordingHost : public ImageWindowHost {
public:
    RecordingHost() {
        handle_ = RegisterWindow([this](unsigned msg, intptr_t, intptr_t) -> intptr_t {
            messages.push_back(msg);
            return 0;
        });
        SetImageWindowHost(this);
    }
    ~RecordingHost() override {
        SetImageWindowHost(nullptr);
        UnregisterWindow(handle_);
    }
    void DeleteShownImage(const QString& path) override { calls << "delete " + path; }
    void DeleteImageWindowFiles() override { calls << "delete all"; }
    void CloseImageWindows() override { calls << "close all"; }
    void SlideWindowClosed(Tshowimgf_f1*) override { calls << "slide closed"; }
    WindowHandle Handle() const override { return handle_; }

    QStringList calls;
    std::vector<unsigned> messages;

private:
    WindowHandle handle_ = 0;
};

class ImageWindow : public ::testing::Test {
protected:
    // A window as the catalogue opens one, on a picture of the given size.
    Tshowimgf_f1& Open(int width, int height, const QString& name = QStringLiteral("pic.bmp")) {
        path = folder.Write(name, EncodeWithQt(Quarters(width, height), "BMP"));
        window = new Tshowimgf_f1(&owner);
        window->ImagePath = path;
        window->LoadImage(path);
        window->SetCaptionPath(path);
        window->ShowCaption(24);
        window->show();
        window->FitToImage();
        return *window;
    }

    // The first pair is the size of the picture, the second the size it is shown at; the zoom
    // changes just the second.
    QString Caption(int w, int h, int cw, int ch) const {
        return QStringLiteral("画像の表示  %1  (%2*%3)->(%4*%5)  24Bit-Color").arg(path).arg(w).arg(h).arg(cw).arg(ch);
    }

    TestFolder folder;
    QWidget owner;
    QString path;
    // Becomes null when the window is deleted, so a test can check that it is gone without
    // touching freed memory.
    QPointer<Tshowimgf_f1> window;
    RecordingMessages messages;
    RecordingHost host;
};

TEST_F(ImageWindow, ZoomItemsCaptionsAndTheirCheckMark) {
    Tshowimgf_f1& w = Open(300, 200);
    // The free ratio and an entry without text come first, so the fixed ratios start at index 2.
    // ZoomItems counts from 1 instead: S1 is 25 %, S4 the normal size and S8 200 %.
    const QStringList captions{"自由倍率", "", "25％", "50％", "75％", "通常のサイズ", "125％", "150％", "175％",
                               "200％", "250％", "300％", "400％"};
    const QList<QAction*> items = w.pm1_change->actions();
    ASSERT_EQ(items.size(), captions.size());
    for (int i = 0; i < captions.size(); ++i) EXPECT_EQ(items[i]->text(), captions[i]) << i;
    for (int i = 1; i <= Tshowimgf_f1::ZoomItemCount; ++i) {
        EXPECT_EQ(w.ZoomItems[i]->objectName(), QStringLiteral("S%1").arg(i));
        EXPECT_EQ(w.ZoomItems[i]->isChecked(), i == 4) << i;
    }
    EXPECT_EQ(w.windowTitle(), Caption(300, 200, 300, 200));
    EXPECT_EQ(w.sb1->viewport()->size(), QSize(300, 200));

    w.ZoomItems[8]->trigger();  // 200 %
    EXPECT_EQ(w.ig1->Width(), 600);
    EXPECT_EQ(w.ig1->Height(), 400);
    EXPECT_EQ(w.size(), QSize(600, 400));
    EXPECT_EQ(w.sb1->HorzRange(), 600);
    EXPECT_EQ(w.windowTitle(), Caption(300, 200, 600, 400));
    EXPECT_TRUE(w.ZoomItems[8]->isChecked());
    EXPECT_FALSE(w.ZoomItems[4]->isChecked());

    // A second click on the checked item keeps its mark.
    w.ZoomItems[8]->trigger();
    // Triggering a checkable action can flip its mark, so the window has to see to it that the
    // current ratio stays marked.
    EXPECT_TRUE(w.ZoomItems[8]->isChecked());

    // Back to a smaller size, the whole picture shows without scroll bars.
    w.ZoomItems[2]->trigger();
    // Lets pending layout events run; the scroll bars and the viewport have their final state
    // after them.
    QApplication::processEvents();
    EXPECT_EQ(w.sb1->viewport()->size(), QSize(150, 100));
    EXPECT_FALSE(w.sb1->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(w.sb1->verticalScrollBar()->isVisible());
    w.ZoomItems[8]->trigger();

    // The user's own size goes back to the picture's.
    w.resize(100, 90);
    w.pm1_adjust->trigger();
    // The window returns to the zoomed size of 600 x 400, not to the natural 300 x 200.
    EXPECT_EQ(w.size(), QSize(600, 400));

    QAction wrong(QStringLiteral("x"));
    // The number in the name picks the ratio and the last item is S11, so S12 has none. The click
    // must throw before it changes anything: width and check mark stay at 200 %.
    wrong.setObjectName(QStringLiteral("S12"));
    EXPECT_THROW(w.ZoomItemClick(&wrong), Exception);
    EXPECT_EQ(w.ig1->Width(), 600);
    EXPECT_TRUE(w.ZoomItems[8]->isChecked());
}

// Bars that a picture larger than the first window brought out go once the window fits it.
TEST_F(ImageWindow, AFittedWindowShowsNoScrollBars) {
    Tshowimgf_f1& w = Open(700, 500);
    QApplication::processEvents();
    EXPECT_EQ(w.sb1->viewport()->size(), QSize(700, 500));
    EXPECT_FALSE(w.sb1->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(w.sb1->verticalScrollBar()->isVisible());
}

// A picture larger than the screen: the window, its frame included, stops at the screen's free area
// and the rest scrolls.
TEST_F(ImageWindow, AWindowNeverOutgrowsItsScreen) {
    Tshowimgf_f1& w = Open(300, 200);
    w.move(40, 30);
    QApplication::processEvents();
    ASSERT_NE(w.frameGeometry(), w.geometry()) << "a frame to fit";
    w.SetZoom(1000, 1000);
    QApplication::processEvents();
    EXPECT_EQ(w.frameGeometry(), w.screen()->availableGeometry());
    EXPECT_EQ(w.windowTitle(), Caption(300, 200, 3000, 2000));
    const QScrollBar* across = w.sb1->horizontalScrollBar();
    EXPECT_TRUE(across->isVisible());
    EXPECT_EQ(across->maximum(), 3000 - w.sb1->viewport()->width());

    // A slide window takes its zoomed size.
    w.UseSlideShowMenu();
    w.SetZoom(1000, 1000);
    EXPECT_EQ(w.size(), QSize(3000, 2000));
}

// Place markers in a file name are part of the name, not places for the numbers.
TEST_F(ImageWindow, ACaptionKeepsPlaceMarkersOfTheFileName) {
    Tshowimgf_f1& w = Open(30, 20, QStringLiteral("w%1x%7.bmp"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("画像の表示  ") + path + QStringLiteral("  (30*20)->(30*20)  24Bit-Color"));
}

TEST_F(ImageWindow, AQuarterOfThreePixelsIsNoPixel) {
    Tshowimgf_f1& w = Open(3, 8);
    w.ZoomItems[1]->trigger();
    // Sizes are cut off, not rounded: 3 * 25 / 100 is 0.75 and becomes 0, while 8 * 25 / 100 is
    // exactly 2. A width of zero has to pass through zoom, window and caption without an error.
    EXPECT_EQ(w.ig1->Width(), 0);
    EXPECT_EQ(w.ig1->Height(), 2);
    EXPECT_EQ(w.windowTitle(), Caption(3, 8, 0, 2));
}

TEST_F(ImageWindow, TheFreeRatioIsKeptForTheNextChoiceAndACancelChangesNothing) {
    Tshowimgf_f1& w = Open(300, 200);
    // Set up before the trigger, because the dialog is modal and the trigger does not return until
    // it is closed.
    AnswerModal<Tsrraitof_f1>([](Tsrraitof_f1& d) {
        d.se_wraito->setValue(150);
        d.ckb_whraito->setChecked(true);
        d.se_hraito->setValue(80);
        d.BitBtn1->click();
    });
    w.pm1_change_free->trigger();
    // With the box ticked, width and height have ratios of their own: 300 at 150 % is 450, and 200
    // at 80 % is 160.
    EXPECT_EQ(w.ig1->Width(), 450);
    EXPECT_EQ(w.ig1->Height(), 160);
    EXPECT_TRUE(w.pm1_change_free->isChecked());
    // The free ratio and the fixed ones share one mark, so none of the fixed items may keep
    // theirs.
    for (int i = 1; i <= Tshowimgf_f1::ZoomItemCount; ++i) EXPECT_FALSE(w.ZoomItems[i]->isChecked()) << i;

    // Back to the normal size first, so the dialog has to offer the free ratio chosen last, 150
    // and 80, and not the current 100 %.
    w.ZoomItems[4]->trigger();
    int shownX = 0, shownY = 0;
    bool shownSeparate = false;
    AnswerModal<Tsrraitof_f1>([&](Tsrraitof_f1& d) {
        shownX = d.se_wraito->value();
        shownY = d.se_hraito->value();
        shownSeparate = d.ckb_whraito->isChecked();
        d.reject();
    });
    w.pm1_change_free->trigger();
    EXPECT_EQ(shownX, 150);
    EXPECT_EQ(shownY, 80);
    EXPECT_TRUE(shownSeparate);
    EXPECT_EQ(w.ig1->Width(), 300);
    EXPECT_TRUE(w.ZoomItems[4]->isChecked());
    // The click may already have marked the free item when the dialog opens, so a cancel has to
    // take that mark back and leave it on the ratio in use.
    EXPECT_FALSE(w.pm1_change_free->isChecked());
}

// At the largest ratio only the visible part is drawn, each screen pixel from the source pixel it covers.
TEST_F(ImageWindow, TheLargestRatioPaintsTheVisiblePartFromItsSourcePixels) {
    Tshowimgf_f1& w = Open(300, 200);
    w.SetZoom(Tsrraitof_f1::MaxRatio, Tsrraitof_f1::MaxRatio);
    // A factor of 50 for both sides. As a 32-bit image the whole zoomed picture would take 600 MB,
    // which is why painting must keep to the visible part.
    EXPECT_EQ(w.ig1->Width(), 15000);
    EXPECT_EQ(w.ig1->Height(), 10000);
    // A small window makes the visible part a tiny piece of the zoomed picture.
    w.resize(200, 150);
    QApplication::processEvents();
    auto shown = [&] { return w.sb1->viewport()->grab().toImage(); };
    // One source pixel covers 50 x 50 on the screen, so point (10, 10) lies in source pixel (0,
    // 0).
    EXPECT_EQ(QColor(shown().pixel(10, 10)), QColor(Qt::red));
    // The right half of the picture starts at 7500 screen pixels.
    w.sb1->horizontalScrollBar()->setValue(7500);
    w.sb1->verticalScrollBar()->setValue(w.sb1->verticalScrollBar()->maximum());
    const QImage corner = shown();
    // The point is at 7505 across, and 7505 / 50 is source column 150, the first of the right
    // half. Scrolled to the end it is also far below 5000, where the lower half starts, so it must
    // be yellow.
    EXPECT_EQ(QColor(corner.pixel(5, 5)), QColor(Qt::yellow));
    EXPECT_GT(w.sb1->verticalScrollBar()->maximum(), 9000);
}

TEST_F(ImageWindow, PrintsTwoCopiesIntoATwoPagePdf) {
    Open(300, 200);
    QtPrinter printer;
    printer.SetOutputFileName(folder.FilePath("out.pdf"));
    // The printer is a local object and SetPrinter takes its address, so it must be withdrawn
    // before the test returns.
    SetPrinter(&printer);
    // Differs from the 2 entered in the dialog, so the check below shows that OK stores the number
    // of copies.
    val_pnum = 1;
    AnswerModal<Trunprt2_f1>([](Trunprt2_f1& d) {
        d.se_num1->setValue(2);
        d.bt_ok1->click();
    });
    window->pm1_print->trigger();
    SetPrinter(nullptr);
    EXPECT_EQ(val_pnum, 2);
    ASSERT_FALSE(messages.boxes.empty());
    EXPECT_EQ(messages.boxes.back().text, "印刷が終了しました");
    const std::vector<QImage> pages = RenderPdfPages(folder.FilePath("out.pdf"), 20);
    ASSERT_EQ(pages.size(), 2u);
    // The picture fills the page's width: its top-left quarter is red on both pages.
    for (const QImage& page : pages) {
        // On a page of 100 x 141 the picture is 100 x 67 and its red quarter 50 x 33; the point
        // (25, 14) is well inside. The limits leave room for small colour changes in printing and
        // rendering.
        const QColor c = page.pixel(page.width() / 4, page.height() / 10);
        EXPECT_GT(c.red(), 200);
        EXPECT_LT(c.green(), 60);
    }
}

TEST_F(ImageWindow, AFailedPrintIsAbortedAndReportedAsAnError) {
    Open(30, 20);
    RecordingPrinter printer;
    // The first page comes with BeginDoc, so the first NewPage starts the second copy. Its failure
    // must end the job with Abort: no third copy and no regular end.
    printer.failAtNewPage = 1;
    SetPrinter(&printer);
    val_pnum = 3;
    AnswerModal<Trunprt2_f1>([](Trunprt2_f1& d) { d.bt_ok1->click(); });
    window->pm1_print->trigger();
    SetPrinter(nullptr);
    EXPECT_EQ(printer.calls, QStringList({"BeginDoc", "NewPage", "Abort"}));
    // A single box, so the message of a finished print does not follow the error.
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, "エラーが発生しました");
}

TEST_F(ImageWindow, ACancelledPrintDialogPrintsAndStoresNothing) {
    Open(30, 20);
    RecordingPrinter printer;
    SetPrinter(&printer);
    // Both numbers differ from what the dialog gets below, so a value stored in spite of the
    // cancel would show.
    val_pnum = 4;
    val_rsvx = 3;
    AnswerModal<Trunprt2_f1>([](Trunprt2_f1& d) {
        d.se_num1->setValue(1);
        d.Se_rvsleft1->setValue(-5);
        d.CancelBtn->click();
    });
    window->pm1_print->trigger();
    window->pm1_prtpreview->trigger();
    SetPrinter(nullptr);
    EXPECT_TRUE(printer.calls.isEmpty());
    EXPECT_EQ(val_pnum, 4);
    EXPECT_EQ(val_rsvx, 3);
    // The one box belongs to the preview command, which reports and prints nothing; the cancelled
    // dialog is silent.
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, "本機能は、実装されていません");
}

TEST_F(ImageWindow, TheDeleteAndCloseCommandsGoToTheHostAfterTheirQuestion) {
    Tshowimgf_f1& w = Open(30, 20);
    // One answer for each of the four delete commands, in order. Closing all windows asks nothing,
    // so five commands give four boxes.
    messages.answers = {mrNo, mrYes, mrNo, mrYes};
    w.pm1_delete->trigger();
    w.pm1_delete->trigger();
    w.pm1_alldelete->trigger();
    w.pm1_alldelete->trigger();
    w.pm1_allclose->trigger();
    ASSERT_EQ(messages.boxes.size(), 4u);
    EXPECT_EQ(messages.boxes[0].text, "削除しますか？");
    EXPECT_EQ(messages.boxes[2].text, "すべて削除しますか？");
    // Each question was answered with No once and Yes once, so each deletion arrives a single
    // time, and the first names the file of this window.
    EXPECT_EQ(host.calls, QStringList({"delete " + path, "delete all", "close all"}));
    // The host closes the window; it stays until then.
    EXPECT_TRUE(w.isVisible());

    w.UseSlideShowMenu();
    EXPECT_EQ(w.PopupMenu(), w.pm2);
    // A slide window swaps its menu and stays above the others.
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    w.pm2_stopslide->trigger();
    // Lets the stop message arrive in case it was posted rather than sent.
    QApplication::processEvents();
    EXPECT_EQ(host.messages, std::vector<unsigned>{WM_STOPSLIDESHOW});

    w.pm1_close->trigger();
    // The closed window is deleted later through an event that a plain processEvents call here
    // would leave in the queue, so it is delivered explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(ImageWindow, AFileThatIsNoPictureRaisesAndKeepsTheWindowEmpty) {
    const QString text = folder.Write("notes.txt", "hello");
    // A local window, although it has an owner: it is destroyed first and takes itself off the
    // owner, so it is not deleted twice.
    Tshowimgf_f1 w(&owner);
    EXPECT_THROW(w.LoadImage(text), Exception);
    // A failed load must not leave a size behind, since zoom and caption are worked out from it.
    EXPECT_EQ(w.NaturalWidth, 0);
}

}  // namespace
