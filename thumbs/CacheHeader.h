#pragma once
// The 284-byte header that opens a folder's cache index.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

struct CacheHeader {
    static constexpr int Size = 284;
    static constexpr int FolderCapacity = 255;
    static inline const QByteArray MagicText = QByteArrayLiteral("QUIMBO_A001");

    QByteArray Magic = MagicText;  // the bytes after the length byte, as stored
    int32_t EntryCount = 0;
    int32_t ThumbWidth = 0;
    int32_t ThumbHeight = 0;
    QByteArray FolderPath;  // UTF-8, at most FolderCapacity bytes
    uint32_t VolumeSerial = 0;

    bool MagicMatches() const { return Magic == MagicText; }
    void SetFolder(const QString& folder);

    std::array<uint8_t, Size> Encode() const;
    static CacheHeader Decode(const uint8_t* bytes);  // bytes holds Size bytes
};
