// A Susie plug-in for the tests, built in several variants (see CMakeLists.txt). The "00IN"
// variants decode the "TSTP" test picture: the magic, int32 width and height, then the pixels
// top row first, 3 bytes each (blue, green, red). The hostile variant (SPI_HOSTILE) takes only
// "BADP" pictures, whose fifth byte picks a fault in the output it hands back.
#include "plugins/spi_abi.h"
#include "spi/testspi.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

// Exports the C entry points of a plug-in, with build macros that leave out single exports or
// change their answers. A host can ask for texts through GetPluginInfo, offer the head of a file
// to IsSupported, read the size with GetPictureInfo and fetch the pixels with GetPicture, which
// passes two LocalAlloc handles to the caller. Calls leave traces in one shared probe, which a
// test reads through GetTstProbe.
#define SPI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A pattern may hold several wildcards, separated by semicolons.
struct Format {
    const char* pattern;
    const char* name;
};

// The variant's one format entry, chosen by SPI_FORMAT_SET.
const Format formatSets[] = {
    {"*.tst", "Test picture"}, {"*.gif;*.png", "GIF and PNG"}, {"*.png;*.gif", "PNG and GIF"},
    {"*.jpg", "JPEG"},         {"*.jpg;*.jpeg", "JPEG"},        {"*.png", "PNG"},
    {"*.bad", "Hostile"},      {"*.tar.gz;x", "Odd"},
};
// SPI_FORMAT_SET is an index and must lie between 0 and 7.
const Format formats[] = {formatSets[SPI_FORMAT_SET]};
constexpr int formatCount = 1;

// The number of bytes IsSupported copies, so a host must hand it at least that many readable
// bytes.
constexpr int HeadSize = 2048;
constexpr int HeaderBytes = 12;

TstProbe probe;
[[maybe_unused]] std::atomic<int> inside{0};

