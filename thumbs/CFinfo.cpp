/*
 * Turns a FileInfoRecord into a block of fixed size and back, and lets CFinfo load, save and
 * compare such records. Writer and Reader each move one position through the block, so ToBytes and
 * FromBytes must name the fields in the same order and with the same widths. Numbers are stored
 * low byte first on any machine, doubles by their bit pattern.
 */
#include "thumbs/CFinfo.h"

#include "platform/text/Text.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// The sum is 44, so the length byte is at offset 44 and the text starts at 45. The check below
// stops the build if capacity and total size no longer agree.
constexpr int CommentOffset = 4 + 8 + 8 * 4;  // offset, time, eight 32-bit fields
static_assert(CommentOffset + 1 + FileInfoRecord::CommentCapacity == FileInfoRecord::Size);

class Writer {
public:
    explicit Writer(FileInfoRecord::Bytes& bytes) : bytes_(bytes) {}
    void Int32(int32_t value) { Uint(static_cast<uint32_t>(value), 4); }
    void Double(double value) { Uint(std::bit_cast<uint64_t>(value), 8); }
    void Byte(uint8_t value) { bytes_[at_++] = value; }
    template <size_t N>
    void Raw(const std::array<uint8_t, N>& raw) {
        std::copy(raw.begin(), raw.end(), bytes_.begin() + at_);
        at_ += N;
    }

private:
    // For example, 0x01020304 becomes 04 03 02 01, and an Int32 of -1 becomes four FF bytes.
    void Uint(uint64_t value, int width) {
        for (int i = 0; i < width; ++i) bytes_[at_++] = static_cast<uint8_t>(value >> (8 * i));
    }
    FileInfoRecord::Bytes& bytes_;
    size_t at_ = 0;
};

class Reader {
public:
    explicit Reader(const FileInfoRecord::Bytes& bytes) : bytes_(bytes) {}
    int32_t Int32() { return static_cast<int32_t>(static_cast<uint32_t>(Uint(4))); }
    double Double() { return std::bit_cast<double>(Uint(8)); }
    uint8_t Byte() { return bytes_[at_++]; }
    template <size_t N>
    void Raw(std::array<uint8_t, N>& raw) {
        std::copy_n(bytes_.begin() + at_, N, raw.begin());
        at_ += N;
    }

private:
    uint64_t Uint(int width) {
        uint64_t value = 0;
        // The byte is widened before the shift, since a double needs shifts of up to 56 bits.
        for (int i = 0; i < width; ++i) value |= uint64_t(bytes_[at_++]) << (8 * i);
        return value;
    }
    const FileInfoRecord::Bytes& bytes_;
    size_t at_ = 0;
};

}  // namespace

FileInfoRecord::Bytes FileInfoRecord::ToBytes() const {
    Bytes bytes{};
    Writer w(bytes);
    w.Int32(ThumbOffset);
    w.Double(FileTime);
    w.Int32(FileSize);
    w.Int32(FileAttr);
    w.Int32(ImageWidth);
    w.Int32(ImageHeight);
    w.Int32(Planes);
    w.Int32(BitsPerPixel);
    w.Int32(Compression);
    w.Int32(CommentColor);
    w.Byte(CommentLength);
    w.Raw(CommentChars);
    return bytes;
}

FileInfoRecord FileInfoRecord::FromBytes(const Bytes& bytes) {
    FileInfoRecord r;
    Reader in(bytes);
    r.ThumbOffset = in.Int32();
    r.FileTime = in.Double();
    r.FileSize = in.Int32();
    r.FileAttr = in.Int32();
    r.ImageWidth = in.Int32();
    r.ImageHeight = in.Int32();
    r.Planes = in.Int32();
    r.BitsPerPixel = in.Int32();
    r.Compression = in.Int32();
    r.CommentColor = in.Int32();
    // A stored length above the capacity is cut, so the text cannot run past the array.
    r.CommentLength = std::min<uint8_t>(in.Byte(), CommentCapacity);
    in.Raw(r.CommentChars);
    return r;
}

QString FileInfoRecord::CommentText() const {
    const int length = std::min<int>(CommentLength, CommentCapacity);
    return QString::fromUtf8(reinterpret_cast<const char*>(CommentChars.data()), length);
}

void FileInfoRecord::SetCommentText(const QString& text) {
    // The limit counts UTF-8 bytes, not characters; a kana takes three.
    const QByteArray utf8 = Utf8Prefix(text, CommentCapacity);
    // Clearing first keeps the end of a longer old comment out of the saved bytes.
    CommentChars.fill(0);
    std::memcpy(CommentChars.data(), utf8.constData(), static_cast<size_t>(utf8.size()));
    CommentLength = static_cast<uint8_t>(utf8.size());
}

void CFinfo::LoadFromStream(Stream& stream) {
    // The buffer starts with the current values, so a short read replaces only the leading fields:
    // after 12 bytes just ThumbOffset and FileTime are new. If nothing is read, Info stays as it
    // was.
    FileInfoRecord::Bytes bytes = Info.ToBytes();
    const int64_t got = stream.Read(bytes.data(), FileInfoRecord::Size);
    if (got > 0) Info = FileInfoRecord::FromBytes(bytes);
}

void CFinfo::SaveToStream(Stream& stream) const {
    const FileInfoRecord::Bytes bytes = Info.ToBytes();
    stream.WriteBuffer(bytes.data(), FileInfoRecord::Size);
}

void FileInfoRecord::MarkForRebuild() {
    ThumbOffset = -1;
    Compression = 0;
    // A time of -1 makes SameFile fail against a record with a real file time.
    FileTime = -1;
}

bool CFinfo::SameFile(const FileInfoRecord& record) const {
    // Comparing doubles exactly works because the time is stored bit for bit.
    return Info.FileTime == record.FileTime && Info.FileSize == record.FileSize && Info.FileAttr == record.FileAttr;
}
