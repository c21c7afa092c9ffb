/*
 * Draws tiny pictures onto canvases and checks single pixels, so that the expected values can be
 * worked out by hand. Stretching is tested as rows of gray: GrayRow turns numbers into a bitmap,
 * StretchBlt scales it, and GrayValues turns the result back into numbers. Other tests cover
 * clipping, palette sources, a canvas over a QPainter, icons, and the brush, pen and font
 * settings. Rectangles are given as left, top, right, bottom.
 */
#include "platform/pictures/Bitmap.h"
#include "platform/pictures/Canvas.h"
#include "platform/text/Errors.h"
#include "platform/pictures/Icon.h"
#include "platform/files/Streams.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <vector>

namespace {

// values must not be empty, because a QImage of width 0 is null. The three channels are equal, so
// GrayValues can read red alone.
Bitmap GrayRow(const std::vector<int>& values) {
    QImage img(int(values.size()), 1, QImage::Format_RGB888);
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, 0, qRgb(values[x], values[x], values[x]));
    return Bitmap(img, 24, PixelFormat::pf24bit);
}

std::vector<int> GrayValues(const Bitmap& b) {
    std::vector<int> v;
    for (int x = 0; x < b.Width(); ++x) v.push_back(qRed(b.Image().pixel(x, 0)));
    return v;
}

struct StretchCase {
    const char* name;
    std::vector<int> source;
    int destWidth;
    StretchMode mode;
    std::vector<int> expected;
};

void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.name; }

class StretchModes : public ::testing::TestWithParam<StretchCase> {};

TEST_P(StretchModes, CombineTheCoveredPixels) {
    const StretchCase& c = GetParam();
    const Bitmap src = GrayRow(c.source);
    Bitmap dest(c.destWidth, 1);
    // Sets the mode on the canvas, so these cases test the stored setting; the tests below pass
    // the mode with the call.
    dest.Canvas().SetStretchMode(c.mode);
    dest.Canvas().StretchBlt({0, 0, c.destWidth, 1}, src, {0, 0, src.Width(), 1});
    EXPECT_EQ(GrayValues(dest), c.expected) << c.name;
}

