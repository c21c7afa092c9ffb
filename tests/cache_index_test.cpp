// The cache index's byte layout, and the checks that keep a damaged or hostile index from being adopted.
#include "thumbs/CacheIndex.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <cstring>
#include <functional>
#include <limits>

namespace {

using Bytes = std::vector<uint8_t>;

// Pretended length of the thumbnail data file. Offsets in the tests are measured against it: a BMP
// needs 54 bytes from its offset and a compressed thumbnail 4, so 946 and 996 are the last valid
// offsets.
constexpr int64_t DataSize = 1000;

int32_t IntAt(const Bytes& b, size_t at) {
    // The casts come before the shifts because a uint8_t would otherwise be promoted to int, and a
    // byte of 128 or more shifted by 24 would run into the sign bit.
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

// Overwrites four existing bytes and does not grow b, so at + 3 must lie inside it. Going through
// uint32_t makes -1 come out as four FF bytes.
void PutInt(Bytes& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(uint32_t(v) >> (8 * i));
}

// The declared length is written as given, even when it disagrees with the payload; the damage
// tests rely on that. The overload below declares the true length.
Bytes Block(int32_t declaredLength, const Bytes& payload) {
    Bytes out(4);
    PutInt(out, 0, declaredLength);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes Block(const Bytes& payload) { return Block(int32_t(payload.size()), payload); }

Bytes ToBytes(const QByteArray& text) { return Bytes(text.begin(), text.end()); }

// Offset and compression are what the tests vary. The other fields hold distinct values, and the
// comment is not ASCII, so that a lost or shifted field shows.
FileInfoRecord Record(int32_t offset, int32_t compression) {
    FileInfoRecord r;
    r.ThumbOffset = offset;
    r.Compression = compression;
    r.FileSize = 4321;
    r.ImageWidth = 4000;
    r.ImageHeight = 3000;
    r.SetCommentText(QStringLiteral("コメント"));
    return r;
}

// Width and height differ so that swapping them is noticed, and the folder holds multi-byte
// characters because its stored length counts UTF-8 bytes.
CacheHeader GoodHeader() {
    CacheHeader h;
    h.EntryCount = 2;
    h.ThumbWidth = 128;
    h.ThumbHeight = 96;
    h.SetFolder(QStringLiteral("/photos/旅行"));
    h.VolumeSerial = 0x12345678;
    return h;
}

// The raw pieces of an index, which a case may damage before they are joined.
struct Parts {
    // The 284 header bytes without the block length in front. Offsets used on it are: 0 magic
    // length, 1 magic text, 12 entry count, 16 width, 20 height, 24 folder length, 25 folder text,
    // 280 volume serial. In the joined index they lie 4 higher.
    Bytes header;
    QByteArray names = "a.jpg\r\nb.png\r\n";
    Bytes records;

    Parts() {
        const auto h = GoodHeader().Encode();
        header.assign(h.begin(), h.end());
        SetRecords({Record(0, 0), Record(100, 2)});
    }
    // Replaces the records and leaves names and entry count as they are, so a caller can make the
    // numbers disagree on purpose.
    void SetRecords(const std::vector<FileInfoRecord>& list) {
        records.clear();
        for (const FileInfoRecord& r : list) {
            const auto b = r.ToBytes();
            records.insert(records.end(), b.begin(), b.end());
        }
    }
    // Lengths are taken from the pieces as they now are. A header cut to 283 bytes is therefore
    // declared as 283, and the decoder meets a wrong size inside intact framing.
    Bytes Join() const {
        Bytes out = Block(header);
        for (const Bytes& b : {Block(ToBytes(names)), Block(records)}) out.insert(out.end(), b.begin(), b.end());
        return out;
    }
};

CacheIndexData Decode(const Bytes& bytes, int64_t dataSize = DataSize) {
    MemoryStream source(bytes);
    return DecodeCacheIndex(source, dataSize);
}

TEST(CacheIndex, LayoutOfOneEntry) {
    CacheIndexData index;
    index.Header = GoodHeader();
    index.Header.EntryCount = 1;
    index.Names = {"a.jpg"};
    index.Records = {Record(0, 0)};
    const Bytes b = EncodeCacheIndex(index);

    // Three blocks, each behind a 4-byte length: the header, the names ("a.jpg" and its line end,
    // 7 bytes) and one record of 147. This puts the names' length at 288, their text at 292, the
    // records' length at 299 and the record at 303.
    ASSERT_EQ(b.size(), size_t(4 + 284 + 4 + 7 + 4 + 147));
    EXPECT_EQ(IntAt(b, 0), 284);
    // The magic text is stored behind a length byte: 1 + 11 bytes fill the header up to the entry
    // count at 12.
    EXPECT_EQ(b[4], 11);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&b[5]), 11), "QUIMBO_A001");
    EXPECT_EQ(IntAt(b, 4 + 12), 1);
    EXPECT_EQ(IntAt(b, 4 + 16), 128);
    EXPECT_EQ(IntAt(b, 4 + 20), 96);
    const QByteArray folder = QStringLiteral("/photos/旅行").toUtf8();
    // One byte holds the folder's length, here 14: 8 for "/photos/" and 3 for each of the two
    // characters after it.
    EXPECT_EQ(b[4 + 24], folder.size());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&b[4 + 25]), folder.size()), folder);
    // The unused part of the folder field must be zero right up to the volume serial.
    for (size_t i = 4 + 25 + folder.size(); i < 4 + 280; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(uint32_t(IntAt(b, 4 + 280)), 0x12345678u);

    EXPECT_EQ(IntAt(b, 288), 7);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&b[292]), 7), "a.jpg\r\n");
    EXPECT_EQ(IntAt(b, 299), 147);
    const auto record = Record(0, 0).ToBytes();
    EXPECT_TRUE(std::equal(record.begin(), record.end(), b.begin() + 303));
}

