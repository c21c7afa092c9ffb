/*
 * Builds small BMP files byte by byte and checks what ReadBmpFile and Bitmap make of them.
 * IndexAt, PaletteColour and DirectColour define one 6 by 3 picture by formula; EncodeRows and
 * MakeBmp store it, and the depth tests work the same formulas out again as the expected pixels,
 * so a change to the picture reaches both sides. The error tests damage a good file at fixed byte
 * offsets, which ties them to the header order MakeBmp writes. Further tests save a Bitmap to a
 * MemoryStream and read it back, and the last one covers resizing and painting.
 */
#include "platform/pictures/Bitmap.h"
#include "platform/pictures/BmpFile.h"
#include "platform/pictures/Canvas.h"
#include "platform/text/Errors.h"
#include "platform/files/Streams.h"

#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <vector>

namespace {

constexpr int W = 6;  // odd row lengths in bytes at every depth, so row padding matters
constexpr int H = 3;

// Low byte first. Bits above the low 16 are dropped, which lets Put32 pass v unmasked for its
// lower half.
void Put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void Put32(std::vector<uint8_t>& b, uint32_t v) { Put16(b, v), Put16(b, v >> 16); }

// Row 0 gives 0 1 3 4 6 7, and the highest index, 11 at (5, 2), still fits 16 colours. With 2
// colours the remainder turns row 0 into 0 1 1 0 0 1.
int IndexAt(int x, int y, int colours) { return (x + 2 * y + (x / 2)) % colours; }
// qRgb keeps the low 8 bits of a channel, so red and green may leave the range 0 to 255 for large
// i: entry 20 has a red of 320, stored as 64.
QRgb PaletteColour(int i) { return qRgb(i * 16, 255 - i * 16, (i * 37) % 256); }
QRgb DirectColour(int x, int y) { return qRgb(x * 40, y * 100, 255 - x * 30); }

// The rows of a BMP file, bottom-up, as the fixture's depth and compression store them.
std::vector<uint8_t> EncodeRows(int bits, uint32_t compression, bool topDown) {
    std::vector<uint8_t> d;
    const int colours = bits <= 8 ? (1 << bits) : 0;
    for (int r = 0; r < H; ++r) {
        // r counts rows as stored and y counts them in the picture: in a bottom-up file stored row
        // 0 is y = 2.
        const int y = topDown ? r : H - 1 - r;
        std::vector<int> idx;
        for (int x = 0; x < W; ++x) idx.push_back(colours ? IndexAt(x, y, colours) : 0);
        if (compression == 1 || compression == 2) {
            const bool four = compression == 2;
            // Stored row 1 is literal while rows 0 and 2 are runs, so one fixture covers both
            // forms. The count after the 0 must be at least 3, because 0, 1 and 2 are escape codes
            // in that place; W is 6.
            if (r % 2 == 1) {  // literal run
                d.push_back(0), d.push_back(W);
                size_t start = d.size();
                if (four) {
                    for (int x = 0; x < W; x += 2) d.push_back(uint8_t(idx[x] << 4 | idx[x + 1]));
                } else {
                    for (int v : idx) d.push_back(uint8_t(v));
                }
                // Literal data must fill an even number of bytes: six 4-bit pixels take 3 bytes
                // and get a fourth, six 8-bit pixels need none.
                if ((d.size() - start) % 2) d.push_back(0);
            } else {  // encoded runs of equal pixels
                for (int x = 0; x < W;) {
                    int n = 1;
                    while (x + n < W && idx[x + n] == idx[x]) ++n;
                    // A 4-bit run takes its pixels in turn from the two halves of the byte, so a
                    // run of one colour needs the index in both: three pixels of index 5 are 03
                    // 55.
                    d.push_back(uint8_t(n)), d.push_back(uint8_t(four ? idx[x] << 4 | idx[x] : idx[x]));
                    x += n;
                }
            }
            // 0 0 ends a line and 0 1 ends the bitmap; the last stored row gets the second in
            // place of the first.
            d.push_back(0), d.push_back(r == H - 1 ? 1 : 0);
            continue;
        }
        std::vector<uint8_t> row;
        uint32_t acc = 0;
        int accBits = 0;
        for (int x = 0; x < W; ++x) {
            const QRgb c = DirectColour(x, y);
            switch (bits) {
            case 1: case 4: case 8:
                // The leftmost pixel ends up in the highest bits. Since 1, 4 and 8 divide 8,
                // accBits reaches 8 exactly and no pixel is split between two bytes.
                acc = acc << bits | uint32_t(idx[x]);
                accBits += bits;
                if (accBits == 8) row.push_back(uint8_t(acc)), acc = 0, accBits = 0;
                break;
            case 16: {
                // With masks the pixel is 5-6-5, without them 5-5-5 with the top bit clear. The
                // first form has to agree with the 16-bit masks that MakeBmp writes.
                const uint32_t v = compression == 3 ? (qRed(c) >> 3) << 11 | (qGreen(c) >> 2) << 5 | qBlue(c) >> 3
                                                    : (qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | qBlue(c) >> 3;
                Put16(row, v);
                break;
            }
            case 24: row.push_back(uint8_t(qBlue(c))), row.push_back(uint8_t(qGreen(c))), row.push_back(uint8_t(qRed(c))); break;
            // Clearing alpha makes the fourth byte 0; the low-byte-first order then stores blue,
            // green, red, 0.
            case 32: Put32(row, c & 0xFFFFFF); break;
            }
        }
        // Depth 1 leaves six bits over, which move up by 2 so that the first pixel sits in the top
        // bit. At the other depths accBits is 0 here.
        if (accBits > 0) row.push_back(uint8_t(acc << (8 - accBits)));
        while (row.size() % 4) row.push_back(0);
        d.insert(d.end(), row.begin(), row.end());
    }
    return d;
}

QByteArray MakeBmp(int bits, uint32_t compression, bool topDown = false) {
    const std::vector<uint8_t> rows = EncodeRows(bits, compression, topDown);
    const int colours = bits <= 8 ? (1 << bits) : 0;
    const int masks = compression == 3 ? 12 : 0;
    // Pixel data follows the two headers, the masks and the palette: it starts at 54 + 4 * 256 =
    // 1078 at depth 8 and at 54 + 12 = 66 for 16 bits with masks.
    const uint32_t off = 14 + 40 + masks + 4 * colours;
    std::vector<uint8_t> b;
    b.push_back('B'), b.push_back('M');
    // The order of these writes fixes the offsets that other tests patch: pixel offset at 10,
    // width at 18, height at 22, depth at 28 and compression at 30.
    Put32(b, off + uint32_t(rows.size())), Put32(b, 0), Put32(b, off);
    // A negative height marks a top-down file; the cast stores -3 in two's complement.
    Put32(b, 40), Put32(b, W), Put32(b, uint32_t(topDown ? -H : H)), Put16(b, 1), Put16(b, uint32_t(bits));
    // The colour count stays 0, which in a BMP stands for the full palette that the depth allows,
    // so the loop below must write all of it.
    Put32(b, compression), Put32(b, uint32_t(rows.size())), Put32(b, 0), Put32(b, 0), Put32(b, 0), Put32(b, 0);
    if (compression == 3) {
        if (bits == 16) Put32(b, 0xF800), Put32(b, 0x07E0), Put32(b, 0x001F);
        else Put32(b, 0xFF0000), Put32(b, 0x00FF00), Put32(b, 0x0000FF);
    }
    for (int i = 0; i < colours; ++i) {
        const QRgb c = PaletteColour(i);
        b.push_back(uint8_t(qBlue(c))), b.push_back(uint8_t(qGreen(c))), b.push_back(uint8_t(qRed(c))), b.push_back(0);
    }
    b.insert(b.end(), rows.begin(), rows.end());
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

Bitmap Read(const QByteArray& bytes) {
    MemoryStream m(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return ReadBmpFile(m);
}

bool Near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

struct BmpCase {
    // Also becomes the end of the gtest case name, so it must be unique in the suite and hold
    // nothing but letters, digits and underscores.
    const char* name;
    int bits;
    uint32_t compression;
    bool topDown;
    PixelFormat format;
    int tolerance;  // 16-bit pixels keep 5 or 6 bits a channel
};

// gtest finds this by argument-dependent lookup when it describes a failing case; without it the
// struct would be printed as raw bytes.
void PrintTo(const BmpCase& c, std::ostream* os) { *os << c.name; }

class BmpDepths : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpDepths, DecodesThePixelsAndKeepsTheDepth) {
    const BmpCase& c = GetParam();
    const QByteArray bytes = MakeBmp(c.bits, c.compression, c.topDown);
    const Bitmap bmp = Read(bytes);
    ASSERT_EQ(bmp.Width(), W);
    ASSERT_EQ(bmp.Height(), H);
    EXPECT_EQ(bmp.BitsPerPixel(), c.bits);
    EXPECT_EQ(bmp.Planes(), 1);
    // Both 16-bit layouts report 16 bits a pixel, so the format is what tells 5-5-5 (pf15bit) from
    // 5-6-5 (pf16bit).
    EXPECT_EQ(bmp.PixelFormat(), c.format);
    EXPECT_EQ(bmp.IsPaletteBased(), c.bits <= 8);
    const QImage qt = QImage::fromData(bytes, "BMP");  // an independent reader of the same fixture
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const QRgb want = c.bits <= 8 ? PaletteColour(IndexAt(x, y, 1 << c.bits)) : DirectColour(x, y);
            EXPECT_TRUE(Near(bmp.Image().pixel(x, y), want, c.tolerance)) << c.name << " at " << x << "," << y;
            // If Qt cannot read a fixture, the comparison with the formula above still stands
            // alone.
            if (!qt.isNull()) {
                EXPECT_TRUE(Near(bmp.Image().pixel(x, y), qt.pixel(x, y), std::max(1, c.tolerance))) << c.name;
            }
        }
}

// The third value is the compression as EncodeRows takes it: 0 plain, 1 RLE at 8 bits, 2 RLE at 4
// bits, 3 colour masks. It must suit the depth in the second value.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, BmpDepths,
    ::testing::Values(BmpCase{"bits1", 1, 0, false, PixelFormat::pf1bit, 0},
                      BmpCase{"bits4", 4, 0, false, PixelFormat::pf4bit, 0},
                      BmpCase{"bits8", 8, 0, false, PixelFormat::pf8bit, 0},
                      BmpCase{"bits8TopDown", 8, 0, true, PixelFormat::pf8bit, 0},
                      BmpCase{"rle4", 4, 2, false, PixelFormat::pf4bit, 0},
                      BmpCase{"rle8", 8, 1, false, PixelFormat::pf8bit, 0},
                      BmpCase{"bits16", 16, 0, false, PixelFormat::pf15bit, 8},
                      BmpCase{"bits16Masks565", 16, 3, false, PixelFormat::pf16bit, 8},
                      BmpCase{"bits24", 24, 0, false, PixelFormat::pf24bit, 0},
                      BmpCase{"bits24TopDown", 24, 0, true, PixelFormat::pf24bit, 0},
                      BmpCase{"bits32", 32, 0, false, PixelFormat::pf32bit, 0},
                      BmpCase{"bits32Masks", 32, 3, false, PixelFormat::pf32bit, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BmpFile, RleDeltaAndEarlyEndLeaveIndexZero) {
    QByteArray bytes = MakeBmp(8, 1);
    // Size of everything before the pixel data at depth 8; the cut below keeps the headers and the
    // palette and replaces the rows.
    const int off = 14 + 40 + 4 * 256;
    // Bottom row: two pixels, then a move of 2 right and 1 up, two pixels, then the end of the bitmap.
    const char rle[] = {2, 5, 0, 2, 2, 1, 2, 7, 0, 1};
    // The size fields in the headers still describe the longer original data, so the reader has to
    // stop at the end mark.
    bytes = bytes.left(off) + QByteArray(rle, sizeof rle);
    const Bitmap bmp = Read(bytes);
    const QImage& img = bmp.Image();
    // The first run covers x 0 and 1 of the bottom row and leaves the position at (2, 2). The move
    // leads to (4, 1), where the second run fills x 4 and 5. Pixels passed over, and the top row
    // that is not reached, must read as index 0.
    EXPECT_EQ(img.pixelIndex(0, 2), 5);
    EXPECT_EQ(img.pixelIndex(1, 2), 5);
    EXPECT_EQ(img.pixelIndex(2, 2), 0);
    EXPECT_EQ(img.pixelIndex(4, 1), 7);
    EXPECT_EQ(img.pixelIndex(5, 1), 7);
    EXPECT_EQ(img.pixelIndex(0, 0), 0);
}

QByteArray WithSize(int32_t width, int32_t height, int bits) {
    QByteArray bytes = MakeBmp(bits, 0);
    // Patches the header alone, so the rows remain those of the 6 by 3 picture. The bytes are
    // copied in machine order, which matches the file on a little-endian machine.
    std::memcpy(bytes.data() + 18, &width, 4);
    std::memcpy(bytes.data() + 22, &height, 4);
    return bytes;
}

TEST(BmpFile, BadHeadersRaiseInvalidGraphic) {
    // Sizes are chosen at arithmetic edges: 20000 x 20000 x 3 is 1.2 billion bytes, just over 1
    // GiB, 100000 x 100000 x 3 does not fit 32 bits, and INT32_MIN has no positive counterpart to
    // serve as a top-down height.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("this is a text file, not a bitmap at all")},
        {"cut in the header", MakeBmp(24, 0).left(30)},
        {"rows missing", MakeBmp(24, 0).chopped(10)},
        {"100000 x 100000", WithSize(100000, 100000, 24)},
        {"20000 x 20000 is over 1 GiB", WithSize(20000, 20000, 24)},
        {"2000 x 2000 without its rows", WithSize(2000, 2000, 24)},
        {"zero width", WithSize(0, 3, 24)},
        {"negative width", WithSize(-6, 3, 24)},
        {"lowest height", WithSize(6, INT32_MIN, 24)},
        {"depth 7", [] { QByteArray b = MakeBmp(8, 0); b[28] = 7; return b; }()},
        {"rle8 at 24 bits", [] { QByteArray b = MakeBmp(24, 0); b[30] = 1; return b; }()},
        {"jpeg compression", [] { QByteArray b = MakeBmp(24, 0); b[30] = 4; return b; }()},
    };
    for (const auto& c : cases) EXPECT_THROW(Read(c.bytes), EInvalidGraphic) << c.name;
}

TEST(BmpFile, BogusPixelOffsetIsNotFollowedPastTheData) {
    QByteArray bytes = MakeBmp(24, 0);
    // Still positive as a signed 32-bit number but 16 short of overflow, so adding the 60 bytes of
    // rows to it would wrap in 32-bit arithmetic.
    const uint32_t huge = 0x7FFFFFF0;
    std::memcpy(bytes.data() + 10, &huge, 4);
    EXPECT_THROW(Read(bytes), EInvalidGraphic);
}

TEST(BmpFile, ThumbnailImageRoundTrip) {
    Bitmap thumb(128, 128);
    thumb.Canvas().SetBrushColor(QColor(10, 20, 30));
    thumb.Canvas().FillRect({5, 7, 40, 90});
    MemoryStream m;
    m.WriteInt32(-1);  // thumbnails follow one another in a data file
    thumb.SaveToStream(m);
    // 54 bytes of headers plus 128 x 128 x 3 = 49152 bytes of pixels; a row of 384 bytes needs no
    // padding.
    EXPECT_EQ(m.Size(), 4 + 49206);
    const auto& b = m.Bytes();
    EXPECT_EQ(b[4], 'B');
    EXPECT_EQ(b[5], 'M');
    EXPECT_EQ(b[4 + 10], 54);   // rows right after the two headers
    EXPECT_EQ(b[4 + 28], 24);   // bits a pixel
    // Bottom-up: the first stored row is the picture's last, all white.
    EXPECT_EQ(b[4 + 54], 255);
    thumb.SaveToStream(m);

    m.SetPosition(4);
    Bitmap back;
    back.LoadFromStream(m);
    // A load must consume exactly one bitmap, since the next load starts from wherever this one
    // stops.
    EXPECT_EQ(m.Position(), 4 + 49206);
    EXPECT_EQ(back.Image(), thumb.Image());
    EXPECT_EQ(back.BitsPerPixel(), 24);
    back.LoadFromStream(m);
    EXPECT_EQ(m.Position(), 4 + 2 * 49206);
    // QImage equality also compares the pixel format, hence the conversion before the comparison.
    EXPECT_EQ(QImage::fromData(QByteArray(reinterpret_cast<const char*>(b.data()) + 4, 49206), "BMP")
                  .convertToFormat(QImage::Format_RGB888),
              thumb.Image());
}

TEST(BmpFile, PaletteBitmapSavesWithItsColours) {
    const Bitmap four = Read(MakeBmp(4, 0));
    MemoryStream m;
    four.SaveToStream(m);
    m.SetPosition(0);
    const Bitmap back = ReadBmpFile(m);
    EXPECT_TRUE(back.IsPaletteBased());
    // Compares colours and not indices, so the test does not depend on how the saved palette is
    // arranged.
    for (int x = 0; x < W; ++x) EXPECT_EQ(back.Image().pixel(x, 1), four.Image().pixel(x, 1));
}

TEST(BitmapTest, SizingKeepsPixelsAndPaintingMakesPaletteBitmaps24Bit) {
    Bitmap b(4, 2);
    EXPECT_EQ(b.Image().pixel(3, 1), qRgb(255, 255, 255));
    EXPECT_EQ(b.PixelFormat(), PixelFormat::pfDevice);
    EXPECT_EQ(b.BitsPerPixel(), 24);
    b.Canvas().SetBrushColor(Qt::red);
    b.Canvas().FillRect({0, 0, 1, 1});
    const Bitmap copy = b;  // shares until one changes
    b.SetSize(6, 3);
    EXPECT_EQ(b.Image().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(b.Image().pixel(5, 2), qRgb(255, 255, 255));
    EXPECT_EQ(copy.Width(), 4);

    Bitmap pal = Read(MakeBmp(8, 0));
    // This pixel lies outside the painted rectangle, so it shows that the change from palette to
    // 24 bits keeps colours.
    const QRgb before = pal.Image().pixel(2, 1);
    pal.Canvas().FillRect({0, 0, 1, 1});
    EXPECT_FALSE(pal.IsPaletteBased());
    EXPECT_EQ(pal.BitsPerPixel(), 24);
    EXPECT_EQ(pal.Image().pixel(2, 1), before);
    EXPECT_THROW(pal.SetPixelFormat(PixelFormat::pf4bit), EInvalidGraphic);
}

}  // namespace
