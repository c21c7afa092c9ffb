// The print preview: page and drawing sizes at each zoom, the place of the printable area, page
// turning by the owner's buttons, centring, and the application's hint handler put back.
#include "printing/PrtPrev1.h"

#include "platform/pictures/Canvas.h"
#include "platform/ui/Application.h"
#include "support/RecordingPrinter.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The printer of the tests: 300 dpi, a sheet of 2550 x 3300 dots, printable 2400 x 3150 from (75, 75).
class PreviewTest : public ::testing::Test {
protected:
    // The printer is installed before any page is shown, because the preview takes its paper and
    // resolution from it. The handler stands in for the owner: it notes the arguments of the call,
    // paints, and sets the page buttons for a document of three pages.
    void SetUp() override {
        SetPrinter(&printer);
        ppi = std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInch());
        preview.OnDrawCanvas = [this](Tprtprev1_f1* sender, long double dpmx, long double, long double raito,
                                      Canvas& canvas, const Rect& rect, int32_t page, int32_t val1) {
            calls.push_back({sender, double(dpmx), double(raito), rect, page, val1});
            // The fill is far larger than the page, so the black area in the picture ends just
            // where the preview itself limits the drawing. That edge is what Drawn() measures.
            canvas.SetBrushColor(Qt::black);
            canvas.FillRect(Rect{0, 0, 100000, 100000});
            // On page 1 this leaves only "next" enabled, on page 2 both buttons, on page 3 only
            // "previous".
            sender->spb_prev_next->setEnabled(page < 3);
            sender->spb_prev_prev->setEnabled(page > 1);
        };
    }
    // Runs before the members are destroyed, so the global printer pointer doesn't outlive the
    // printer member.
    void TearDown() override { SetPrinter(nullptr); }

    QImage Page() const { return preview.PageImage->pixmap().toImage().convertToFormat(QImage::Format_RGB32); }
    // The black area of the page image.
    QRect Drawn() const {
        const QImage page = Page();
        // Starts as a null rectangle, which a union ignores. The result is the box around the
        // black pixels, so a hole inside it would go unnoticed.
        QRect r;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.pixel(x, y) == qRgb(0, 0, 0)) r |= QRect(x, y, 1, 1);
        return r;
    }
    // Printer dots at 300 dpi to screen pixels, rounded once at the end: with 96 dpi and zoom
    // 0.25, 2550 dots give 2550 * 96 / 300 * 0.25 = 204.
    int32_t Px(long double dots, long double zoom) const { return int32_t(std::nearbyint(dots * ppi / 300 * zoom)); }

    struct Call {
        Tprtprev1_f1* sender;
        double dpm, raito;
        Rect rect;
        int32_t page, val1;
    };
    RecordingPrinter printer;
    Tprtprev1_f1 preview;
    std::vector<Call> calls;
    long double ppi = 96;
};

TEST_F(PreviewTest, EachZoomGivesThePaperAndThePrintableAreaAtThatSize) {
    // The printable area in whole millimetres: 203 x 267.
    const int32_t w0 = int32_t(std::nearbyint(203 * ppi / 25.4L)), h0 = int32_t(std::nearbyint(267 * ppi / 25.4L));
    // The first eight items step by a quarter, from 0.25 for item 0 to 2.0 for item 7.
    for (int item = 0; item < 8; ++item) {
        const long double zoom = 0.25L * (item + 1);
        preview.cb_size->setCurrentIndex(item);
        // Called by hand, since a combo box reports no change when the index set is already the
        // current one.
        preview.cb_sizeChange();
        SCOPED_TRACE(item);
        EXPECT_EQ(double(preview.Zoom), double(zoom));
        EXPECT_EQ(preview.PageImage->size(), QSize(Px(2550, zoom), Px(3300, zoom)));
        // The size is rounded to whole pixels before the zoom is applied, unlike the paper size.
        // At 96 dpi w0 is 767, so zoom 2 gives 1534 pixels, where 2400 dots converted directly
        // would give 1536.
        const QRect drawn(Px(75, zoom), Px(75, zoom), int(std::nearbyint(w0 * zoom)), int(std::nearbyint(h0 * zoom)));
        EXPECT_EQ(Drawn(), drawn);
        ASSERT_FALSE(calls.empty());
        // The handler gets the rectangle at 100 % whatever the zoom; the zoom reaches it through
        // raito and through the pixels per millimetre in dpmx.
        EXPECT_EQ(calls.back().rect, (Rect{0, 0, w0, h0}));
        EXPECT_DOUBLE_EQ(calls.back().raito, double(zoom));
        EXPECT_DOUBLE_EQ(calls.back().dpm, double(ppi / 25.4L * zoom));
        EXPECT_EQ(calls.back().page, 1);
        EXPECT_EQ(calls.back().val1, 0);
        EXPECT_EQ(calls.back().sender, &preview);
    }
}

