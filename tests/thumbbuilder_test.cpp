// One file's thumbnail: a JPEG decoded keeping only the pixels the thumbnail takes gives the bytes of
// the whole picture decoded and stretched; icons stand on white; budgets and stops reach the decode.
#include "platform/files/ShellIcons.h"
#include "platform/files/Streams.h"
#include "platform/pictures/Canvas.h"
#include "platform/pictures/ImageStretch.h"
#include "platform/pictures/JPEGImage.h"
#include "platform/pictures/LoadScope.h"
#include "platform/pictures/PictureFormats.h"
#include "platform/text/Errors.h"
#include "support/PictureFixtures.h"
#include "support/TestFolder.h"
#include "thumbs/FitThumbRect.h"
#include "thumbs/ThumbBuilder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <vector>

namespace {

// Every pixel differs from its neighbours, so that a sample taken one pixel off shows.
QImage NoiseImage(int width, int height, uint32_t seed) {
    QImage image(width, height, QImage::Format_RGB888);
    uint32_t n = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            n = n * 1103515245u + 12345u;
            // Red and green come from the generator's top two bytes, which could repeat by chance;
            // blue cannot, as it moves by 7 per column and 13 per row modulo 256: (0,0) gives 0,
            // (1,0) gives 7, (0,1) gives 13.
            image.setPixel(x, y, qRgb(int(n >> 24), int(n >> 16) & 0xFF, (x * 7 + y * 13) & 0xFF));
        }
    return image;
}