TEST(CacheIndex, FolderPathIsCutAtACharacterBoundary) {
    CacheHeader h = GoodHeader();
    h.SetFolder('/' + QString(100, QChar(0x3042)));  // 301 bytes of UTF-8
    const auto b = h.Encode();
    ASSERT_EQ(b[24], 253);  // "/" and 84 three-byte characters: 84 more would need 256
    const QByteArray stored(reinterpret_cast<const char*>(&b[25]), 253);
    // The field has room for 255 bytes, from 25 to 279. Cutting there would keep two bytes of the
    // 85th character, which fromUtf8 would turn into a replacement character; the cut at 1 + 84 *
    // 3 = 253 avoids that.
    EXPECT_EQ(QString::fromUtf8(stored), '/' + QString(84, QChar(0x3042)));
    for (size_t i = 25 + 253; i < 280; ++i) EXPECT_EQ(b[i], 0) << i;
}

TEST(CacheIndex, RoundTripAndEmptyIndex) {
    CacheIndexData index;
    index.Header = GoodHeader();
    index.Header.EntryCount = 7;  // readers go by the names, not by this count
    index.Names = {"a.jpg", "写真 1.JPG", ".hidden"};
    // Besides an ordinary record these are one without a thumbnail (offset -1) and one whose 4
    // bytes end exactly at DataSize. All must come back byte for byte.
    index.Records = {Record(0, 0), Record(-1, 0), Record(996, 3)};
    const CacheIndexData back = Decode(EncodeCacheIndex(index));
    EXPECT_EQ(back.Names, index.Names);
    ASSERT_EQ(back.Records.size(), index.Records.size());
    for (size_t i = 0; i < back.Records.size(); ++i) EXPECT_EQ(back.Records[i].ToBytes(), index.Records[i].ToBytes());
    // The count of 7 comes back unchanged although there are three names: decoding does not
    // correct it.
    EXPECT_EQ(back.Header.Encode(), index.Header.Encode());

    CacheIndexData empty;
    empty.Header = GoodHeader();
    const Bytes b = EncodeCacheIndex(empty);
    // Empty name and record blocks still write their lengths, so 8 bytes follow the header block.
    ASSERT_EQ(b.size(), size_t(4 + 284 + 4 + 4));
    EXPECT_EQ(IntAt(b, 288), 0);
    EXPECT_EQ(IntAt(b, 292), 0);
    // With no records there is nothing to look for in the data, so a data size of 0 is accepted.
    const CacheIndexData none = Decode(b, 0);
    EXPECT_TRUE(none.Names.empty());
    EXPECT_TRUE(none.Records.empty());
}

TEST(CacheIndex, AcceptsTheEdgesOfWhatIsValid) {
    Parts p;
    PutInt(p.header, 16, 1);
    PutInt(p.header, 20, 512);
    p.names = "a.jpg\r\nb.png";  // the last name may lack its line end
    // 946 + 54 and 996 + 4 both come to exactly 1000; one byte further on is tested below as out
    // of range.
    p.SetRecords({Record(946, 0), Record(996, 1)});  // a BMP's 54 bytes and a compressed thumbnail's 4 fit
    const CacheIndexData index = Decode(p.Join());
    EXPECT_EQ(index.Names, (std::vector<QString>{"a.jpg", "b.png"}));
    EXPECT_EQ(index.Header.ThumbWidth, 1);
    EXPECT_EQ(index.Header.ThumbHeight, 512);
}

