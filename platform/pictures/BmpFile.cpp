/*
 * Converts between BMP byte streams and QImage pixels. Reading parses and validates the headers,
 * settles the channel masks, places the colour table and the pixel data, and then decodes either
 * run-length data or plain rows. Each size taken from the headers is bounded before memory is
 * allocated for it. Writing builds the whole file in one buffer and hands it to the stream in a
 * single call.
 */
#include "platform/pictures/BmpFile.h"

#include "platform/files/Streams.h"
#include "platform/pictures/LoadScope.h"
#include "platform/text/Errors.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint16_t BmpMagic = 0x4D42;  // "BM"
constexpr int64_t FileHeaderSize = 14;
constexpr uint32_t CoreHeaderSize = 12;    // the old header with 16-bit sizes and 3-byte colours
constexpr uint32_t InfoHeaderSize = 40;
constexpr uint32_t MaskedHeaderSize = 52;  // the first header that holds the colour masks itself
constexpr uint32_t MaxInfoHeaderSize = 4096;  // the largest known header has 124 bytes
constexpr int32_t RowBatch = 64;  // rows read between two looks at the load gate

enum class BmpCompression : uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Each byte is widened to unsigned before the shift, as a top byte of 0x80 or more would not fit a
// signed int. Assembling by bytes also makes the result independent of the host's byte order.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void Put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v) { Put16(p, v), Put16(p + 2, v >> 16); }

[[noreturn]] void Invalid() { throw EInvalidGraphic(MsgInvalidBitmap); }

// A count of zero reads nothing, which covers an empty colour table; a short read is an invalid
// picture.
void ReadExact(Stream& stream, void* buffer, int64_t count) {
    if (count > 0 && stream.Read(buffer, count) != count) Invalid();
}

// Rounds the row's bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) /
// 32 = 4 words, so 16 bytes with one byte of padding.
int64_t RowStride(int64_t width, int bitCount) { return (width * bitCount + 31) / 32 * 4; }

struct BmpHeader {
    int32_t width = 0;
    int32_t height = 0;  // always positive; topDown tells the row order
    bool topDown = false;
    int bitCount = 0;
    BmpCompression compression = BmpCompression::Rgb;
    uint32_t sizeImage = 0;
    uint32_t colorsUsed = 0;
    uint32_t masks[3] = {0, 0, 0};
    int paletteEntrySize = 4;
};

// Needs at least InfoHeaderSize bytes unless h has exactly CoreHeaderSize, which ReadBmpFile
// checks first. The old header has no compression or sign for the height, so the defaults stand:
// plain rows, bottom-up.
BmpHeader ParseInfoHeader(const std::vector<uint8_t>& h) {
    BmpHeader b;
    if (h.size() == CoreHeaderSize) {
        b.width = U16(&h[4]);
        b.height = U16(&h[6]);
        b.bitCount = U16(&h[10]);
        b.paletteEntrySize = 3;
        return b;
    }
    // Widened to 64 bits because the lowest 32-bit value has no positive counterpart; the limit is
    // then checked before the height is narrowed again.
    const auto height = static_cast<int64_t>(static_cast<int32_t>(U32(&h[8])));
    b.width = static_cast<int32_t>(U32(&h[4]));
    b.topDown = height < 0;
    if (std::abs(height) > MaxPictureSide) Invalid();
    b.height = static_cast<int32_t>(std::abs(height));
    b.bitCount = U16(&h[14]);
    b.compression = static_cast<BmpCompression>(U32(&h[16]));
    b.sizeImage = U32(&h[20]);
    b.colorsUsed = U32(&h[32]);
    if (h.size() >= MaskedHeaderSize)
        for (int i = 0; i < 3; ++i) b.masks[i] = U32(&h[40 + 4 * i]);
    return b;
}

bool Masked(BmpCompression c) { return c == BmpCompression::BitFields || c == BmpCompression::AlphaBitFields; }

