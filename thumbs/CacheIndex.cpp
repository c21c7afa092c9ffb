#include "thumbs/CacheIndex.h"

#include "baselib/Utils1.h"
#include "thumbs/CompressedThumb.h"

namespace {

constexpr int32_t MaxNameBlockBytes = 64 << 20;  // far beyond any folder's names; bounds the read
constexpr int32_t BmpFileHeaderBytes = 14;
constexpr int32_t MinBmpImageBytes = 54;

[[noreturn]] void Damaged(const QString& why) { throw ECacheDamaged(QStringLiteral("縮小画像ファイルが壊れています: ") + why); }

MemoryStream ReadBlock(Stream& source, int32_t maxLength) {
    MemoryStream block;
    try {
        ReadSizedBlock(block, source, maxLength);
    } catch (const EStreamError&) {
        Damaged(QStringLiteral("block"));
    }
    return block;
}

std::vector<QString> SplitNames(const std::vector<uint8_t>& bytes) {
    std::vector<QString> names;
    size_t start = 0;
    for (size_t i = 0; i <= bytes.size(); ++i) {
        const bool end = i == bytes.size();
        if (!end && bytes[i] != '\r' && bytes[i] != '\n') continue;
        if (!end || i > start)
            names.push_back(QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()) + start, qsizetype(i - start)));
        if (!end && bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return names;
}

// The bytes a thumbnail needs at least, read from its first bytes in the data file.
void CheckThumbPlace(const FileInfoRecord& r, int64_t dataFileSize) {
    if (r.ThumbOffset < 0) return;
    const int64_t least = r.Compression == 0 ? MinBmpImageBytes : 4;
    if (int64_t(r.ThumbOffset) + least > dataFileSize) Damaged(QStringLiteral("offset"));
}

}  // namespace

bool IsSafeEntryName(const QString& name) {
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/')) return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return true;
}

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

    index.Names = SplitNames(ReadBlock(source, MaxNameBlockBytes).Bytes());
    for (const QString& name : index.Names)
        if (!IsSafeEntryName(name)) Damaged(QStringLiteral("name"));

    const int64_t recordBytes = int64_t(index.Names.size()) * FileInfoRecord::Size;
    MemoryStream records = ReadBlock(source, int32_t(std::min<int64_t>(recordBytes, INT32_MAX)));
    if (int64_t(records.Bytes().size()) != recordBytes) Damaged(QStringLiteral("records"));
    index.Records.reserve(index.Names.size());
    for (size_t i = 0; i < index.Names.size(); ++i) {
        FileInfoRecord::Bytes bytes;
        records.ReadBuffer(bytes.data(), bytes.size());
        FileInfoRecord r = FileInfoRecord::FromBytes(bytes);
        if (r.Compression < 0 || r.Compression > 3) Damaged(QStringLiteral("compression"));
        CheckThumbPlace(r, dataFileSize);
        index.Records.push_back(r);
    }
    return index;
}