// The thumbnail as the whole picture gives it: decoded at full size, stretched into the fit; empty
// when the picture does not decode.
std::vector<uint8_t> WholePictureThumb(const QByteArray& bytes, const ThumbJob& job) {
    MemoryStream m(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    JPEGImage whole;
    try {
        whole.LoadFromStream(m);
    } catch (const EInvalidGraphic&) {
        // An empty result marks a picture that cannot be decoded, which the caller compares with
        // BuiltThumb::Built; any other exception type still fails the test.
        return {};
    }
    Bitmap thumb = BlankThumb(job);
    const Bitmap source = whole.ToBitmap();
    // COLORONCOLOR drops pixels instead of blending them, so each thumbnail pixel is a copy of one
    // source pixel; that is what makes a decode of only the needed pixels comparable byte for
    // byte.
    thumb.Canvas().StretchBlt(FitThumbRect(whole.Width(), whole.Height(), job.Width, job.Height), source,
                              {0, 0, source.Width(), source.Height()}, StretchMode::COLORONCOLOR);
    return StoredThumb(thumb, job.val_cgrp);
}

// One row of the parameter table; name becomes the test's suffix, so it has to be unique and made
// of letters, digits or underscores.
struct KindCase {
    const char* name;
    JpegKind kind;
    bool cutOff;  // the file ends halfway through its data
};

class SampledJpeg : public ::testing::TestWithParam<KindCase> {
protected:
    static void SetUpTestSuite() { PictureFormats::Instance().RegisterBuiltIns(); }
    TestFolder folder;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KindCase; without it a failure would print the struct's raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

TEST_P(SampledJpeg, StoresTheBytesOfTheWholePictureStretched) {
    const KindCase c = GetParam();
    // JPEG codes 8x8 blocks, and halved chroma makes units of 16 pixels, so many of the sizes sit
    // on, just below or just above 8 and 16, where a partly filled last block could shift a
    // sample.
    const QSize sizes[] = {{1, 1}, {2, 17}, {17, 2}, {3, 5}, {7, 9}, {8, 8}, {9, 16}, {15, 17}, {16, 16},
                           {17, 17}, {33, 31}, {130, 129}, {301, 203}, {203, 301}, {640, 17}};
    // The boxes go down to a single pixel, and 96x40 is not square, so that width and height
    // cannot be mixed up unnoticed.
    const ThumbJob jobs[] = {{128, 128, 0, 0}, {8, 8, 0, 0}, {96, 40, 0, 2}, {1, 1, 0, 0}};
    int seed = 0;
    for (const QSize size : sizes) {
        QByteArray bytes = EncodeJpeg(NoiseImage(size.width(), size.height(), ++seed), c.kind, 90);
        // FF DA starts a scan, so the cut spares the headers before the first one and drops half
        // of the rest: with the scan at 600 in 1000 bytes, 800 remain.
        const qsizetype scan = bytes.indexOf(QByteArray("\xFF\xDA", 2));
        if (c.cutOff) bytes.truncate(scan + (bytes.size() - scan) / 2);
        const QString path = folder.Write(QStringLiteral("p%1.jpg").arg(seed), bytes);
        for (const ThumbJob& job : jobs) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " into " << job.Width << "x"
                                            << job.Height);
            const BuiltThumb built = BuildThumbnail(path, job);
            const std::vector<uint8_t> whole = WholePictureThumb(bytes, job);
            ASSERT_EQ(built.Built, !whole.empty());
            if (!built.Built) continue;
            EXPECT_EQ(built.ImageWidth, size.width());
            EXPECT_EQ(built.ImageHeight, size.height());
            EXPECT_EQ(built.BitsPerPixel, 24);
            EXPECT_TRUE(built.Stored == whole);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SampledJpeg,
                         ::testing::Values(KindCase{"Yuv420", JpegKind::Baseline, false},
                                           KindCase{"Yuv444", JpegKind::Yuv444, false},
                                           KindCase{"Yuv422", JpegKind::Yuv422, false},
                                           KindCase{"Grayscale", JpegKind::Grayscale, false},
                                           KindCase{"Cmyk", JpegKind::Cmyk, false},
                                           KindCase{"Ycck", JpegKind::Ycck, false},
                                           KindCase{"Progressive", JpegKind::Progressive, false},
                                           KindCase{"ProgressiveYuv444", JpegKind::ProgressiveYuv444, false},
                                           KindCase{"ProgressiveYuv422", JpegKind::ProgressiveYuv422, false},
                                           KindCase{"ProgressiveGrayscale", JpegKind::ProgressiveGrayscale, false},
                                           KindCase{"RestartMarkers", JpegKind::Restart, false},
                                           KindCase{"Exif", JpegKind::Exif, false},
                                           KindCase{"CutOff", JpegKind::Baseline, true},
                                           KindCase{"CutOffProgressive", JpegKind::Progressive, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Records what the builds ask of it and grants up to its whole.
class RecordingBudget : public DecodeBudget {
public:
    explicit RecordingBudget(int64_t whole) : whole_(whole) {}
    void Acquire(int64_t bytes) override {
        // Refusal comes before any bookkeeping, so asked lists granted requests only and held
        // stays balanced. A request is measured against the whole, not against what is left, so
        // this budget never makes a caller wait.
        if (bytes > whole_) throw EInvalidGraphic(QStringLiteral("over budget"));
        asked.push_back(bytes);
        held += bytes;
    }
    void Release(int64_t bytes) override { held -= bytes; }
    int64_t Whole() const override { return whole_; }

    std::vector<int64_t> asked;
    int64_t held = 0;

private:
    int64_t whole_;
};

// A JPEG whose header claims a width x height picture of which only a few bytes of data follow.
QByteArray ClaimingJpeg(int width, int height) {
    QByteArray bytes = EncodeJpeg(NoiseImage(16, 16, 3), JpegKind::Baseline, 90);
    // FF C0 opens the baseline frame header: two marker bytes, two of length, one of precision,
    // then height and width, high byte first. For 18000 (0x4650) the bytes are 0x46 and 0x50. A
    // progressive file has FF C2 instead, so the kind encoded above matters.
    const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    bytes[sof + 5] = char(height >> 8), bytes[sof + 6] = char(height);
    bytes[sof + 7] = char(width >> 8), bytes[sof + 8] = char(width);
    return bytes;
}

TEST(ThumbBudget, APictureIsDecodedInAFewRowsAndRefusedAboveTheBudget) {
    PictureFormats::Instance().RegisterBuiltIns();
    TestFolder folder;
    const QByteArray claim = ClaimingJpeg(18000, 18000);
    ASSERT_LT(claim.size(), 2048);
    const QString huge = folder.Write("claim.jpg", claim);
    const QString photo = folder.Write("photo.jpg", EncodeJpeg(NoiseImage(1200, 800, 1), JpegKind::Baseline));
    const QString deep = folder.Write("deep.jpg", EncodeJpeg(NoiseImage(1200, 800, 1), JpegKind::Progressive));
    const ThumbJob job{128, 128, 0, 0};

    // At three bytes a pixel, 18000 x 18000 comes to 972 million bytes, far over these 64 MiB, so
    // the claim can only build if it is never held whole.
    RecordingBudget budget(64LL << 20);
    for (const QString& path : {huge, photo, deep}) {
        const BuiltThumb built = BuildThumbnail(path, job, &budget);
        EXPECT_TRUE(built.Built) << path.toStdString();
        EXPECT_EQ(budget.held, 0);
    }
    ASSERT_EQ(budget.asked.size(), 3u);
    EXPECT_LT(budget.asked[0], 8LL << 20);  // a few rows of 18000 pixels, not the picture
    EXPECT_LT(budget.asked[1], 2LL << 20);
    // Coefficients take two bytes each, one per pixel for luma alone: 1200 * 800 * 2 = 1,920,000
    // bytes.
    EXPECT_GT(budget.asked[2], 1200LL * 800 * 2);  // a progressive picture keeps its coefficients

    RecordingBudget small(budget.asked[2] - 1);
    const BuiltThumb refused = BuildThumbnail(deep, job, &small);
    EXPECT_FALSE(refused.Loaded);
    EXPECT_TRUE(BuildThumbnail(photo, job, &small).Built);
}

// A tall picture in several scans, drawn into a few rows, keeps few of its coefficients whole and
// still gives the bytes of the whole picture, also when it is cut off and libjpeg smooths its blocks.
TEST(ThumbBudget, APictureInSeveralScansKeepsWholeOnlyTheRowsItDraws) {
    PictureFormats::Instance().RegisterBuiltIns();
    TestFolder folder;
    // 600 x 2400 pixels are 75 x 300 luma blocks; 4:2:0 chroma is 300 x 1200, rounded up to 38 x
    // 150 blocks for each of two components, 33,900 blocks in all.
    const struct {
        JpegKind kind;
        int64_t blocks;  // the picture's blocks, all components
    } kinds[] = {{JpegKind::Progressive, 75 * 300 + 2 * 38 * 150},
                 {JpegKind::ProgressiveYuv444, 3 * 75 * 300},
                 {JpegKind::ProgressiveYuv422, 76 * 300 + 2 * 38 * 300},
                 {JpegKind::ProgressiveGrayscale, 75 * 300}};
    int seed = 0;
    for (const auto& k : kinds) {
        for (const bool cutOff : {false, true}) {
            QByteArray bytes = EncodeJpeg(NoiseImage(600, 2400, ++seed), k.kind, 90);
            if (cutOff) bytes.truncate(bytes.size() * 2 / 3);
            const QString path = folder.Write(QStringLiteral("tall%1.jpg").arg(seed), bytes);
            for (const ThumbJob& job : {ThumbJob{128, 128, 0, 0}, ThumbJob{8, 8, 0, 0}}) {
                SCOPED_TRACE(testing::Message() << seed << (cutOff ? " cut off" : "") << " into " << job.Width);
                RecordingBudget budget(64LL << 20);
                const BuiltThumb built = BuildThumbnail(path, job, &budget);
                ASSERT_TRUE(built.Built);
                EXPECT_TRUE(built.Stored == WholePictureThumb(bytes, job));
                EXPECT_EQ(budget.held, 0);
                // A block is 64 coefficients of two bytes, 128 bytes, so the 4:2:0 picture would
                // take 4,339,200 whole and must stay below 2,169,600. Only the 8-pixel box with an
                // intact file is held to this.
                if (!cutOff && job.Width == 8) EXPECT_LT(budget.asked.front(), k.blocks * 128 / 2);
            }
        }
    }
}

TEST(ThumbIcon, TheShellIconStandsOnWhite) {
    TestFolder folder;
    const QString path = folder.Write("notes.txt", "no picture");
    const BuiltThumb built = BuildThumbnail(path, {128, 128, 1, 0});
    ASSERT_TRUE(built.Built);
    const QImage icon = ShellIconImage(path, 32).convertToFormat(QImage::Format_ARGB32);
    const QImage thumb = built.Thumb.Image();
    int clear = 0, solid = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb p = icon.pixel(x, y);
            // Partly transparent pixels are left unchecked: their colour would be a blend with
            // white.
            if (qAlpha(p) == 0) {
                ++clear;
                EXPECT_EQ(thumb.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
            } else if (qAlpha(p) == 255) {
                ++solid;
                EXPECT_EQ(thumb.pixel(x, y), qRgb(qRed(p), qGreen(p), qBlue(p))) << x << "," << y;
            }
        }
    EXPECT_GT(clear, 0);
    EXPECT_GT(solid, 0);
    // The icon is 32 pixels wide and drawn at the top left, so (40,40) lies outside it and shows
    // the bare background.
    EXPECT_EQ(thumb.pixel(40, 40), qRgb(255, 255, 255));
}

// A gate that lets a number of row batches pass and then stops the load.
class StoppingGate : public LoadGate {
public:
    explicit StoppingGate(int passes) : left_(passes) {}
    // The decrement comes after the test: with 3 the answers are true, true, true, then false from
    // there on.
    bool Pass() override { return left_-- > 0; }

private:
    int left_;
};

TEST(ThumbStop, AStopEndsTheDecodeBetweenRowBatches) {
    PictureFormats::Instance().RegisterBuiltIns();
    TestFolder folder;
    const QImage picture = NoiseImage(300, 700, 5);
    const QString jpeg = folder.Write("a.jpg", EncodeJpeg(picture, JpegKind::Progressive));
    const QString bmp = folder.Write("a.bmp", EncodeWithQt(picture, "BMP"));
    for (const QString& path : {jpeg, bmp}) {
        StoppingGate gate(3);
        const LoadScope scope(&gate, 64LL << 20);
        // The third job value is the one with which a text file gets its icon above; a stop must
        // still leave as EAbort and not turn into an icon or an unbuilt thumbnail.
        EXPECT_THROW(BuildThumbnail(path, {128, 128, 1, 0}), EAbort) << path.toStdString();
    }
    // A control run: with about a million passes the same JPEG builds, so its throw above came
    // from the gate.
    StoppingGate open(1 << 20);
    const LoadScope scope(&open, 64LL << 20);
    EXPECT_TRUE(BuildThumbnail(jpeg, {128, 128, 1, 0}).Built);
}

}  // namespace
