/*
 * Checks the fixed 147-byte file record, the object that holds and streams it, and the conversion
 * of file times and modes into the kind of values the record stores. A shared sample record serves
 * as known content, and comparing through ToBytes also covers bytes that carry no meaning but must
 * be kept. The file-time tests build their input as local time because the results are local too.
 */
#include "platform/files/FileTime.h"
#include "support/TestFolder.h"
#include "thumbs/CFinfo.h"

#include <gtest/gtest.h>

#include <ctime>
#include <sys/stat.h>
#include <utime.h>

namespace {

// The values make mistakes visible: the offset has four different bytes to show their order, -2
// shows the sign, and 36526.5 is noon on 1 January 2000.
FileInfoRecord Sample() {
    FileInfoRecord r;
    r.ThumbOffset = 0x01020304;
    r.FileTime = 36526.5;
    r.FileSize = -2;
    r.FileAttr = 0x20;
    r.ImageWidth = 640;
    r.ImageHeight = 480;
    r.Planes = 1;
    r.BitsPerPixel = 24;
    r.Compression = 3;
    r.CommentColor = 0xFFFFFF;
    r.SetCommentText(QStringLiteral("花"));
    r.CommentChars[100] = 0x77;  // bytes after the comment carry no meaning but are kept
    return r;
}

int64_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // -1 lets mktime work out whether summer time applies; a fixed 0 would shift summer dates by
    // an hour where it is used.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

}  // namespace

TEST(FileInfoRecord, Is147PackedLittleEndianBytes) {
    const FileInfoRecord::Bytes b = Sample().ToBytes();
    ASSERT_EQ(b.size(), 147u);
    // Offset 44 is the length byte and the text begins at 45, so CommentChars[100] lies at 145,
    // and 45 + 102 = 147 ends the record. Numbers are stored lowest byte first: 640 = 0x280 is 80
    // 02.
    const std::vector<std::pair<int, std::vector<uint8_t>>> fields = {
        {0, {0x04, 0x03, 0x02, 0x01}},
        {4, {0x00, 0x00, 0x00, 0x00, 0xD0, 0xD5, 0xE1, 0x40}},  // 36526.5
        {12, {0xFE, 0xFF, 0xFF, 0xFF}},
        {16, {0x20, 0, 0, 0}},
        {20, {0x80, 0x02, 0, 0}},
        {24, {0xE0, 0x01, 0, 0}},
        {28, {1, 0, 0, 0}},
        {32, {24, 0, 0, 0}},
        {36, {3, 0, 0, 0}},
        {40, {0xFF, 0xFF, 0xFF, 0x00}},
        {44, {3, 0xE8, 0x8A, 0xB1, 0}},  // length 3, "花" in UTF-8
        {145, {0x77, 0}},
    };
    for (const auto& [offset, expected] : fields)
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(b[offset + i], expected[i]) << "offset " << offset + i;
    EXPECT_EQ(FileInfoRecord::FromBytes(b).ToBytes(), b);
}

TEST(FileInfoRecord, CommentIsCutAtACharacterBoundaryAndZeroFilled) {
    FileInfoRecord r;
    r.CommentChars.fill(0xAA);
    // The text needs 1 + 40 * 3 = 121 bytes but 102 fit. After 33 kana 100 bytes are used and a
    // 34th would need 103, so the length stops at 100 and the last two bytes are cleared from 0xAA
    // to 0.
    r.SetCommentText(QStringLiteral("a") + QString(40, QChar(0x3042)));
    EXPECT_EQ(r.CommentLength, 100);
    EXPECT_EQ(r.CommentText(), QStringLiteral("a") + QString(33, QChar(0x3042)));
    EXPECT_EQ(r.CommentChars[100], 0);
    EXPECT_EQ(r.CommentChars[101], 0);
}

