#pragma once
// The per-file entry of a folder's catalogue and its 147-byte record in the cache index.
#include "platform/text/Object.h"
#include "platform/files/Streams.h"

#include <QString>
#include <array>
#include <cstdint>

struct FileInfoRecord {
    static constexpr int Size = 147;            // packed, little-endian, field by field
    static constexpr int CommentCapacity = 102; // bytes of UTF-8 after the comment's length byte
    static constexpr int32_t NewCommentColor = 0xFFFFFF;  // white, the colour of a new entry
    static constexpr double MovedInTime = -2;  // a time no folder search reports, as the rebuild mark's
    using Bytes = std::array<uint8_t, Size>;

    int32_t ThumbOffset = 0;   // where the thumbnail starts in the data file; -1 = none
    double FileTime = 0;       // last write, as FileDateTime gives it
    int32_t FileSize = 0;      // low 32 bits
    int32_t FileAttr = 0;
    int32_t ImageWidth = 0;
    int32_t ImageHeight = 0;
    int32_t Planes = 0;
    int32_t BitsPerPixel = 0;
    int32_t Compression = 0;   // 0 = plain BMP file image; 1..3 = compressed thumbnail at that level
    int32_t CommentColor = 0;  // background of the long-comment editor
    uint8_t CommentLength = 0;
    std::array<uint8_t, CommentCapacity> CommentChars = {};

    Bytes ToBytes() const;
    // A length byte beyond the capacity is clamped to it.
    static FileInfoRecord FromBytes(const Bytes& bytes);

    // The entry loses its thumbnail and its file no longer counts as unchanged, so the next refresh
    // builds it again; the comment fields stay. Its time is one no folder search reports.
    void MarkForRebuild();
    bool MarkedForRebuild() const { return FileTime < 0; }
    // Marked for rebuilding as the entry of a picture moved in from another folder, which the folder's
    // next opening builds.
    void MarkMovedIn() {
        MarkForRebuild();
        FileTime = MovedInTime;
    }
    bool MovedIn() const { return FileTime == MovedInTime; }
    // A short comment, or a colour other than the white of a new entry.
    bool HasComment() const { return CommentLength > 0 || CommentColor != NewCommentColor; }
    // The comment fields (colour, length and text) of other.
    void CopyCommentFrom(const FileInfoRecord& other) {
        CommentColor = other.CommentColor;
        CommentLength = other.CommentLength;
        CommentChars = other.CommentChars;
    }

    QString CommentText() const;
    // Stores text cut to the capacity at a character boundary; the unused bytes become zero.
    void SetCommentText(const QString& text);
};

class CFinfo : public Object {
public:
    FileInfoRecord Info;

    // Reads up to 147 bytes at the stream's position; bytes the stream cannot supply keep their values.
    void LoadFromStream(Stream& stream);
    // Writes the 147 bytes at the stream's position.
    void SaveToStream(Stream& stream) const;
    void GetInfo(FileInfoRecord& record) const { record = Info; }
    void SetInfo(const FileInfoRecord& record) { Info = record; }
    // The same last-write time (exact), size and attributes; nothing else counts.
    bool SameFile(const FileInfoRecord& record) const;
    int32_t GetThumbOffset() const { return Info.ThumbOffset; }
};
