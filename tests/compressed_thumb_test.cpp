/*
 * Checks that bitmaps survive compression to a thumbnail block and back, and that damaged blocks
 * raise EReadError. A block is a little-endian 32-bit length followed by a zlib stream, which
 * inflates to one filter-distance byte and the filtered image. The helpers build these layers
 * separately, so a test can damage one and leave the others valid. Reading starts at the stream
 * position and must end exactly after the block, which lets blocks follow one another.
 */
#include "platform/text/Errors.h"
#include "thumbs/CompressedThumb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <zlib.h>

namespace {

using Bytes = std::vector<uint8_t>;

void Put(Bytes& b, size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A BMP file image with random pixels (and random row padding, which must survive as well).
Bytes MakeBmp(int width, int height, int bitsPerPixel) {
    // Rows are padded to whole 4-byte units: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, so 16 bytes with 1 of padding.
    const uint32_t rowBytes = ((width * bitsPerPixel + 31) / 32) * 4;
    // Up to 8 bits, each colour takes a 4-byte palette entry, so 8 bits add 1024 bytes; deeper
    // images have none.
    const uint32_t palette = bitsPerPixel <= 8 ? (1u << bitsPerPixel) * 4 : 0;
    const uint32_t offset = 14 + 40 + palette;
    Bytes b(offset + rowBytes * height);
    std::mt19937 random(width * 131 + bitsPerPixel);
    for (size_t i = offset; i < b.size(); ++i) b[i] = static_cast<uint8_t>(random());
    b[0] = 'B';
    b[1] = 'M';
    Put(b, 2, static_cast<uint32_t>(b.size()), 4);
    Put(b, 10, offset, 4);
    Put(b, 14, 40, 4);
    Put(b, 18, width, 4);
    Put(b, 22, height, 4);
    Put(b, 26, 1, 2);
    Put(b, 28, bitsPerPixel, 2);
    Put(b, 34, rowBytes * height, 4);
    return b;
}

Bytes Compressed(const Bytes& image, int32_t level) {
    MemoryStream target;
    CompressBitmap(image, target, level);
    return target.Bytes();
}

// The bytes the stored zlib stream inflates to: the filter distance and the filtered image.
Bytes Inflated(const Bytes& thumb, size_t imageSize) {
    // One extra byte makes room for the filter distance; uncompress takes the capacity in size and
    // returns the real length there.
    Bytes out(imageSize + 1);
    uLongf size = out.size();
    EXPECT_EQ(uncompress(out.data(), &size, thumb.data() + 4, thumb.size() - 4), Z_OK);
    out.resize(size);
    return out;
}

Bytes Sized(const Bytes& payload) {
    Bytes b(4 + payload.size());
    Put(b, 0, static_cast<uint32_t>(payload.size()), 4);
    std::copy(payload.begin(), payload.end(), b.begin() + 4);
    return b;
}

Bytes Deflated(const Bytes& raw) {
    uLongf size = compressBound(raw.size());
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), raw.size(), 6);
    out.resize(size);
    return out;
}

}  // namespace

TEST(CompressedThumb, RoundTripsAt24BitsForEveryLevel) {
    const std::pair<int32_t, uint8_t> levels[] = {{1, 0x01}, {2, 0x9C}, {3, 0xDA}};
    // Widths 1, 2, 3 and 5 leave 1, 2, 3 and 1 bytes of row padding; 128 leaves none.
    for (int width : {1, 2, 3, 5, 128}) {
        const Bytes image = MakeBmp(width, width == 128 ? 128 : 3, 24);
        for (const auto& [level, flags] : levels) {
            const Bytes thumb = Compressed(image, level);
            // The last byte is widened before the shift because 24 places could reach the sign bit
            // of an int.
            const uint32_t length = thumb[0] | thumb[1] << 8 | thumb[2] << 16 | uint32_t(thumb[3]) << 24;
            EXPECT_EQ(length, thumb.size() - 4);
            EXPECT_EQ(thumb[4], 0x78);
            EXPECT_EQ(thumb[5], flags) << "level " << level;
            MemoryStream source(thumb);
            EXPECT_EQ(DecompressBitmap(source), image) << "width " << width << " level " << level;
            EXPECT_EQ(source.Position(), static_cast<int64_t>(thumb.size()));
        }
    }
}