TEST(CFinfo, StartsZeroedAndCopiesWholeRecords) {
    CFinfo info;
    EXPECT_EQ(info.Info.ToBytes(), FileInfoRecord::Bytes{});
    info.SetInfo(Sample());
    FileInfoRecord out;
    info.GetInfo(out);
    EXPECT_EQ(out.ToBytes(), Sample().ToBytes());
    EXPECT_EQ(info.GetThumbOffset(), 0x01020304);
}

TEST(CFinfo, StreamRoundTripAndShortReads) {
    MemoryStream stream;
    CFinfo written;
    written.SetInfo(Sample());
    written.SaveToStream(stream);
    written.SaveToStream(stream);
    EXPECT_EQ(stream.Position(), 2 * 147);

    stream.SetPosition(0);
    CFinfo read;
    read.LoadFromStream(stream);
    EXPECT_EQ(stream.Position(), 147);
    EXPECT_EQ(read.Info.ToBytes(), Sample().ToBytes());

    // At the end of the stream nothing changes: a new object keeps its zeros.
    stream.SetPosition(stream.Size());
    CFinfo atEnd;
    atEnd.LoadFromStream(stream);
    EXPECT_EQ(atEnd.Info.ToBytes(), FileInfoRecord::Bytes{});
    EXPECT_EQ(atEnd.GetThumbOffset(), 0);

    // A short read replaces only the bytes it got.
    MemoryStream part(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x11});
    CFinfo partial;
    partial.SetInfo(Sample());
    partial.LoadFromStream(part);
    FileInfoRecord::Bytes expected = Sample().ToBytes();
    // Bytes 0 to 3 are the thumbnail offset, now -1; byte 4 is the lowest byte of the file time,
    // whose other seven bytes stay as they were.
    std::fill_n(expected.begin(), 4, 0xFF);
    expected[4] = 0x11;
    EXPECT_EQ(partial.Info.ToBytes(), expected);
    EXPECT_EQ(partial.GetThumbOffset(), -1);
}

TEST(CFinfo, AnOverlongCommentLengthIsClamped) {
    FileInfoRecord::Bytes bytes = Sample().ToBytes();
    bytes[44] = 0xFF;
    std::fill(bytes.begin() + 45, bytes.end(), 'x');
    MemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    stream.WriteBuffer("tail", 4);  // bytes beyond the record must not be taken in
    stream.SetPosition(0);
    CFinfo info;
    info.LoadFromStream(stream);
    EXPECT_EQ(info.Info.CommentLength, FileInfoRecord::CommentCapacity);
    EXPECT_EQ(info.Info.CommentText(), QString(102, QLatin1Char('x')));

    FileInfoRecord direct = Sample();
    direct.CommentLength = 200;  // set by hand, still read within the field
    // The count is 102 bytes although the sample text is one kanji followed by zeros: the length
    // decides where the text ends, not a zero byte.
    EXPECT_EQ(direct.CommentText().toUtf8().size(), 102);
}

TEST(CFinfo, SameFileComparesTimeSizeAndAttributesOnly) {
    CFinfo info;
    info.SetInfo(Sample());
    struct Case {
        const char* what;
        void (*change)(FileInfoRecord&);
        bool same;
    };
    // A day is 1.0, so 2.0 / 86400 is two seconds, the step in which file times are kept. The
    // offset, picture facts and comment may differ without making it another file.
    const Case cases[] = {
        {"unchanged", [](FileInfoRecord&) {}, true},
        {"one 2-second step later", [](FileInfoRecord& r) { r.FileTime += 2.0 / 86400; }, false},
        {"size", [](FileInfoRecord& r) { r.FileSize = 0; }, false},
        {"archive bit cleared", [](FileInfoRecord& r) { r.FileAttr = 0; }, false},
        {"no thumbnail", [](FileInfoRecord& r) { r.ThumbOffset = -1; }, true},
        {"picture facts", [](FileInfoRecord& r) { r.ImageWidth = 1; r.Planes = 0; r.Compression = 0; }, true},
        {"comment", [](FileInfoRecord& r) { r.SetCommentText(QStringLiteral("x")); r.CommentColor = 0; }, true},
    };
    for (const Case& c : cases) {
        FileInfoRecord other = Sample();
        c.change(other);
        EXPECT_EQ(info.SameFile(other), c.same) << c.what;
    }
}