// Copies the bytes because p need not be aligned for an int32; they are read in the machine's own
// byte order.
[[maybe_unused]] int32_t ReadInt32(const unsigned char* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Returns the full length of the text, not the number of bytes written. With length 4, "Test
// plug-in" gives "Test" without a terminator and returns 12; a shorter text is padded with zeros
// up to length.
[[maybe_unused]] int WriteText(char* buffer, int32_t length, const char* text) {
    std::strncpy(buffer, text, static_cast<size_t>(length));
    return static_cast<int>(std::strlen(text));
}

struct InfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
// The struct is copied byte for byte into the handle, so padding between its fields would shift
// what the host reads.
static_assert(sizeof(InfoHeader) == 40);

[[maybe_unused]] SpiHandle AllocHeader(uint32_t bytes, int32_t width, int32_t height, uint16_t bits, uint32_t colours) {
    const SpiHandle h = LocalAlloc(0x42, bytes);
    InfoHeader header = {40, width, height, 1, bits, 0, 0, 0, 0, colours, 0};
    // Copies no more than the handle holds: for a 20-byte handle the header is cut off, although
    // its biSize still says 40.
    std::memcpy(LocalLock(h), &header, bytes < sizeof header ? bytes : sizeof header);
    LocalUnlock(h);
    return h;
}

// Decodes a TSTP picture into a 24-bit bottom-up DIB, reporting each row.
[[maybe_unused]] int32_t DecodeTest(const unsigned char* data, int32_t length, SpiHandle* info, SpiHandle* bits,
                   SusieProgressCallback progress, int32_t cookie) {
    if (length < HeaderBytes || std::memcmp(data, "TSTP", 4) != 0) return 2;
    const int32_t width = ReadInt32(data + 4), height = ReadInt32(data + 8);
    // With both sides at most 4096 the pixel data stays below 51 million bytes, so the int32
    // products further down cannot overflow.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return 2;
    if (int64_t(length) < HeaderBytes + int64_t(width) * height * 3) return 2;
    // Rows are padded to a multiple of 4 bytes: width 3 needs 9 bytes and takes 12, width 4 needs
    // 12 and takes 12.
    const int32_t row = (width * 3 + 3) / 4 * 4;
    const SpiHandle h = AllocHeader(40, width, height, 24, 0);
    const SpiHandle b = LocalAlloc(0x42, static_cast<uint32_t>(row * height));
    auto* out = static_cast<unsigned char*>(LocalLock(b));
    for (int32_t y = 0; y < height; ++y) {
#ifdef SPI_SLOW_ROW_MS
        std::this_thread::sleep_for(std::chrono::milliseconds(SPI_SLOW_ROW_MS));
#endif
        // A nonzero answer cancels the decoding. Both handles are freed here and the caller's info
        // and bits stay untouched.
        if (progress && progress(y, height, cookie) != 0) {
            LocalUnlock(b);
            LocalFree(b);
            LocalFree(h);
            return 1;
        }
        // The source starts with the top row and the DIB with the bottom one, so with height 2
        // source row 0 goes to output row 1.
        std::memcpy(out + (height - 1 - y) * row, data + HeaderBytes + y * width * 3, width * 3);
    }
    if (progress) progress(height, height, cookie);
    LocalUnlock(b);
    *info = h;
    *bits = b;
    return 0;
}

// The values are the picture's fifth byte. DecodeHostile acts on most of them, GetPictureInfo on 7
// and 11; a byte without a name gives the plain 2 x 2 picture.
enum class Fault : unsigned char {
    None = 0,
    NegativeWidth = 1,
    HugeHeight = 2,
    ColourTableBeyondHandle = 3,
    ShortRows = 4,
    ZeroBitsHandle = 5,
    ZeroInfoHandle = 6,
    UnterminatedInfoText = 7,
    FailAfterHandles = 8,
    WidthOverflow = 9,
    HugeColourCount = 10,
    InfoFailsWithHandle = 11,
    ZeroBitCount = 12,
    ShortHeader = 13,
};

// A 2 x 2 picture, or the fault the picture asks for.
[[maybe_unused]] int32_t DecodeHostile(const unsigned char* data, int32_t length, SpiHandle* info, SpiHandle* bits) {
    if (length < 5 || std::memcmp(data, "BADP", 4) != 0) return 2;
    const Fault fault = static_cast<Fault>(data[4]);
    int32_t width = 2, height = 2;
    uint16_t bitCount = 24;
    // Two rows of 2 x 3 bytes, each padded to 8, make the 16 bytes.
    uint32_t colours = 0, headerBytes = 40, rowBytes = 16;
    // The cases change what the header claims or how long it is, never the 16 bytes of pixels.
    // ShortRows thus announces 100 rows of 300 bytes, and ColourTableBeyondHandle 256 colours
    // behind a handle of 40 bytes.
    switch (fault) {
    case Fault::NegativeWidth: width = -5; break;
    case Fault::HugeHeight: height = 0x7fffffff; break;
    case Fault::ColourTableBeyondHandle: bitCount = 8; colours = 256; break;
    case Fault::ShortRows: width = 100; height = 100; break;
    case Fault::WidthOverflow: width = 0x40000000; bitCount = 32; break;
    case Fault::HugeColourCount: bitCount = 8; colours = 0xffffffffu; break;
    case Fault::ZeroBitCount: bitCount = 0; break;
    case Fault::ShortHeader: headerBytes = 20; break;
    default: break;
    }
    const SpiHandle h = fault == Fault::ZeroInfoHandle ? 0 : AllocHeader(headerBytes, width, height, bitCount, colours);
    const SpiHandle b = fault == Fault::ZeroBitsHandle ? 0 : LocalAlloc(0x42, rowBytes);
    *info = h;
    *bits = b;
    // FailAfterHandles reports an error although both handles have been handed out, so they are
    // left for the host to free.
    return fault == Fault::FailAfterHandles ? 1 : 0;
}

}  // namespace

SPI_EXPORT TstProbe* GetTstProbe() { return &probe; }