TEST(CacheIndex, ReadCacheHeaderReadsOnlyTheFirstBlock) {
    const Bytes good = Parts().Join();
    // The source ends right behind the header block, so an attempt to read the names as well would
    // fail.
    MemoryStream source(Bytes(good.begin(), good.begin() + 4 + 284));
    EXPECT_EQ(ReadCacheHeader(source).Encode(), GoodHeader().Encode());

    MemoryStream cut(Bytes(good.begin(), good.begin() + 100));
    EXPECT_THROW(ReadCacheHeader(cut), EReadError);
    // Here the block itself is whole and declares 283 bytes; it is the size that must be rejected.
    // ReadCacheHeader signals both failures with EReadError, while the tests of DecodeCacheIndex
    // expect ECacheDamaged.
    Parts shortHeader;
    shortHeader.header.resize(283);
    MemoryStream shortSource(shortHeader.Join());
    EXPECT_THROW(ReadCacheHeader(shortSource), EReadError);
}

TEST(CacheIndex, EveryCutIndexIsRefused) {
    const Bytes good = Parts().Join();
    // The whole index must decode first, or the loop would pass for reasons unrelated to the cut.
    ASSERT_NO_THROW(Decode(good));
    // Runs from an empty source to one byte short of the full 604 bytes, and so also cuts exactly
    // between blocks, for instance at 288, where what is left looks complete in itself.
    for (size_t length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_THROW(Decode(Bytes(good.begin(), good.begin() + length)), ECacheDamaged);
    }
}

struct DamageCase {
    const char* what;
    std::function<void(Parts&)> damage;
};

// With records equal to the number of names, the name text is the only thing wrong; with any other
// number the mismatch is the damage.
std::function<void(Parts&)> Names(const char* text, int records) {
    // Captures the pointer and not the text, so text must outlive the returned function; the
    // string literals passed here do.
    return [text, records](Parts& p) {
        p.names = text;
        p.SetRecords(std::vector<FileInfoRecord>(size_t(records), Record(0, 0)));
    };
}

// The first record stays valid, which lets a test check that damage to the second does not spread.
std::function<void(Parts&)> SecondRecord(int32_t offset, int32_t compression) {
    return [=](Parts& p) { p.SetRecords({Record(0, 0), Record(offset, compression)}); };
}

// The offset counts within the header itself, not from the start of the joined index.
std::function<void(Parts&)> HeaderInt(size_t at, int32_t value) {
    return [=](Parts& p) { PutInt(p.header, at, value); };
}

// Joined by hand: a block whose declared length the bytes behind it do not back.
Bytes WithNameLength(int32_t declared) {
    const Parts p;
    Bytes out = Block(p.header);
    // 20 bytes really follow, and no record block comes after them.
    const Bytes names = Block(declared, Bytes(20, 'x'));
    out.insert(out.end(), names.begin(), names.end());
    return out;
}

TEST(CacheIndex, DamagedIndexesAreRefused) {
    // Accepted sizes run from 1 to 512, hence 0 and 513. A stray CR or LF appears with records for
    // either way of splitting the lines, so that the record count alone cannot be what refuses it.
    // A final line end may be missing, but not half present.
    const DamageCase cases[] = {
        {"magic length 10", [](Parts& p) { p.header[0] = 10; }},
        {"magic length 12", [](Parts& p) { p.header[0] = 12; }},
        {"magic text", [](Parts& p) { p.header[11] = '2'; }},
        {"no magic", [](Parts& p) { std::fill(p.header.begin(), p.header.begin() + 12, 0); }},
        {"header block of 283 bytes", [](Parts& p) { p.header.resize(283); }},
        {"header block of 285 bytes", [](Parts& p) { p.header.push_back(0); }},
        {"width 0", HeaderInt(16, 0)},
        {"width 513", HeaderInt(16, 513)},
        {"width negative", HeaderInt(16, -128)},
        {"width lowest", HeaderInt(16, std::numeric_limits<int32_t>::min())},
        {"height 0", HeaderInt(20, 0)},
        {"height 513", HeaderInt(20, 513)},
        {"height negative", HeaderInt(20, -1)},
        {"fewer records than names", Names("a.jpg\r\nb.png\r\n", 1)},
        {"more records than names", Names("a.jpg\r\nb.png\r\n", 3)},
        {"records without names", Names("", 1)},
        {"a record cut short", [](Parts& p) { p.records.pop_back(); }},
        {"a folder in a name", Names("a.jpg\r\nsub/b.png\r\n", 2)},
        {"a name that climbs", Names("a.jpg\r\n..\r\n", 2)},
        {"the folder itself", Names(".\r\n", 1)},
        {"an empty name", Names("a.jpg\r\n\r\nb.png\r\n", 3)},
        {"a control character", Names("a\x01.jpg\r\n", 1)},
        {"a tab", Names("a\tb.jpg\r\n", 1)},
        {"DEL", Names("a\x7f.jpg\r\n", 1)},
        {"CR inside a name", Names("a\rb.jpg\r\nc.png\r\n", 2)},
        {"CR inside, records as if it ended a line", Names("a\rb.jpg\r\nc.png\r\n", 3)},
        {"LF inside, records as if it ended a line", Names("a\nb.jpg\r\nc.png\r\n", 3)},
        {"a CR at the end", Names("a.jpg\r\nb.png\r", 2)},
        {"the same name twice", Names("a.jpg\r\nb.png\r\na.jpg\r\n", 3)},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        Parts p;
        c.damage(p);
        EXPECT_THROW(Decode(p.Join()), ECacheDamaged);
    }
}

