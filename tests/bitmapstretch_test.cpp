/*
 * Checks printer metrics, fitted printing, stretch modes and small geometry helpers by exact
 * numbers and pixels. A stand-alone printer class paints onto an image and installs itself as the
 * current printer, so print calls find it without being handed it. Printing needs BeginDoc first,
 * which blanks the page and starts the painter; after EndDoc the canvas raises an error. The
 * stretch tests shrink two pixels to one, so a single result pixel reveals which mode was used.
 */
#include "baselib/BitmapStretch.h"
#include "platform/pictures/Bitmap.h"
#include "platform/pictures/Canvas.h"
#include "platform/text/Errors.h"
#include "platform/printing/Printer.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

// A 600 dpi printer whose page is an image, installed as the current printer while it lives.
class ImagePrinter : public Printer {
public:
    // The image is wider than the 4800 printable dots, so the pixels right of a shifted print can
    // be checked. It is shorter than the 6800-dot page; the tested print needs only 2400 rows.
    ImagePrinter() : page(5100, 2500, QImage::Format_RGB888) { SetPrinter(this); }
    // Clears the current printer, so only one instance may be alive at a time.
    ~ImagePrinter() override { SetPrinter(nullptr); }
    int DpiX() const override { return 600; }
    int DpiY() const override { return 600; }
    QSize PhysicalPageSize() const override { return {4960, 7016}; }
    int PageWidth() const override { return 4800; }
    int PageHeight() const override { return 6800; }
    QPoint PrintingOffset() const override { return {80, 108}; }
    void BeginDoc() override {
        // Wipes earlier output, so a second document cannot pass on the pixels of the first.
        page.fill(Qt::white);
        painter.begin(&page);
    }
    void NewPage() override {}
    void EndDoc() override { painter.end(); }
    void Abort() override { painter.end(); }
    bool Printing() const override { return painter.isActive(); }
    QString Title() const override { return {}; }
    void SetTitle(const QString&) override {}
    int Copies() const override { return 1; }
    void SetCopies(int) override {}
    QPainter& Canvas() override {
        if (!painter.isActive()) throw EPrinter(QStringLiteral("not printing"));
        return painter;
    }

    // Declared before the painter and so destroyed after it; a QPainter must not outlive the
    // device it paints on.
    QImage page;
    QPainter painter;
};

TEST(BitmapStretchTest, PrinterMetricsFollowFromTheCapabilities) {
    ImagePrinter printer;
    PrinterMetrics m;
    GetPrinterMetrics(m);
    EXPECT_DOUBLE_EQ(double(m.DotsPerMmX), 600 / 25.4);
    EXPECT_DOUBLE_EQ(double(m.PageWidthInch), 4960 / 600.0);
    EXPECT_DOUBLE_EQ(double(m.PrintHeightMm), 6800 / (600 / 25.4));
    EXPECT_DOUBLE_EQ(double(m.OffsetYInch), 108 / 600.0);
    // What remains of the sheet after the offset and printable area: 4960 - 80 - 4800 = 80 to the
    // right, 7016 - 108 - 6800 = 108 below.
    EXPECT_DOUBLE_EQ(double(m.MarginRightDots), 80);
    EXPECT_DOUBLE_EQ(double(m.MarginBottomDots), 108);
    EXPECT_NEAR(double(m.MarginRightMm), 80 / (600 / 25.4), 1e-9);
    // 10 mm at 600 / 25.4 dots per mm.
    EXPECT_NEAR(double(MmToPrinterX(m, 10)), 236.2204724, 1e-6);
    EXPECT_NEAR(double(MmToPrinterY(m, 25.4L)), 600, 1e-9);
}