#ifndef SPI_NO_PLUGININFO
SPI_EXPORT int32_t GetPluginInfo(int32_t infoNo, char* buffer, int32_t length) {
#ifdef SPI_ENDLESS_INFO
    // No number gets the answer 0 here, so a host that lists formats until 0 finds no end.
    return WriteText(buffer, length, infoNo == 0 ? SPI_VERSION : "*.tst");
#else
    if (infoNo == 0) return WriteText(buffer, length, SPI_VERSION);
    if (infoNo == 1) return WriteText(buffer, length, "Test plug-in");
    // Formats come in pairs from 2 on: 2 is the pattern and 3 the name of entry 0. Number 4 gives
    // entry 1, which is past the single format, and the answer 0 ends the list.
    const int entry = (infoNo - 2) / 2;
    if (infoNo < 0 || entry >= formatCount) return 0;
    return WriteText(buffer, length, infoNo % 2 == 0 ? formats[entry].pattern : formats[entry].name);
#endif
}
#endif

#ifndef SPI_NO_ISSUPPORTED
SPI_EXPORT int32_t IsSupported(const char*, const void* head) {
    // The head is kept even when the picture is then turned down.
    std::memcpy(probe.head, head, HeadSize);
#ifdef SPI_HOSTILE
    return std::memcmp(head, "BADP", 4) == 0;
#else
    return std::memcmp(head, "TSTP", 4) == 0;
#endif
}
#endif

#ifndef SPI_NO_GETPICTUREINFO
SPI_EXPORT int32_t GetPictureInfo(const void* buffer, int32_t length, uint32_t, SusiePictureInfo* info) {
    const auto* data = static_cast<const unsigned char*>(buffer);
    probe.infoLength = length;
    if (length >= 5 && std::memcmp(data, "BADP", 4) == 0) {
        const Fault fault = static_cast<Fault>(data[4]);
        if (fault == Fault::UnterminatedInfoText) {
            // The eight letters fill the handle completely, leaving no room for a terminating
            // zero.
            info->hInfo = LocalAlloc(0x42, 8);
            std::memcpy(LocalLock(info->hInfo), "ABCDEFGH", 8);
            LocalUnlock(info->hInfo);
        } else if (fault == Fault::InfoFailsWithHandle) {
            // The handle is set even though the call fails.
            info->hInfo = LocalAlloc(0x42, 4);
            return 1;
        }
        return 0;
    }
    if (length < HeaderBytes || std::memcmp(data, "TSTP", 4) != 0) return 2;
    info->width = ReadInt32(data + 4);
    info->height = ReadInt32(data + 8);
    info->colorDepth = 24;
    return 0;
}
#endif

#ifndef SPI_NO_GETPICTURE
SPI_EXPORT int32_t GetPicture(const void* buffer, int32_t length, uint32_t, SpiHandle* info, SpiHandle* bits,
                              SusieProgressCallback progress, int32_t cookie) {
    // Two callers inside at once would mean the host does not serialise its calls.
    if (inside.fetch_add(1) != 0) ++probe.overlaps;
    // Holds the caller inside for a moment, so that overlapping calls are more likely to be
    // noticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ++probe.calls;
    probe.pictureLength = length;
    const auto* data = static_cast<const unsigned char*>(buffer);
    const int32_t result = length >= 4 && std::memcmp(data, "BADP", 4) == 0
                               ? DecodeHostile(data, length, info, bits)
                               : DecodeTest(data, length, info, bits, progress, cookie);
    // Every decoding result passes through here; a return before it would make all later calls
    // count as overlaps.
    inside.fetch_sub(1);
    return result;
}
#endif

#ifdef SPI_ARCHIVE
// The archive functions do no work and return 1 whatever they are called with.
SPI_EXPORT int32_t GetArchiveInfo() { return 1; }
SPI_EXPORT int32_t GetFileInfo() { return 1; }
#ifndef SPI_NO_GETFILE
SPI_EXPORT int32_t GetFile() { return 1; }
#endif
#endif