// Nearest takes the pixel under the target's centre: shrinking 4 to 2 puts the centres at 1 and 3,
// giving 20 and 40. For smoothGrow they fall at -0.25, 0.25, 0.75 and 1.25 between the source
// centres; the ends hold the edge value and the middle gives 50 and 150. In darkestUneven a target
// pixel covers 2.5 source pixels, and the shared middle value 50 decides neither minimum.
INSTANTIATE_TEST_SUITE_P(
    Rows, StretchModes,
    ::testing::Values(StretchCase{"nearestShrink", {10, 20, 30, 40}, 2, StretchMode::COLORONCOLOR, {20, 40}},
                      StretchCase{"nearestGrow", {0, 200}, 4, StretchMode::COLORONCOLOR, {0, 0, 200, 200}},
                      StretchCase{"darkest", {10, 20, 30, 40}, 2, StretchMode::BLACKONWHITE, {10, 30}},
                      StretchCase{"brightest", {10, 20, 30, 40}, 2, StretchMode::WHITEONBLACK, {20, 40}},
                      StretchCase{"darkestUneven", {90, 10, 50, 70, 20}, 2, StretchMode::BLACKONWHITE, {10, 20}},
                      StretchCase{"averageShrink", {10, 20, 30, 40}, 2, StretchMode::HALFTONE, {15, 35}},
                      StretchCase{"smoothGrow", {0, 200}, 4, StretchMode::HALFTONE, {0, 50, 150, 200}},
                      StretchCase{"sameSize", {1, 2, 3}, 3, StretchMode::HALFTONE, {1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CanvasTest, DarkestAndBrightestWorkChannelByChannel) {
    QImage img(2, 1, QImage::Format_RGB888);
    img.setPixel(0, 0, qRgb(255, 0, 100));
    img.setPixel(1, 0, qRgb(0, 50, 255));
    const Bitmap src(img, 24, PixelFormat::pf24bit);
    Bitmap dest(1, 1);
    dest.Canvas().StretchBlt({0, 0, 1, 1}, src, {0, 0, 2, 1}, StretchMode::BLACKONWHITE);
    // A colour that neither source pixel has: the minimum is taken per channel, so choosing the
    // darker pixel as a whole would fail.
    EXPECT_EQ(dest.Image().pixel(0, 0), qRgb(0, 0, 100));
    dest.Canvas().StretchBlt({0, 0, 1, 1}, src, {0, 0, 2, 1}, StretchMode::WHITEONBLACK);
    EXPECT_EQ(dest.Image().pixel(0, 0), qRgb(255, 50, 255));
}

TEST(CanvasTest, StretchDrawsOnlyInsideTheTargetAndTheRectangle) {
    const Bitmap src = GrayRow({0, 0});
    Bitmap dest(4, 4);
    // Reaches far beyond the 4 by 4 target; (3, 3) must be drawn and (1, 1), left of and above the
    // rectangle, must stay white.
    dest.Canvas().StretchBlt({2, 2, 10, 10}, src, {0, 0, 2, 1}, StretchMode::COLORONCOLOR);
    EXPECT_EQ(dest.Image().pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(dest.Image().pixel(3, 3), qRgb(0, 0, 0));
    dest.Canvas().StretchBlt({-50, -50, -10, -10}, src, {0, 0, 2, 1}, StretchMode::HALFTONE);
    dest.Canvas().StretchBlt({0, 0, 4, 4}, src, {0, 0, 0, 0}, StretchMode::HALFTONE);  // empty source
    dest.Canvas().StretchBlt({0, 0, 4, 4}, src, {5, 5, 9, 9}, StretchMode::COLORONCOLOR);  // beyond the source
    // The first stretch began at (2, 2), so this black comes from a later call. The last one asks
    // for a source area wholly outside the two-pixel row, and black is the one colour that row
    // has.
    EXPECT_EQ(dest.Image().pixel(0, 0), qRgb(0, 0, 0));
}

TEST(CanvasTest, PaletteSourceAndSelfStretch) {
    QImage pal(2, 1, QImage::Format_Indexed8);
    pal.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
    // The first pixel is index 1, blue, and the second index 0, red, so pixel order and table
    // order differ and a mix-up of the two shows.
    pal.setPixel(0, 0, 1);
    pal.setPixel(1, 0, 0);
    Bitmap src(pal, 8, PixelFormat::pf8bit);
    Bitmap dest(4, 1);
    dest.Canvas().StretchBlt({0, 0, 4, 1}, src, {0, 0, 2, 1}, StretchMode::COLORONCOLOR);
    EXPECT_EQ(dest.Image().pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(dest.Image().pixel(3, 0), qRgb(255, 0, 0));
    // Source and target are the same bitmap: its right half, red after the first stretch, is
    // spread over the full width.
    dest.Canvas().StretchBlt({0, 0, 4, 1}, dest, {2, 0, 4, 1}, StretchMode::COLORONCOLOR);
    EXPECT_EQ(dest.Image().pixel(0, 0), qRgb(255, 0, 0));
}

TEST(CanvasTest, PainterCanvasGivesTheSamePixelsAsABitmapCanvas) {
    Bitmap src(16, 16);
    src.Canvas().SetBrushColor(Qt::blue);
    src.Canvas().FillRect({0, 0, 8, 16});
    Bitmap viaBitmap(30, 20);
    viaBitmap.Canvas().StretchBlt({3, 2, 27, 18}, src, {0, 0, 16, 16}, StretchMode::HALFTONE);

    QImage page(30, 20, QImage::Format_RGB888);
    page.fill(Qt::white);
    {
        // The canvas is destroyed before the painter it draws with, and the painter ends before
        // page is compared.
        QPainter painter(&page);
        Canvas canvas(painter);
        canvas.StretchBlt({3, 2, 27, 18}, src, {0, 0, 16, 16}, StretchMode::HALFTONE);
        // The page is 20 high and this starts at 25, so it must leave no trace or the comparison
        // below fails.
        canvas.StretchBlt({25, 25, 40, 40}, src, {0, 0, 16, 16}, StretchMode::HALFTONE);  // off the page
    }
    EXPECT_EQ(page, viaBitmap.Image());
}

TEST(CanvasTest, GraphicsDrawTheWayTheirClassDraws) {
    Bitmap src(2, 2);
    src.Canvas().SetBrushColor(Qt::black);
    src.Canvas().FillRect({0, 0, 1, 2});
    Bitmap dest(8, 8);
    dest.Canvas().StretchDraw({0, 0, 8, 4}, src);  // stretched without smoothing
    // Two columns become eight, so the border lies between 3 and 4. Smoothing would leave grays on
    // both sides of it.
    EXPECT_EQ(dest.Image().pixel(3, 3), qRgb(0, 0, 0));
    EXPECT_EQ(dest.Image().pixel(4, 3), qRgb(255, 255, 255));
    EXPECT_EQ(dest.Canvas().StretchMode(), StretchMode::BLACKONWHITE);  // the canvas's own mode is untouched
}

QByteArray IconFile(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "ico");
    // EXPECT is needed here because ASSERT returns without a value and cannot be used in a
    // function that returns one. If writing fails, the caller gets whatever bytes were produced.
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

TEST(IconTest, LoadsAndDrawsAtItsOwnSizeOverWhatIsThere) {
    QImage art(32, 32, QImage::Format_ARGB32);
    art.fill(Qt::transparent);
    // The upper half is opaque red and the lower half stays transparent.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) art.setPixel(x, y, qRgba(255, 0, 0, 255));
    const QByteArray bytes = IconFile(art);
    MemoryStream m(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    Icon icon;
    icon.LoadFromStream(m);
    ASSERT_EQ(icon.Width(), 32);
    ASSERT_EQ(icon.Height(), 32);

    Bitmap dest(64, 64);
    dest.Canvas().SetBrushColor(Qt::green);
    dest.Canvas().FillRect({0, 0, 64, 64});
    dest.Canvas().StretchDraw({0, 0, 64, 64}, icon);  // icons are never stretched
    // In turn: an opaque part of the icon, a transparent part that lets the green through, and a
    // spot to the right of the 32 pixels that stretching would have covered.
    EXPECT_EQ(dest.Image().pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(dest.Image().pixel(10, 20), qRgb(0, 255, 0));
    EXPECT_EQ(dest.Image().pixel(40, 10), qRgb(0, 255, 0));

    const Bitmap asBitmap = icon.ToBitmap();
    EXPECT_EQ(asBitmap.BitsPerPixel(), 24);
    // The 24-bit copy has no transparency, so transparent pixels come out white.
    EXPECT_EQ(asBitmap.Image().pixel(1, 20), qRgb(255, 255, 255));

    // The first six bytes are a valid icon header announcing one image, but its 16-byte directory
    // entry breaks off after three bytes.
    MemoryStream junk(std::vector<uint8_t>{0, 0, 1, 0, 1, 0, 1, 2, 3});
    EXPECT_THROW(icon.LoadFromStream(junk), EInvalidGraphic);
}

TEST(CanvasTest, TextAndRectangleUseTheCanvasSettings) {
    Bitmap b(60, 30);
    Canvas& c = b.Canvas();
    c.SetBrushColor(Qt::yellow);
    c.SetFontColor(Qt::black);
    c.TextOut(2, 2, QStringLiteral("Ab"));
    EXPECT_GT(c.TextWidth(QStringLiteral("Ab")), 0);
    EXPECT_EQ(b.Image().pixel(3, 3), qRgb(255, 255, 0));  // a solid brush fills the text's background
    // From here on shapes are outlined and not filled; the white pixel at (45, 15) would otherwise
    // be yellow.
    c.SetBrushStyle(BrushStyle::bsClear);
    c.SetPenColor(Qt::red);
    c.Rectangle({40, 10, 50, 20});
    EXPECT_EQ(b.Image().pixel(40, 10), qRgb(255, 0, 0));
    // Right and bottom are exclusive: the outline's last pixel is (49, 19), and (50, 20) stays
    // white.
    EXPECT_EQ(b.Image().pixel(49, 19), qRgb(255, 0, 0));
    EXPECT_EQ(b.Image().pixel(50, 20), qRgb(255, 255, 255));
    EXPECT_EQ(b.Image().pixel(45, 15), qRgb(255, 255, 255));
}

}  // namespace