// Must run before any size is computed from the header. Values outside the enum, which the cast in
// ParseInfoHeader lets through, end in the default case.
void Validate(const BmpHeader& b) {
    if (b.width <= 0 || b.height <= 0) Invalid();
    switch (b.compression) {
    case BmpCompression::Rgb:
        if (b.bitCount != 1 && b.bitCount != 4 && b.bitCount != 8 && b.bitCount != 16 && b.bitCount != 24 &&
            b.bitCount != 32)
            Invalid();
        break;
    case BmpCompression::Rle8:
        // Run-length data is refused for top-down pictures, since DecodeRle counts its rows from
        // the bottom.
        if (b.bitCount != 8 || b.topDown) Invalid();
        break;
    case BmpCompression::Rle4:
        if (b.bitCount != 4 || b.topDown) Invalid();
        break;
    case BmpCompression::BitFields:
    case BmpCompression::AlphaBitFields:
        if (b.bitCount != 16 && b.bitCount != 32) Invalid();
        break;
    default:
        Invalid();
    }
    // Counts the decoded bytes, not those in the file: palette pixels take one byte and all others
    // three.
    CheckPictureSize(b.width, b.height, b.bitCount <= 8 ? 1 : 3);
}

// One colour channel of a 16- or 32-bit pixel, taken through its mask and widened to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    explicit Channel(uint32_t m) : mask(m) {
        // An absent channel keeps max at 0 and reads as 0, which also avoids a division by zero.
        if (m == 0) return;
        shift = std::countr_zero(m);
        max = m >> shift;
    }
    uint8_t operator()(uint32_t pixel) const {
        // Scales with rounding. For mask 0x7C00, shift is 10 and max is 31, so a field of 16 gives
        // (16 * 255 + 15) / 31 = 132 and a field of 31 gives 255. The 64-bit product leaves room
        // for masks up to the full 32 bits.
        return max == 0 ? 0 : uint8_t((uint64_t((pixel & mask) >> shift) * 255 + max / 2) / max);
    }
};