TEST(CompressedThumb, DeltaStepFollowsTheBitsPerPixel) {
    // The step is the whole bytes in a pixel, at least 1: 4 bits give 1, 24 give 3. At 48 bits the
    // stored 0 means no filter.
    const std::pair<int, uint8_t> steps[] = {{1, 1}, {4, 1}, {8, 1}, {16, 2}, {24, 3}, {32, 4}, {48, 0}};
    for (const auto& [bits, step] : steps) {
        const Bytes image = MakeBmp(7, 2, bits);
        const Bytes thumb = Compressed(image, 1);
        const Bytes stored = Inflated(thumb, image.size());
        ASSERT_EQ(stored.size(), image.size() + 1);
        EXPECT_EQ(stored[0], step) << bits << " bits";
        for (size_t p = 0; p < image.size(); ++p) {
            // Differences wrap within a byte, so 0x10 after 0x20 is stored as 0xF0; the first step
            // bytes have no predecessor and stay as they are.
            const uint8_t expected = p < step || step == 0 ? image[p] : uint8_t(image[p] - image[p - step]);
            ASSERT_EQ(stored[p + 1], expected) << bits << " bits, byte " << p;
        }
        MemoryStream source(thumb);
        EXPECT_EQ(DecompressBitmap(source), image) << bits << " bits";
    }
}

TEST(CompressedThumb, ThumbsFollowOneAnotherInAStream) {
    const Bytes a = MakeBmp(5, 5, 24);
    const Bytes b = MakeBmp(128, 2, 32);
    MemoryStream data;
    CompressBitmap(a, data, 2);
    const int64_t second = data.Position();
    CompressBitmap(b, data, 3);
    data.SetPosition(0);
    EXPECT_EQ(DecompressBitmap(data), a);
    EXPECT_EQ(data.Position(), second);
    EXPECT_EQ(DecompressBitmap(data), b);
    EXPECT_EQ(data.Position(), data.Size());
}

TEST(CompressedThumb, LevelIsTheLowByteOfTheIndexAndClamped) {
    const Bytes image = MakeBmp(3, 3, 24);
    // Only the low byte counts, and it is then held to 1..3: 0x102 becomes 2, 0 becomes 1 and 255
    // becomes 3.
    const std::pair<int32_t, uint8_t> levels[] = {{0, 0x01}, {0x101, 0x01}, {0x102, 0x9C}, {4, 0xDA}, {255, 0xDA}};
    for (const auto& [level, flags] : levels) {
        const Bytes thumb = Compressed(image, level);
        EXPECT_EQ(thumb[5], flags) << "level " << level;
        MemoryStream source(thumb);
        EXPECT_EQ(DecompressBitmap(source), image);
    }
    const std::pair<int32_t, int32_t> settings[] = {{-1, 0}, {0, 0}, {1, 1}, {3, 3}, {4, 3}, {1000, 3}};
    for (const auto& [setting, stored] : settings) EXPECT_EQ(ThumbCompressionFor(setting), stored) << setting;
}

TEST(CompressedThumb, AnImageWithoutHeadersIsRefused) {
    MemoryStream target;
    // The two headers take 14 + 40 = 54 bytes, so 53 is one too few.
    EXPECT_THROW(CompressBitmap(Bytes(53, 1), target, 1), EReadError);
    EXPECT_EQ(target.Size(), 0);
}

TEST(CompressedThumb, DamagedThumbsRaiseTheReadError) {
    const Bytes good = Compressed(MakeBmp(5, 5, 24), 2);
    Bytes cut(good.begin(), good.begin() + 20);
    Bytes badCheck = good;
    // A zlib stream ends with its checksum, so this leaves the compressed data intact and spoils
    // only the check.
    badCheck.back() ^= 0xFF;
    const Bytes truncatedStream = Sized(Bytes(good.begin() + 4, good.end() - 10));
    // One byte is the filter distance, the other takes the image one past the limit; zeros deflate
    // to a small block, so the inflated size must trigger the refusal.
    Bytes tooLarge(static_cast<size_t>(MaxThumbImageBytes) + 2, 0);
    const Bytes bomb = Sized(Deflated(tooLarge));

    const std::pair<const char*, Bytes> cases[] = {
        {"empty block", {0, 0, 0, 0}},
        {"cut block", cut},
        {"end inside the length", {9, 0}},
        {"negative length", {0xFE, 0xFF, 0xFF, 0xFF}},
        {"length beyond any thumbnail", {0xFF, 0xFF, 0xFF, 0x7F, 0x78}},
        {"not zlib", Sized(Bytes(64, 0xAB))},
        {"zlib stream cut short", truncatedStream},
        {"wrong check value", badCheck},
        {"inflates past the largest thumbnail", bomb},
        {"inflates to nothing", Sized(Deflated({}))},
    };
    for (const auto& [what, bytes] : cases) {
        MemoryStream source(bytes);
        try {
            DecompressBitmap(source);
            ADD_FAILURE() << what << ": nothing raised";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("ｽﾄﾘｰﾑからの読み込みに失敗しました")) << what;
        }
    }
}
