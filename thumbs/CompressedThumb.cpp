/*
 * Packs a thumbnail's BMP file image into a length-prefixed zlib stream and restores it. Packing
 * replaces bytes by their difference from the byte one pixel earlier, puts that distance in front
 * and deflates the whole; restoring undoes the steps in reverse. Because the distance travels with
 * the data, reading needs neither the pixel depth nor the level.
 */
#include "thumbs/CompressedThumb.h"

#include "baselib/Utils1.h"
#include "platform/text/Errors.h"

#include <algorithm>
#include <array>
#include <zlib.h>

namespace {

constexpr std::array<int, 4> ZlibLevels = {0, 1, Z_DEFAULT_COMPRESSION, 9};
constexpr size_t HeadersSize = MinBmpImageBytes;
constexpr size_t BitsPerPixelAt = 14 + 14; // bits-per-pixel field of the information header
constexpr size_t InflateChunk = 4096;
constexpr int MaxDeltaStep = 4;

// The filter distance: the size of one pixel in bytes, 1 for packed pixels, 0 for unusual depths.
uint8_t DeltaStepOf(const std::vector<uint8_t>& image) {
    if (image.size() < HeadersSize) throw EReadError();
    const int bits = image[BitsPerPixelAt] | image[BitsPerPixelAt + 1] << 8;
    // 24 bits give 3, 1 to 8 bits give 1, and 48 bits would give 6, which is stored as 0 and turns
    // the filter off.
    const int step = std::max(bits / 8, 1);
    return static_cast<uint8_t>(step > MaxDeltaStep ? 0 : step);
}

int ZlibLevelFor(int32_t level) {
    const size_t index = std::min<size_t>(static_cast<uint8_t>(level), ZlibLevels.size() - 1);
    return ZlibLevels[index];
}

// The longest block that compressing a thumbnail image can give; longer ones are refused unread.
int32_t MaxStoredBytes() { return static_cast<int32_t>(compressBound(static_cast<uLong>(1 + MaxThumbImageBytes))); }

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& packed) {
    z_stream zs = {};
    if (inflateInit(&zs) != Z_OK) throw EReadError();
    zs.next_in = const_cast<Bytef*>(packed.data());
    zs.avail_in = static_cast<uInt>(packed.size());
    // One byte for the filter distance, then at most the largest image.
    constexpr auto limit = static_cast<size_t>(1 + MaxThumbImageBytes);
    std::vector<uint8_t> out;
    int rc = Z_OK;
    // The output may pass the limit by at most one chunk before the loop stops. Cut input ends it
    // too, since inflate returns Z_BUF_ERROR once it can make no progress.
    while (rc == Z_OK && out.size() <= limit) {
        const size_t had = out.size();
        out.resize(had + InflateChunk);
        zs.next_out = out.data() + had;
        zs.avail_out = static_cast<uInt>(InflateChunk);
        rc = inflate(&zs, Z_NO_FLUSH);
        out.resize(out.size() - zs.avail_out);
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END || out.empty() || out.size() > limit) throw EReadError();
    return out;
}

}  // namespace

int32_t ThumbCompressionFor(int32_t setting) { return std::clamp(setting, 0, 3); }

void CompressBitmap(std::vector<uint8_t> bmpImage, Stream& target, int32_t level) {
    const uint8_t d = DeltaStepOf(bmpImage);
    // Runs from the end so that image byte p - d is still unfiltered when it is subtracted: with d
    // = 1, the bytes 10, 12, 15 become 10, 2, 3. The first d bytes stay as they are.
    for (size_t p = bmpImage.size() - 1; d != 0 && p >= d; --p) bmpImage[p] = uint8_t(bmpImage[p] - bmpImage[p - d]);
    bmpImage.insert(bmpImage.begin(), d);

    uLongf packedSize = compressBound(static_cast<uLong>(bmpImage.size()));
    MemoryStream packed;
    packed.Bytes().resize(packedSize);
    if (compress2(packed.Bytes().data(), &packedSize, bmpImage.data(), static_cast<uLong>(bmpImage.size()),
                  ZlibLevelFor(level)) != Z_OK)
        throw EWriteError();
    // compress2 has replaced the bound in packedSize with the real length, so the unused tail is
    // cut off before writing.
    packed.SetSize(static_cast<int64_t>(packedSize));
    WriteSizedBlock(packed, target);
}

std::vector<uint8_t> DecompressBitmap(Stream& source) {
    MemoryStream block;
    ReadSizedBlock(block, source, MaxStoredBytes());
    std::vector<uint8_t> image = Inflate(block.Bytes());
    const size_t d = image.front();
    image.erase(image.begin());
    // Runs forward, because each sum needs the already restored byte before it: 10, 2, 3 becomes
    // 10, 12, 15 again.
    for (size_t p = d; d != 0 && p < image.size(); ++p) image[p] = uint8_t(image[p] + image[p - d]);
    return image;
}
