/*
 * Encodes small pictures to JPEG in memory, decodes them through JPEGImage and compares size,
 * pixels, warnings and exceptions. Three outcomes of a bad load are kept apart: unusable data
 * raises EInvalidGraphic, scan data that ends early gives a picture with a warning, and a closed
 * gate raises EAbort. The gate is not passed to the load; a LoadScope on the stack puts it in
 * force for the loads made while the scope lives. The last test runs these outcomes one after
 * another on one thread to show that none of them affects a later load.
 */
#include "platform/text/Errors.h"
#include "platform/pictures/JPEGImage.h"
#include "platform/pictures/LoadScope.h"
#include "platform/pictures/Picture.h"
#include "platform/files/Streams.h"
#include "support/PictureFixtures.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The colours meet at x = 24, a multiple of JPEG's 8-pixel block size, and the tests sample well
// away from that edge.
constexpr int W = 48;
constexpr int H = 32;
const QRgb Left = qRgb(200, 30, 40);
const QRgb Right = qRgb(20, 40, 220);

QRgb Expected(int x) { return x < W / 2 ? Left : Right; }

using Kind = JpegKind;

QImage TwoColours() {
    QImage image(W, H, QImage::Format_RGB888);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) image.setPixel(x, y, Expected(x));
    return image;
}

QByteArray Encode(Kind kind) { return EncodeJpeg(TwoColours(), kind); }

