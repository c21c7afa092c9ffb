/*
 * Writes a folder's cache index as three length-prefixed blocks and reads it back from bytes that
 * may be damaged. Decoding takes header, names and records in that order; a fault in the structure
 * raises ECacheDamaged, while a record whose thumbnail cannot fit is only marked for rebuilding.
 * Names and records belong together by position alone, so both vectors must keep the same order.
 * Two further checks look at the thumbnails themselves, one at the first stored bytes and one at a
 * restored image.
 */
#include "thumbs/CacheIndex.h"

#include "baselib/Utils1.h"
#include "thumbs/CompressedThumb.h"

#include <QSet>
#include <cstdlib>

namespace {

constexpr int32_t MaxNameBlockBytes = 64 << 20;  // far beyond any folder's names; bounds the read

[[noreturn]] void Damaged(const QString& why) { throw ECacheDamaged(QStringLiteral("縮小画像ファイルが壊れています: ") + why); }

// A stream error becomes ECacheDamaged here, so DecodeCacheIndex reports an unreadable block like
// any other damage.
MemoryStream ReadBlock(Stream& source, int32_t maxLength) {
    MemoryStream block;
    try {
        ReadSizedBlock(block, source, maxLength);
    } catch (const EStreamError&) {
        Damaged(QStringLiteral("block"));
    }
    return block;
}

// Calls each(start, length) for every name of a name block: each ends in CR LF, the last may lack
// it. A lone CR or LF stays inside its name, where the name check refuses it.
template <class Each>
void ForEachName(const std::vector<uint8_t>& bytes, Each each) {
    size_t start = 0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != '\r' || bytes[i + 1] != '\n') continue;
        each(start, i - start);
        // Steps onto the LF, and the loop's own increment then passes it. For "a", CR, LF, "b" the
        // calls are (0, 1) and, after the loop, (3, 1).
        start = ++i + 1;
    }
    if (start < bytes.size()) each(start, bytes.size() - start);
}

int64_t CountNames(const std::vector<uint8_t>& bytes) {
    int64_t n = 0;
    ForEachName(bytes, [&n](size_t, size_t) { ++n; });
    return n;
}

// The names, each checked, and none twice.
std::vector<QString> SplitNames(const std::vector<uint8_t>& bytes) {
    std::vector<QString> names;
    QSet<QString> seen;
    ForEachName(bytes, [&](size_t start, size_t length) {
        QString name = QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()) + start, qsizetype(length));
        // Duplicates are compared as decoded text, case-sensitively, so different bytes that
        // decode to the same string also count as one name twice.
        if (!IsSafeEntryName(name) || seen.contains(name)) Damaged(QStringLiteral("name"));
        seen.insert(name);
        names.push_back(std::move(name));
    });
    return names;
}

// Whether a data file of dataFileSize bytes can hold the least a thumbnail of the record needs.
bool ThumbFits(const FileInfoRecord& r, int64_t dataFileSize) {
    if (r.Compression < 0 || r.Compression > 3) return false;
    // A plain image needs at least its 54 header bytes, a compressed one its 4-byte length: a
    // plain thumbnail at offset 1000 needs a data file of 1054 bytes or more. The sum is 64-bit
    // because an offset near the int32 limit would overflow.
    const int64_t least = r.Compression == 0 ? MinBmpImageBytes : 4;
    return r.ThumbOffset < 0 || int64_t(r.ThumbOffset) + least <= dataFileSize;
}