TEST(FileTime, DayCountsOfTheClassLibrary) {
    // Day 0 is 30 December 1899 and the fraction is the time of day: 6 of 24 hours is .25.
    EXPECT_EQ(EncodeDateTime(1899, 12, 30, 0, 0, 0), 0.0);
    EXPECT_EQ(EncodeDateTime(2000, 1, 1, 0, 0, 0), 36526.0);
    EXPECT_EQ(EncodeDateTime(2000, 1, 1, 12, 0, 0), 36526.5);
    EXPECT_EQ(EncodeDateTime(2024, 2, 29, 6, 0, 0), 45351.25);
}

TEST(FileTime, FileTimesAreLocalWithTwoSecondSteps) {
    EXPECT_EQ(FileDateTime(LocalTime(2000, 1, 1, 0, 0, 0)), 36526.0);
    EXPECT_EQ(FileDateTime(LocalTime(2000, 1, 1, 0, 0, 1)), 36526.0);
    // An odd second is lowered to the even one, 3 to 2, rather than rounded up.
    EXPECT_EQ(FileDateTime(LocalTime(2000, 1, 1, 0, 0, 3)), EncodeDateTime(2000, 1, 1, 0, 0, 2));
    // Dates outside 1980 to 2107 are held at the nearest end; the last even second is 58.
    EXPECT_EQ(FileDateTime(LocalTime(1970, 1, 2, 0, 0, 0)), EncodeDateTime(1980, 1, 1, 0, 0, 0));
    EXPECT_EQ(FileDateTime(LocalTime(2200, 1, 1, 0, 0, 0)), EncodeDateTime(2107, 12, 31, 23, 59, 58));
}

TEST(FileTime, AttributesFromModeAndName) {
    struct Case {
        uint32_t mode;
        const char* name;
        int32_t attr;
    };
    // Read-only follows a missing owner write bit, a leading dot gives hidden, and folders and
    // pipes do not get the archive bit.
    const Case cases[] = {
        {S_IFREG | 0644, "a.jpg", AttrArchive},
        {S_IFREG | 0444, "a.jpg", AttrArchive | AttrReadOnly},
        {S_IFREG | 0600, ".hidden.png", AttrArchive | AttrHidden},
        {S_IFDIR | 0755, "pics", AttrDirectory},
        {S_IFDIR | 0555, ".git", AttrDirectory | AttrReadOnly | AttrHidden},
        {S_IFIFO | 0644, "pipe", AttrSystem},
        {S_IFREG | 0044, "x", AttrArchive | AttrReadOnly},  // others' write bits do not count
    };
    for (const Case& c : cases) EXPECT_EQ(FileAttributesFromMode(c.mode, QString::fromUtf8(c.name)), c.attr) << c.name;
}

TEST(FileTime, FactsOfAFile) {
    TestFolder dir;
    const QString path = dir.Write(".写真.jpg", QByteArray(1234, 'z'));
    // The odd second must come back as 30, and the leading dot in the name must give the hidden
    // bit.
    const int64_t when = LocalTime(2021, 6, 15, 10, 20, 31);
    struct utimbuf times = {static_cast<time_t>(when), static_cast<time_t>(when)};
    ASSERT_EQ(utime(path.toUtf8().constData(), &times), 0);
    const std::optional<FileFacts> facts = ReadFileFacts(path);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->Time, EncodeDateTime(2021, 6, 15, 10, 20, 30));
    EXPECT_EQ(facts->Size, 1234);
    EXPECT_EQ(facts->Attr, AttrArchive | AttrHidden);
    EXPECT_FALSE(ReadFileFacts(dir.FilePath("none")).has_value());
}