// Masks count only with a bit-field compression; for plain pixels the values that a larger header
// may hold are overwritten here. Plain 16-bit pixels are 5-5-5.
void DefaultMasks(BmpHeader& b) {
    if (Masked(b.compression)) return;
    const uint32_t m16[3] = {0x7C00, 0x03E0, 0x001F};
    const uint32_t m32[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    std::memcpy(b.masks, b.bitCount == 16 ? m16 : m32, sizeof b.masks);
}

// Tells 5-5-5 from other 16-bit layouts by the masks, so it needs DefaultMasks to have run.
PixelFormat FormatOf(const BmpHeader& b) {
    switch (b.bitCount) {
    case 1: return PixelFormat::pf1bit;
    case 4: return PixelFormat::pf4bit;
    case 8: return PixelFormat::pf8bit;
    case 16: return b.masks[0] == 0x7C00 && b.masks[1] == 0x03E0 && b.masks[2] == 0x001F ? PixelFormat::pf15bit
                                                                                        : PixelFormat::pf16bit;
    case 24: return PixelFormat::pf24bit;
    default: return PixelFormat::pf32bit;
    }
}

// Turns one file row into one image row; ch is used for 16 and 32 bits only.
void DecodeRow(const BmpHeader& b, const uint8_t* src, uchar* dst, const Channel* ch) {
    const int32_t w = b.width;
    switch (b.bitCount) {
    case 1:
        // The leftmost pixel is the highest bit: x = 10 takes byte 1 shifted right by 5.
        for (int32_t x = 0; x < w; ++x) dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
        break;
    case 4:
        // Even x takes the high half of the byte and odd x the low half, so x = 3 is the low half
        // of byte 1.
        for (int32_t x = 0; x < w; ++x) dst[x] = (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
        break;
    case 8:
        std::memcpy(dst, src, size_t(w));
        break;
    case 24:
        // The file stores blue, green, red; RGB888 wants red first.
        for (int32_t x = 0; x < w; ++x, src += 3, dst += 3) dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
        break;
    default:
        for (int32_t x = 0; x < w; ++x, dst += 3) {
            const uint32_t p = b.bitCount == 16 ? U16(src + 2 * x) : U32(src + 4 * x);
            dst[0] = ch[0](p), dst[1] = ch[1](p), dst[2] = ch[2](p);
        }
    }
}

// Run-length rows: pixels that the data does not reach keep colour index 0.
void DecodeRle(const BmpHeader& b, const std::vector<uint8_t>& data, QImage& image) {
    // Data comes in byte pairs: a count above zero repeats the value, and a zero count makes the
    // value a command. The loop condition guarantees a full pair.
    const bool four = b.compression == BmpCompression::Rle4;
    int64_t x = 0, row = 0;
    size_t i = 0;
    auto put = [&](uint8_t index) {
        // Pixels outside the picture are dropped, but x still advances, so a later move starts
        // from the right column.
        if (x < b.width && row < b.height) image.scanLine(int(b.height - 1 - row))[x] = index;
        ++x;
    };
    while (i + 1 < data.size() && row < b.height) {
        const uint8_t count = data[i], value = data[i + 1];
        i += 2;
        if (count > 0) {
            // With four bits the two halves of the value alternate: count 5 and value 0x12 give 1,
            // 2, 1, 2, 1.
            for (int k = 0; k < count; ++k) put(four ? ((k & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0, ++row;
            if (row % RowBatch == 0) LoadScope::Checkpoint();
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // move right and up
            // The two offsets need their own bounds check, as the loop condition covered only the
            // command pair.
            if (i + 1 >= data.size()) break;
            x += data[i], row += data[i + 1];
            i += 2;
        } else {  // a literal run, padded to a 16-bit boundary
            // Five 4-bit pixels take 3 bytes, and the step below then moves on by 4. Truncated
            // data ends the decoding and keeps what was drawn so far.
            const size_t bytes = four ? (value + 1) / 2 : value;
            if (i + bytes > data.size()) break;
            for (int k = 0; k < value; ++k) put(four ? ((k & 1) ? data[i + k / 2] & 0x0F : data[i + k / 2] >> 4) : data[i + k]);
            i += (bytes + 1) & ~size_t(1);
        }
    }
}

}  // namespace

// All offsets are relative to the starting position, so the picture may lie inside a larger
// stream.
Bitmap ReadBmpFile(Stream& stream) {
    const int64_t start = stream.Position();
    const int64_t available = stream.Size() - start;
    // Reads four bytes past the file header, because the size of the next header decides how much
    // more to read.
    uint8_t fileHeader[FileHeaderSize + 4];
    ReadExact(stream, fileHeader, sizeof fileHeader);
    if (U16(fileHeader) != BmpMagic) Invalid();
    const uint32_t headerSize = U32(fileHeader + FileHeaderSize);
    // Checked before the buffer is allocated from this size.
    if (headerSize != CoreHeaderSize && (headerSize < InfoHeaderSize || headerSize > MaxInfoHeaderSize)) Invalid();
    std::vector<uint8_t> info(headerSize);
    std::memcpy(info.data(), fileHeader + FileHeaderSize, 4);
    ReadExact(stream, info.data() + 4, headerSize - 4);
    BmpHeader b = ParseInfoHeader(info);
    Validate(b);

    int64_t headerEnd = FileHeaderSize + headerSize;
    if (headerSize < MaskedHeaderSize && Masked(b.compression)) {
        uint8_t masks[12];
        ReadExact(stream, masks, sizeof masks);
        for (int i = 0; i < 3; ++i) b.masks[i] = U32(masks + 4 * i);
        // The alpha variant has a fourth mask; it is not read, only stepped over by the later
        // seek.
        headerEnd += b.compression == BmpCompression::AlphaBitFields ? 16 : 12;
    }
    DefaultMasks(b);

    // The colour table lies between the headers and the rows; a bogus row offset is not followed.
    int64_t paletteCount = 0;
    if (b.bitCount <= 8) {
        const int64_t full = int64_t(1) << b.bitCount;
        // Zero means a full table, and a larger count than the depth can index is cut to that.
        paletteCount = b.colorsUsed > 0 ? std::min<int64_t>(b.colorsUsed, full) : full;
    }
    const uint32_t offBits = U32(fileHeader + 10);
    int64_t pixelOffset = headerEnd + paletteCount * b.paletteEntrySize;
    if (offBits >= headerEnd) {
        pixelOffset = offBits;
        // The table must end before the rows: with headers ending at 54 and rows at 118, (118 -
        // 54) / 4 leaves room for 16 colours whatever the header claims.
        paletteCount = std::min<int64_t>(paletteCount, (offBits - headerEnd) / b.paletteEntrySize);
    }
    // Also keeps dataAvailable below from going negative.
    if (pixelOffset > available) Invalid();
    stream.SetPosition(start + headerEnd);
    std::vector<uint8_t> palette(size_t(paletteCount * b.paletteEntrySize));
    ReadExact(stream, palette.data(), int64_t(palette.size()));
    stream.SetPosition(start + pixelOffset);

    const bool rle = b.compression == BmpCompression::Rle8 || b.compression == BmpCompression::Rle4;
    const int64_t dataAvailable = available - pixelOffset;
    const int64_t stride = RowStride(b.width, b.bitCount);
    // Plain rows have a known length, so a header that claims more than the stream holds is
    // refused before the image is allocated. Run-length data has no such fixed size.
    if (!rle && stride * b.height > dataAvailable) Invalid();

    const bool indexed = b.bitCount <= 8;
    QImage image(b.width, b.height, indexed ? QImage::Format_Indexed8 : QImage::Format_RGB888);
    if (image.isNull()) Invalid();
    if (indexed) {
        // The table has an entry for each index the depth allows, black where the file gives none,
        // so no decoded pixel points past its end.
        QList<QRgb> colors(int(1) << b.bitCount, qRgb(0, 0, 0));
        for (int64_t i = 0; i < paletteCount; ++i) {
            const uint8_t* e = &palette[size_t(i * b.paletteEntrySize)];
            colors[int(i)] = qRgb(e[2], e[1], e[0]);
        }
        image.setColorTable(colors);
        // Fresh QImage memory is uninitialised, and run-length data may skip pixels.
        image.fill(0);
    }

    if (rle) {
        int64_t size = std::min(dataAvailable, MaxPictureFileBytes);
        // The header's size can only shrink the read, never extend it beyond the bytes present or
        // the limit.
        if (b.sizeImage > 0 && b.sizeImage < size) size = b.sizeImage;
        std::vector<uint8_t> data(static_cast<size_t>(size));
        ReadExact(stream, data.data(), size);
        DecodeRle(b, data, image);
    } else {
        const Channel channels[3] = {Channel(b.masks[0]), Channel(b.masks[1]), Channel(b.masks[2])};
        std::vector<uint8_t> row(static_cast<size_t>(stride));
        for (int32_t r = 0; r < b.height; ++r) {
            if (r % RowBatch == 0) LoadScope::Checkpoint();
            ReadExact(stream, row.data(), stride);
            DecodeRow(b, row.data(), image.scanLine(b.topDown ? r : b.height - 1 - r), channels);
        }
    }
    // The bitmap reports the file's depth, though 16- and 32-bit pixels are now RGB888.
    return Bitmap(std::move(image), b.bitCount, FormatOf(b));
}

void WriteBmpFile(Stream& stream, const QImage& image) {
    // An empty picture writes no bytes at all, not even a header.
    if (image.isNull()) return;
    const bool indexed = image.format() == QImage::Format_Indexed8;
    const QImage rgb = indexed || image.format() == QImage::Format_RGB888 ? image
                                                                          : image.convertToFormat(QImage::Format_RGB888);
    const int bitCount = indexed ? 8 : 24;
    const int64_t w = rgb.width(), h = rgb.height();
    const int64_t stride = RowStride(w, bitCount);
    const int64_t colors = indexed ? rgb.colorCount() : 0;
    const int64_t offBits = FileHeaderSize + InfoHeaderSize + 4 * colors;
    // A 5 x 2 picture at 24 bits has rows of 16 bytes starting at 54, which makes 86 bytes.
    const int64_t total = offBits + stride * h;
    // The zero fill supplies what is not set below: the reserved fields, compression 0 for plain
    // pixels, the fourth byte of each colour and the row padding.
    std::vector<uint8_t> out(static_cast<size_t>(total), 0);
    uint8_t* p = out.data();
    Put16(p, BmpMagic);
    Put32(p + 2, uint32_t(total));
    Put32(p + 10, uint32_t(offBits));
    p += FileHeaderSize;
    Put32(p, InfoHeaderSize);
    Put32(p + 4, uint32_t(w));
    // A positive height marks the rows as bottom-up, matching the flipped copy below.
    Put32(p + 8, uint32_t(h));
    Put16(p + 12, 1);
    Put16(p + 14, uint32_t(bitCount));
    Put32(p + 20, uint32_t(stride * h));
    Put32(p + 32, uint32_t(colors));
    p += InfoHeaderSize;
    for (int64_t i = 0; i < colors; ++i, p += 4) {
        const QRgb c = rgb.color(int(i));
        p[0] = uint8_t(qBlue(c)), p[1] = uint8_t(qGreen(c)), p[2] = uint8_t(qRed(c));
    }
    for (int64_t y = 0; y < h; ++y) {
        const uchar* src = rgb.constScanLine(int(h - 1 - y));
        uint8_t* dst = out.data() + offBits + y * stride;
        if (indexed) {
            std::memcpy(dst, src, size_t(w));
            continue;
        }
        for (int64_t x = 0; x < w; ++x, src += 3, dst += 3) dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
    }
    stream.WriteBuffer(out.data(), total);
}