uint32_t UIntAt(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

bool ThumbnailHeadReads(Stream& data, const FileInfoRecord& r, int64_t dataFileSize) {
    if (r.ThumbOffset < 0) return true;
    uint8_t head[BmpFileHeaderBytes];
    data.SetPosition(r.ThumbOffset);
    const int64_t want = r.Compression == 0 ? BmpFileHeaderBytes : 4;
    if (data.Read(head, want) != want) return false;
    // A BMP header holds the whole file's length at offset 2, whereas a compressed block's prefix
    // leaves out its own 4 bytes, which are added here.
    const int64_t length = r.Compression == 0 ? UIntAt(head + 2) : 4 + int64_t(UIntAt(head));
    if (r.Compression == 0 && (head[0] != 'B' || head[1] != 'M' || length < MinBmpImageBytes || length > MaxThumbImageBytes))
        return false;
    // More than 4 rules out a compressed block with nothing after its length.
    return length > 4 && r.ThumbOffset + length <= dataFileSize;
}

void CheckThumbImage(const std::vector<uint8_t>& image, int32_t width, int32_t height) {
    const auto intAt = [&image](size_t at) { return int32_t(UIntAt(image.data() + at)); };
    // The size test comes first because the fields read after it lie within the first 54 bytes. A
    // BMP height may be negative for rows stored top-down, so only its magnitude counts; it is
    // widened before abs because the lowest int32 has no positive counterpart.
    const bool ok = image.size() >= size_t(MinBmpImageBytes) && image[0] == 'B' && image[1] == 'M' &&
                    intAt(BmpFileHeaderBytes) >= 40 && intAt(18) == width && std::abs(int64_t(intAt(22))) == height &&
                    (image[28] | image[29] << 8) == 24;
    if (!ok) throw EReadError();
}

// Refusing control characters also keeps CR LF out of names, which lets it separate them in the
// name block.
bool IsSafeEntryName(const QString& name) {
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/')) return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return true;
}

// Nothing is checked here: the names must already pass IsSafeEntryName and there must be one
// record per name, or DecodeCacheIndex will refuse the result.
std::vector<uint8_t> EncodeCacheIndex(const CacheIndexData& index) {
    MemoryStream out;
    const auto header = index.Header.Encode();
    MemoryStream headerBlock(std::vector<uint8_t>(header.begin(), header.end()));
    WriteSizedBlock(headerBlock, out);
    MemoryStream names;
    for (const QString& name : index.Names) {
        const QByteArray utf8 = name.toUtf8() + "\r\n";
        names.WriteBuffer(utf8.constData(), utf8.size());
    }
    WriteSizedBlock(names, out);
    MemoryStream records;
    for (const FileInfoRecord& r : index.Records) {
        const auto bytes = r.ToBytes();
        records.WriteBuffer(bytes.data(), bytes.size());
    }
    WriteSizedBlock(records, out);
    return out.Bytes();
}

// Does not test the magic; the caller asks MagicMatches.
CacheHeader ReadCacheHeader(Stream& source) {
    MemoryStream block;
    if (ReadSizedBlock(block, source, CacheHeader::Size) != CacheHeader::Size) throw EReadError();
    return CacheHeader::Decode(block.Bytes().data());
}

CacheIndexData DecodeCacheIndex(Stream& source, int64_t dataFileSize) {
    CacheIndexData index;
    MemoryStream header = ReadBlock(source, CacheHeader::Size);
    if (header.Bytes().size() != size_t(CacheHeader::Size)) Damaged(QStringLiteral("header"));
    index.Header = CacheHeader::Decode(header.Bytes().data());
    if (!index.Header.MagicMatches()) Damaged(QStringLiteral("magic"));
    const auto sideOk = [](int32_t side) { return side >= 1 && side <= MaxThumbSide; };
    if (!sideOk(index.Header.ThumbWidth) || !sideOk(index.Header.ThumbHeight)) Damaged(QStringLiteral("size"));

    // The records are read before the names become strings: a name block that its records do not
    // back must not turn into millions of them.
    const MemoryStream names = ReadBlock(source, MaxNameBlockBytes);
    // The names dictate the exact size of the record block: 3 names call for 441 bytes. The
    // product is 64-bit because a full block of bare CR LF pairs would count 33,554,432 names and
    // need 4,932,501,504 bytes, more than an int32 length can state.
    const int64_t recordBytes = CountNames(names.Bytes()) * FileInfoRecord::Size;
    MemoryStream records = ReadBlock(source, int32_t(std::min<int64_t>(recordBytes, INT32_MAX)));
    if (int64_t(records.Bytes().size()) != recordBytes) Damaged(QStringLiteral("records"));
    index.Names = SplitNames(names.Bytes());
    index.Records.reserve(index.Names.size());
    // The number of names, not the header's EntryCount, decides how many records are read.
    for (size_t i = 0; i < index.Names.size(); ++i) {
        FileInfoRecord::Bytes bytes;
        records.ReadBuffer(bytes.data(), bytes.size());
        FileInfoRecord r = FileInfoRecord::FromBytes(bytes);
        // One bad record costs only its own thumbnail; its name and comment survive and the rest
        // of the index stays usable.
        if (!ThumbFits(r, dataFileSize)) r.MarkForRebuild();
        index.Records.push_back(r);
    }
    return index;
}