// The stream is local, so the returned picture has to hold all it needs by itself. Exceptions of
// the load pass through, which lets tests expect them from Decode directly.
JPEGImage Decode(const QByteArray& bytes) {
    MemoryStream m(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    JPEGImage j;
    j.LoadFromStream(m);
    return j;
}

// Compares each channel by itself: 200 against 189 passes with a difference of 11, 200 against 187
// fails with 13.
bool Near(QRgb a, QRgb b) {
    constexpr int tolerance = 12;  // lossy coding of flat areas
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

struct JpegCase {
    const char* name;
    Kind kind;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const JpegCase& c, std::ostream* os) { *os << c.name; }

class JpegKinds : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegKinds, DecodesTo24BitRgbAtFullSize) {
    const JpegCase& c = GetParam();
    const JPEGImage j = Decode(Encode(c.kind));
    ASSERT_EQ(j.Width(), W);
    ASSERT_EQ(j.Height(), H);
    EXPECT_TRUE(j.Warning().isEmpty());
    const Bitmap b = j.ToBitmap();
    EXPECT_EQ(b.BitsPerPixel(), 24);
    // Holds for the grey and the four-channel kinds as well: whatever the file stores, the bitmap
    // is RGB.
    EXPECT_EQ(b.Image().format(), QImage::Format_RGB888);
    // Samples x = 4 and x = 43, about 20 pixels to either side of the colour edge, where the
    // coding does not blend the two halves.
    for (int x : {4, W - 5}) {
        // A grey file has lost the hue, so the expected pixel is qGray in all three channels: 90
        // for the left colour and 61 for the right.
        const QRgb want = c.kind == Kind::Grayscale ? qRgb(qGray(Expected(x)), qGray(Expected(x)), qGray(Expected(x)))
                                                    : Expected(x);
        EXPECT_TRUE(Near(b.Image().pixel(x, H / 2), want)) << c.name << " x " << x << " got " << std::hex
                                                           << b.Image().pixel(x, H / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JpegKinds,
                         ::testing::Values(JpegCase{"baseline", Kind::Baseline}, JpegCase{"progressive", Kind::Progressive},
                                           JpegCase{"grayscale", Kind::Grayscale}, JpegCase{"cmyk", Kind::Cmyk},
                                           JpegCase{"ycck", Kind::Ycck}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JPEGImageTest, CutOffFileKeepsTheDecodedRowsWithAWarning) {
    const QByteArray whole = Encode(Kind::Baseline);
    // FF DA is the marker that starts the scan. Cutting halfway between it and the end keeps the
    // headers whole: with the scan at 600 of 1000 bytes, 800 are left.
    const qsizetype scan = whole.indexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(scan, 0);
    const JPEGImage j = Decode(whole.left(scan + (whole.size() - scan) / 2));
    EXPECT_EQ(j.Width(), W);
    EXPECT_FALSE(j.Warning().isEmpty());
    // Row 1 is near the top, so it was decoded before the data ran out.
    EXPECT_TRUE(Near(j.ToBitmap().Image().pixel(4, 1), Left));
}

TEST(JPEGImageTest, DamagedDataRaisesInvalidGraphic) {
    const QByteArray whole = Encode(Kind::Baseline);
    // In contrast to a file cut in its scan, none of these has any picture rows to keep, so they
    // raise instead of warning.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("just some text that is named like a picture\n")},
        {"cut in the header", whole.left(100)},
        {"only the start marker", QByteArray("\xFF\xD8", 2)},
    };
    for (const auto& c : cases) {
        // Caught by hand because the message is checked too; an exception of another type escapes
        // and fails the test.
        try {
            Decode(c.bytes);
            ADD_FAILURE() << c.name << " decoded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("JPEG"))) << c.name;
        }
    }
}

TEST(JPEGImageTest, HugeDimensionsAreRefusedBeforeDecoding) {
    QByteArray bytes = Encode(Kind::Baseline);
    // After the FF C0 marker come two length bytes and one precision byte, so the height is at
    // offsets 5 and 6, high byte first: 0xEA60 is 60000. The rest of the file stays valid, so only
    // the size can be the reason for refusal.
    const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    bytes[sof + 5] = char(0xEA), bytes[sof + 6] = char(0x60);  // height 60000
    EXPECT_THROW(Decode(bytes), EInvalidGraphic);
}

TEST(JPEGImageTest, LoadsThroughThePictureByExtensionInAnyCase) {
    TestFolder dir;
    dir.Write("photo.JPG", Encode(Kind::Progressive));
    dir.Write("empty.jpg", QByteArray());
    dir.Write("notes.jpeg", QByteArray("plain text"));
    Picture p;
    p.LoadFromFile(dir.FilePath("photo.JPG"));
    EXPECT_EQ(p.Width(), W);
    EXPECT_EQ(p.Bitmap(), nullptr);  // a JPEG is not a bitmap graphic
    EXPECT_NE(dynamic_cast<JPEGImage*>(p.Graphic()), nullptr);
    EXPECT_THROW(p.LoadFromFile(dir.FilePath("empty.jpg")), EInvalidGraphic);
    EXPECT_THROW(p.LoadFromFile(dir.FilePath("notes.jpeg")), EInvalidGraphic);
    // Both failed loads came after the good one, so the new graphic may replace the old only once
    // it has loaded completely.
    EXPECT_EQ(p.Width(), W);  // a failed load keeps the picture
    EXPECT_THROW(p.LoadFromFile(dir.FilePath("missing.jpg")), EFOpenError);
}

// Counts the looks at it; a closed gate stops every load at its first.
struct CountingGate : LoadGate {
    explicit CountingGate(bool open) : open(open) {}
    // Counts before answering, so a refused look is counted as well.
    bool Pass() override {
        ++passes;
        return open;
    }
    const bool open;
    int passes = 0;
};

TEST(JPEGImageTest, AStopEndsTheLoadBeforeTheRestOfTheDataIsRead) {
    QImage noise(1200, 900, QImage::Format_RGB888);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, qRgb((x * 37 + y * 11) & 0xFF, (x ^ y) & 0xFF, (x * y) & 0xFF));
    for (const Kind kind : {Kind::Baseline, Kind::Progressive}) {
        const QByteArray bytes = EncodeJpeg(noise, kind);
        MemoryStream m(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        CountingGate gate(false);
        const LoadScope scope(&gate, 64LL << 20);
        JPEGImage j;
        EXPECT_THROW(j.LoadFromStream(m), EAbort);
        // Exactly one look: after the refusal the load must not ask again.
        EXPECT_EQ(gate.passes, 1);
        EXPECT_LT(m.Position(), bytes.size() / 2);  // a picture of several scans is not read through first
    }
}

TEST(JPEGImageTest, TheGateIsPassedOnceABatchOfRows) {
    const QImage ramp = RampImage(640, 480);
    for (const Kind kind : {Kind::Baseline, Kind::Progressive}) {
        CountingGate gate(true);
        const LoadScope scope(&gate, 64LL << 20);
        const JPEGImage j = Decode(EncodeJpeg(ramp, kind));
        EXPECT_EQ(j.Height(), 480);
        EXPECT_GE(gate.passes, 1);
        // At most 60 looks for 480 rows, that is no more than one for every 8 rows; a look at each
        // row would give 480.
        EXPECT_LE(gate.passes, 480 / 8);
    }
}

// Each load on a thread after loads that failed, stopped or warned decodes as the thread's first.
TEST(JPEGImageTest, ALoadAfterFailedStoppedAndWarnedLoadsDecodesAsTheFirst) {
    const QByteArray progressive = EncodeJpeg(RampImage(300, 200, 1), Kind::Progressive);
    const QByteArray baseline = EncodeJpeg(RampImage(200, 300, 2), Kind::Baseline);
    // Decodes on a thread of its own, where no earlier load can have left any state, and joins at
    // once, so the result is a reference for the loads below.
    const auto first = [](const QByteArray& bytes) {
        QImage image;
        std::thread([&] { image = Decode(bytes).ToBitmap().Image(); }).join();
        return image;
    };
    const std::pair<QByteArray, QImage> goods[] = {{progressive, first(progressive)}, {baseline, first(baseline)}};
    for (const auto& [good, want] : goods) {
        {
            // The inner block ends the scope before the next loads; with the closed gate still in
            // force they would raise EAbort as well.
            CountingGate gate(false);
            const LoadScope scope(&gate, 64LL << 20);
            EXPECT_THROW(Decode(progressive), EAbort);
        }
        EXPECT_THROW(Decode(baseline.left(100)), EInvalidGraphic);
        EXPECT_FALSE(Decode(progressive.left(progressive.size() / 2)).Warning().isEmpty());
        const JPEGImage j = Decode(good);
        EXPECT_TRUE(j.Warning().isEmpty());
        // Exact equality without a tolerance: the same bytes through the same decoder must give
        // the same pixels, so any difference comes from the loads before.
        EXPECT_EQ(j.ToBitmap().Image(), want);
    }
}

}  // namespace