TEST(CacheIndex, BlockLengthsThatTheBytesDoNotBackAreRefused) {
    // 21 is one more than the bytes present, and -1 would become a huge size if taken as unsigned.
    for (const int32_t declared : {0x7fffffff, 0x03000000, 21, -1}) {
        SCOPED_TRACE(declared);
        EXPECT_THROW(Decode(WithNameLength(declared)), ECacheDamaged);
    }
    Parts negativeHeader;
    Bytes b = negativeHeader.Join();
    PutInt(b, 0, -1);
    EXPECT_THROW(Decode(b), ECacheDamaged);
    b = negativeHeader.Join();
    // This is the length of the record block, at 4 + 284 + 4 + 14 = 306. -147 divides evenly by
    // the record size, so a check of the remainder alone would let it through.
    PutInt(b, 4 + 284 + 4 + size_t(negativeHeader.names.size()), -147);
    EXPECT_THROW(Decode(b), ECacheDamaged);
}

// A record whose thumbnail cannot be where it says loses only that thumbnail: the entry keeps its
// comment and is built again by the next refresh.
TEST(CacheIndex, ARecordWhoseThumbnailCannotBeThereIsMarkedForRebuilding) {
    // Compression must be 0 to 3. 947 + 54 and 997 + 4 are both 1001, one past the end, and the
    // largest offset would overflow a 32-bit sum.
    const DamageCase cases[] = {
        {"compression -1", SecondRecord(100, -1)},
        {"compression 4", SecondRecord(100, 4)},
        {"a BMP past the end of the data", SecondRecord(947, 0)},
        {"a compressed thumbnail past the end", SecondRecord(997, 2)},
        {"an offset at the end of the data", SecondRecord(int32_t(DataSize), 1)},
        {"the largest offset", SecondRecord(std::numeric_limits<int32_t>::max(), 1)},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        Parts p;
        c.damage(p);
        const CacheIndexData index = Decode(p.Join());
        ASSERT_EQ(index.Records.size(), 2u);
        EXPECT_EQ(index.Records[0].ThumbOffset, 0);
        EXPECT_FALSE(index.Records[0].MarkedForRebuild());
        const FileInfoRecord& r = index.Records[1];
        // The offset becomes -1 and the compression 0, but those values alone do not ask for a
        // rebuild, as the records at the end of this test show; the mark is kept separately.
        EXPECT_EQ(r.ThumbOffset, -1);
        EXPECT_EQ(r.Compression, 0);
        EXPECT_TRUE(r.MarkedForRebuild());
        EXPECT_EQ(r.CommentText(), QStringLiteral("コメント"));
        EXPECT_EQ(r.ImageWidth, 4000);
    }
    // Without any data neither thumbnail can exist, so even the record at offset 0 is marked.
    const CacheIndexData noData = Decode(Parts().Join(), 0);
    for (const FileInfoRecord& r : noData.Records) EXPECT_TRUE(r.MarkedForRebuild());
    Parts noThumbs;
    // Offset -1 says that there is no thumbnail, so nothing is missing and no rebuild is due.
    noThumbs.SetRecords({Record(-1, 0), Record(-1, 0)});
    // The loop binds to a data member of the returned index, which keeps the whole temporary
    // alive. Calling a function that returns a reference to the records would not extend its life
    // that way.
    for (const FileInfoRecord& r : Decode(noThumbs.Join(), 0).Records) EXPECT_FALSE(r.MarkedForRebuild());
}

TEST(CacheIndex, SafeEntryNames) {
    // Just "." and ".." are special among dotted names, so "..." passes, and a backslash counts as
    // an ordinary character, not as a separator.
    for (const char* good : {"a.jpg", ".hidden", "...", "a b.jpg", "写真.jpg", "a\\b.jpg"})
        EXPECT_TRUE(IsSafeEntryName(QString::fromUtf8(good))) << good;
    for (const char* bad : {"", ".", "..", "a/b", "/a", "a\r", "a\n", "\x1f", "a\x7f"})
        EXPECT_FALSE(IsSafeEntryName(QString::fromUtf8(bad))) << bad;
}

}  // namespace