// Drops the alpha byte so that colours compare as plain RGB values.
QRgb At(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

TEST(BitmapStretchTest, FittedPrintCoversTheTruncatedRectangle) {
    Bitmap picture(1000, 500);
    // One uniform colour keeps the edges exact whichever stretch mode is used.
    picture.Canvas().SetBrushColor(Qt::red);
    picture.Canvas().FillRect({0, 0, 1000, 500});
    ImagePrinter printer;
    const QImage& page = printer.page;
    for (int useStretchBlt : {0, 1}) {
        printer.BeginDoc();
        if (useStretchBlt) PrintBitmapFittedMode(picture, 4, useStretchBlt, 10, 0);
        else PrintBitmapFitted(picture, useStretchBlt, 10, 0);
        printer.EndDoc();
        // scale 4.8, offX 236.22...: the destination is (236, 0, 5036, 2400).
        EXPECT_EQ(At(page, 235, 10), 0xFFFFFFu);
        EXPECT_EQ(At(page, 236, 0), 0xFF0000u);
        // The right and bottom bounds are exclusive, so (5035, 2399) is the last painted pixel.
        EXPECT_EQ(At(page, 5035, 2399), 0xFF0000u);
        EXPECT_EQ(At(page, 5036, 10), 0xFFFFFFu);
        EXPECT_EQ(At(page, 300, 2400), 0xFFFFFFu);
    }
}

TEST(BitmapStretchTest, FittedPrintFailsOnAnEmptyBitmapOrWithoutADocument) {
    ImagePrinter printer;
    printer.BeginDoc();
    // A bitmap of zero size leaves nothing to divide by when the scale is worked out; the page
    // stays white.
    EXPECT_THROW(PrintBitmapFitted(Bitmap(), 1, 0, 0), EZeroDivide);
    printer.EndDoc();
    EXPECT_EQ(printer.page.pixel(0, 0), qRgb(255, 255, 255));
    // The document has ended, so asking for the printer canvas raises EPrinter.
    EXPECT_THROW(PrintBitmapFittedMode(Bitmap(2, 2), 3, 0, 0, 0), EPrinter);
}

TEST(BitmapStretchTest, ModesAreSetForTheCallAndRestored) {
    QImage img(2, 1, QImage::Format_RGB888);
    img.setPixel(0, 0, qRgb(0, 0, 0));
    img.setPixel(1, 0, qRgb(255, 255, 255));
    const Bitmap src(img, 24, PixelFormat::pf24bit);
    Bitmap dest(1, 1);
    // Differs from the modes used below, so the final check can tell whether each call put it
    // back.
    dest.Canvas().SetStretchMode(StretchMode::HALFTONE);
    StretchBitmapBlt(dest.Canvas(), {0, 0, 1, 1}, src, {0, 0, 2, 1});  // nearest: the second pixel
    EXPECT_EQ(dest.Image().pixel(0, 0), qRgb(255, 255, 255));
    StretchBitmapDIBMode(dest.Canvas(), {0, 0, 1, 1}, src, {0, 0, 2, 1}, 1);
    // Mode 1 keeps the black pixel of the pair, while mode 2 below keeps the white one.
    EXPECT_EQ(dest.Image().pixel(0, 0), qRgb(0, 0, 0));
    StretchBitmapBltMode(dest.Canvas(), {0, 0, 1, 1}, src, {0, 0, 2, 1}, 2);
    EXPECT_EQ(dest.Image().pixel(0, 0), qRgb(255, 255, 255));
    StretchBitmapDIBMode(dest.Canvas(), {0, 0, 1, 1}, src, {0, 0, 2, 1}, 99);  // unknown: the canvas's mode
    // The canvas mode averages the pair: (0 + 255) / 2 = 127.5, rounded to 128.
    EXPECT_EQ(dest.Image().pixel(0, 0), qRgb(128, 128, 128));
    StretchBitmapDIB(dest.Canvas(), {0, 0, 1, 1}, src, {0, 0, 2, 1});
    EXPECT_EQ(dest.Image().pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(dest.Canvas().StretchMode(), StretchMode::HALFTONE);
}

TEST(BitmapStretchTest, SmallHelpers) {
    EXPECT_EQ(NormalizedRect(10, 40, 3, 2), (Rect{3, 2, 10, 40}));
    EXPECT_TRUE(NormalizedRect(5, 5, 5, 5).IsEmpty());
    int32_t x = -1, y = -1;
    // (800 - 500) / 2 = 150; the height difference 600 - 700 is negative and becomes 0.
    CentreOffsets(800, 600, 500, 700, x, y);
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 0);
    // Odd differences round down: 301 / 2 gives 150 and 1 / 2 gives 0.
    CentreOffsets(801, 600, 500, 599, x, y);
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 0);

    int32_t planes = 0, bits = 0;
    // The depth agrees with planes times bits per pixel, here 1 * 24.
    EXPECT_EQ(GetBitmapColorDepth(Bitmap(4, 4), planes, bits), 24);
    EXPECT_EQ(planes, 1);
    EXPECT_EQ(bits, 24);
    QImage pal(2, 2, QImage::Format_Indexed8);
    pal.setColorCount(256);
    EXPECT_EQ(GetBitmapColorDepth(Bitmap(pal, 8, PixelFormat::pf8bit), planes, bits), 8);
}

}  // namespace
