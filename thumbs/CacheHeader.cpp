/*
 * Turns the cache index header into its fixed 284 bytes and back, with little-endian integers at
 * fixed offsets and each text stored as a length byte followed by its bytes. Encode starts from
 * zeroed bytes, so what a short text leaves unused stays zero. Decode judges nothing: its caller
 * has to test the magic and the ranges.
 */
#include "thumbs/CacheHeader.h"

#include "platform/text/Text.h"

#include <algorithm>
#include <cstring>

namespace {

void PutInt(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t GetInt(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// capacity must not exceed 255, or the length byte would wrap.
void PutShortString(uint8_t* p, const QByteArray& text, int capacity) {
    const int n = std::min<int>(text.size(), capacity);
    p[0] = uint8_t(n);
    std::memcpy(p + 1, text.constData(), size_t(n));
}

QByteArray GetShortString(const uint8_t* p, int capacity) {
    return QByteArray(reinterpret_cast<const char*>(p + 1), std::min<int>(p[0], capacity));
}

}  // namespace

void CacheHeader::SetFolder(const QString& folder) { FolderPath = Utf8Prefix(folder, FolderCapacity); }

std::array<uint8_t, CacheHeader::Size> CacheHeader::Encode() const {
    std::array<uint8_t, Size> b{};
    PutShortString(b.data(), Magic, 11);
    PutInt(b.data() + 12, uint32_t(EntryCount));
    PutInt(b.data() + 16, uint32_t(ThumbWidth));
    PutInt(b.data() + 20, uint32_t(ThumbHeight));
    // One length byte and up to 255 text bytes fill offsets 24 to 279, right up to the serial at
    // 280.
    PutShortString(b.data() + 24, FolderPath, FolderCapacity);
    PutInt(b.data() + 280, VolumeSerial);
    return b;
}

CacheHeader CacheHeader::Decode(const uint8_t* b) {
    CacheHeader h;
    // As many bytes as the length byte says, so that a longer magic does not match.
    h.Magic = QByteArray(reinterpret_cast<const char*>(b + 1), b[0]);
    h.EntryCount = int32_t(GetInt(b + 12));
    h.ThumbWidth = int32_t(GetInt(b + 16));
    h.ThumbHeight = int32_t(GetInt(b + 20));
    h.FolderPath = GetShortString(b + 24, FolderCapacity);
    h.VolumeSerial = GetInt(b + 280);
    return h;
}