TEST_F(PreviewTest, ScreenItemsFitThePaperToTheScreen) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // A paper as high as 1.25 screens and as wide as 2 screens at 100 %.
    printer.physicalSize = QSize(int(screen.width() * 2 * 300 / ppi), int(screen.height() * 1.25 * 300 / ppi));
    // The fitting zoom is the screen size divided by the paper size at 100 %: 1 / 1.25 = 0.8 for
    // the height and 1 / 2 = 0.5 for the width. The tolerance covers the paper being cut to whole
    // dots.
    EXPECT_NEAR(double(preview.ItemZoom(Tprtprev1_f1::FitHeightItem)), 0.8, 1e-3);
    EXPECT_NEAR(double(preview.ItemZoom(Tprtprev1_f1::FitWidthItem)), 0.5, 1e-3);
    preview.cb_size->setCurrentIndex(Tprtprev1_f1::FitHeightItem);
    preview.cb_sizeChange();
    EXPECT_NEAR(preview.PageImage->height(), screen.height(), 1);
    // A printer that reports no paper leaves the paper size.
    printer.physicalSize = QSize(0, 0);
    EXPECT_EQ(double(preview.ItemZoom(Tprtprev1_f1::FitHeightItem)), 1.0);
    EXPECT_EQ(double(preview.ItemZoom(Tprtprev1_f1::FitWidthItem)), 1.0);
    // -1 is the index of a combo box with nothing selected.
    EXPECT_EQ(double(preview.ItemZoom(-1)), 1.0);
}

TEST_F(PreviewTest, PagesTurnWithinTheOwnersBoundsAndKeepTheZoom) {
    preview.ShowFirstPage(0.5L);
    EXPECT_FALSE(preview.spb_prev_prev->isEnabled());
    // Four clicks turn two pages: once the handler has disabled the button on page 3, Qt ignores
    // further clicks on it.
    for (int i = 0; i < 4; ++i) preview.spb_prev_next->click();
    EXPECT_EQ(preview.PageNo, 3);
    EXPECT_FALSE(preview.spb_prev_next->isEnabled());
    EXPECT_EQ(double(preview.Zoom), 0.5);
    for (int i = 0; i < 4; ++i) preview.spb_prev_prev->click();
    EXPECT_EQ(preview.PageNo, 1);
    std::vector<int32_t> pages;
    for (const Call& c : calls) pages.push_back(c.page);
    // One call for the first page and one for each real turn, so the ignored clicks draw nothing.
    EXPECT_EQ(pages, (std::vector<int32_t>{1, 2, 3, 2, 1}));
}

TEST_F(PreviewTest, SmallPagesAreCentredAndLargeOnesSitAtTheTopLeft) {
    preview.resize(4000, 4000);
    // Qt holds back the resize event of a hidden widget, so the window must be shown before
    // positions mean anything.
    preview.show();
    preview.ShowFirstPage(0.25L);
    const QSize view = preview.scb1->viewport()->size();
    EXPECT_EQ(preview.PageImage->pos(), QPoint((view.width() - preview.PageImage->width()) / 2,
                                               (view.height() - preview.PageImage->height()) / 2));
    // The resize alone has to move the page. In a view 150 wide, a page of 204 pixels would be
    // centred at -27, cutting off its left edge, so the position stops at 0.
    preview.resize(150, 150);
    EXPECT_EQ(preview.PageImage->pos(), QPoint(0, 0));
    preview.ShowPage(1, 2.0L);
    EXPECT_EQ(preview.PageImage->pos(), QPoint(0, 0));
    preview.close();
}

TEST_F(PreviewTest, NoPrinterRaisesAndAFailedDrawingKeepsThePreviousPage) {
    preview.ShowFirstPage(1.0L);
    const QLabel* shown = preview.PageImage;
    preview.OnDrawCanvas = [](Tprtprev1_f1*, long double, long double, long double, Canvas&, const Rect&, int32_t, int32_t) {
        throw Exception("drawing failed");
    };
    EXPECT_THROW(preview.ShowPage(2, 1.0L), Exception);
    // The same label object is still in place, so the new page takes over only after its drawing
    // has succeeded.
    EXPECT_EQ(preview.PageImage, shown);
    printer.dpiX = 0;
    // The handler that throws a plain Exception is still set, so getting EPrinter shows that the
    // resolution is checked before the handler runs.
    EXPECT_THROW(preview.ShowPage(1, 1.0L), EPrinter);
}

TEST(PreviewHints, TheApplicationsHintHandlerIsBackAfterClosing) {
    TApplication* app = TApplication::Instance();
    ASSERT_NE(app, nullptr);
    int hints = 0;
    app->OnHint = [&](QObject*) { ++hints; };
    {
        // The inner block bounds the life of the preview: while it exists the hint goes to another
        // handler and the count stays 0, and its destruction puts the counting one back.
        Tprtprev1_f1 preview;
        app->OnHint(nullptr);
        EXPECT_EQ(hints, 0);
    }
    app->OnHint(nullptr);
    EXPECT_EQ(hints, 1);
    // The handler refers to the local counter and the application outlives this test, so it's
    // removed before returning.
    app->OnHint = nullptr;
}

}  // namespace
