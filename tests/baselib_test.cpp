/*
 * Fixes the exact behaviour of small shared helpers: length-prefixed stream blocks, record files,
 * a string list sort, trailing slashes, grid visibility and text conversion. Block tests compare
 * raw bytes as well as the stream positions left behind, since blocks are read one after another
 * from the same source. Sort tests go through a wrapper that logs the comparisons and exchanges,
 * because the order of equal items follows from those steps. File tests work in a temporary folder
 * and close a file before reopening it.
 */
#include "baselib/Utils1.h"
#include "platform/text/Errors.h"
#include "support/TestFolder.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <random>

namespace {

using Bytes = std::vector<uint8_t>;

// Rewinds explicitly, so reading starts at the first byte wherever construction leaves the
// position.
MemoryStream Block(Bytes bytes) {
    MemoryStream m(std::move(bytes));
    m.SetPosition(0);
    return m;
}

// A sort run that records every comparison (item, pivot) and counts the change notifications.
struct SortRun {
    std::vector<std::pair<QString, QString>> comparisons;
    int exchanges = 0;
    QStringList result;
};

// Runs the sort on a fresh list and records its steps. The comparison is wrapped, so the log shows
// the order in which the sort asks, while the given order still decides.
SortRun Sort(const QStringList& items, const StringCompare& order) {
    SortRun run;
    StringList list;
    for (const QString& s : items) list.Add(s);
    // Attached after the items are added, so additions are not counted as exchanges.
    list.OnChange = [&] { ++run.exchanges; };
    SortStringList(list, [&](const QString& item, const QString& pivot) {
        run.comparisons.emplace_back(item, pivot);
        return order(item, pivot);
    });
    for (int i = 0; i < list.Count(); ++i) run.result << list.Strings(i);
    return run;
}

int32_t ByText(const QString& a, const QString& b) { return a < b ? -1 : a > b ? 1 : 0; }
// Makes "b1" and "b2" equal to the sort while the digits still show where each one ended up.
int32_t ByFirstLetter(const QString& a, const QString& b) { return ByText(a.left(1), b.left(1)); }

}  // namespace

TEST(SizedBlock, WritesLengthAndPayload) {
    MemoryStream empty;
    MemoryStream target;
    // The result counts the payload only, not the four length bytes; an empty block still writes
    // its zero length.
    EXPECT_EQ(WriteSizedBlock(empty, target), 0);
    EXPECT_EQ(target.Bytes(), (Bytes{0, 0, 0, 0}));

    MemoryStream abc = Block({0x61, 0x62, 0x63});
    abc.SetPosition(2);  // the whole block is written wherever its position stands
    target.Clear();
    EXPECT_EQ(WriteSizedBlock(abc, target), 3);
    EXPECT_EQ(target.Bytes(), (Bytes{3, 0, 0, 0, 0x61, 0x62, 0x63}));
    // Writing leaves the source at its end and the target behind the block: 4 + 3 = 7.
    EXPECT_EQ(abc.Position(), 3);
    EXPECT_EQ(target.Position(), 7);
}

TEST(SizedBlock, ReadsBlocksOneAfterAnother) {
    // An empty block of 4 bytes is followed by one of 4 + 5 = 9, so reading stops at 13 and leaves
    // 0xFF untouched.
    MemoryStream source = Block({0, 0, 0, 0, 5, 0, 0, 0, 1, 2, 3, 4, 5, 0xFF});
    MemoryStream first;
    EXPECT_EQ(ReadSizedBlock(first, source), 0);
    EXPECT_TRUE(first.Bytes().empty());
    // The target is rewound after reading, so a caller can use the block from its start.
    EXPECT_EQ(first.Position(), 0);
    MemoryStream second;
    EXPECT_EQ(ReadSizedBlock(second, source), 5);
    EXPECT_EQ(second.Bytes(), (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(second.Position(), 0);
    EXPECT_EQ(source.Position(), 13);
}

TEST(SizedBlock, DamagedBlocksRaiseTheReadError) {
    struct Case {
        const char* what;
        Bytes source;
        int32_t maxLength;
        // The payload bytes that had arrived before the failure stay in the target.
        Bytes keptInTarget;
    };
    // Four 0xFF bytes read as a signed length give -1. In the last case all nine bytes are
    // present, but 9 exceeds the limit of 8, so the block is refused before its payload is read.
    const Case cases[] = {
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2}, INT32_MAX, {}},
        {"short payload", {5, 0, 0, 0, 1, 2, 3}, INT32_MAX, {1, 2, 3}},
        {"end inside the length", {5, 0}, INT32_MAX, {}},
        {"no bytes at all", {}, INT32_MAX, {}},
        {"length above the limit", {9, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 8, {}},
    };
    for (const Case& c : cases) {
        MemoryStream source = Block(c.source);
        MemoryStream target;
        try {
            ReadSizedBlock(target, source, c.maxLength);
            // Reached only if no error was raised; without it a silent success could pass for a
            // case that expects an empty target.
            ADD_FAILURE() << c.what << ": nothing raised";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("ｽﾄﾘｰﾑからの読み込みに失敗しました")) << c.what;
        }
        EXPECT_EQ(target.Bytes(), c.keptInTarget) << c.what;
    }
}

TEST(SizedBlock, AHugeLengthInAFileAllocatesOnlyWhatArrives) {
    TestFolder dir;
    {
        FileStream f(dir.FilePath("data"), FileMode::Create);
        // Claims almost 2 GiB although only ten bytes follow.
        f.WriteInt32(0x7FFFFFFF);
        const Bytes payload(10, 0x42);
        f.WriteBuffer(payload.data(), 10);
    }
    FileStream f(dir.FilePath("data"), FileMode::OpenRead);
    MemoryStream target;
    EXPECT_THROW(ReadSizedBlock(target, f), EReadError);
    EXPECT_EQ(target.Bytes(), Bytes(10, 0x42));
    // A capacity below 1 MiB shows that the buffer grows with the data received and is not
    // reserved from the stated length.
    EXPECT_LT(target.Bytes().capacity(), 1u << 20);
}

TEST(SizedBlock, RoundTripsThroughAFile) {
    TestFolder dir;
    {
        FileStream f(dir.FilePath("blocks"), FileMode::Create);
        MemoryStream a = Block({7, 8, 9});
        MemoryStream none;
        WriteSizedBlock(a, f);
        WriteSizedBlock(none, f);
        // The first write left this stream at its end, so the third block is complete only because
        // writing ignores the position.
        WriteSizedBlock(a, f);
    }
    FileStream f(dir.FilePath("blocks"), FileMode::OpenRead);
    // Two blocks of 4 + 3 bytes with a bare length of 4 between them, 18 in all.
    EXPECT_EQ(f.Size(), 7 + 4 + 7);
    for (const Bytes& expected : {Bytes{7, 8, 9}, Bytes{}, Bytes{7, 8, 9}}) {
        MemoryStream block;
        ReadSizedBlock(block, f);
        EXPECT_EQ(block.Bytes(), expected);
    }
}

TEST(RecordFiles, EmptyFileReplacesAnOldOneAndFailsSilently) {
    TestFolder dir;
    const QString path = dir.Write("work.tmp", "old content");
    CreateEmptyFile(path);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    // The parent folder does not exist; the call returns without raising, unlike WriteRecordFile
    // below.
    CreateEmptyFile(dir.FilePath("missing/work.tmp"));
    EXPECT_FALSE(QFileInfo::exists(dir.FilePath("missing/work.tmp")));
}

TEST(RecordFiles, RecordFileHoldsExactlyTheRecord) {
    TestFolder dir;
    // Longer than the record, so leftover old content would show in the size.
    const QString path = dir.Write("call.prm", QByteArray(5000, 'x'));
    CallAppRecordBytes record{};
    // The cast wraps at 256: index 37 gives 259, stored as 3.
    for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(i * 7);
    WriteRecordFile(path, record);
    const QByteArray written = dir.Read("call.prm");
    // Must stop the test on a mismatch, because the comparison below reads as many bytes as the
    // record holds.
    ASSERT_EQ(written.size(), 1353);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), reinterpret_cast<const uint8_t*>(written.constData())));

    try {
        WriteRecordFile(dir.FilePath("missing/call.prm"), record);
        ADD_FAILURE() << "nothing raised";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), ENOENT);
    }
}

TEST(SortStringList, SmallListsFollowTheExactSteps) {
    // Fewer than two items: no comparison, no exchange.
    for (const QStringList& items : {QStringList{}, QStringList{"a"}}) {
        const SortRun run = Sort(items, ByText);
        EXPECT_TRUE(run.comparisons.empty());
        EXPECT_EQ(run.exchanges, 0);
    }
    // In order: the pivot is item 0, which is exchanged with itself once.
    SortRun run = Sort({"a", "b"}, ByText);
    EXPECT_EQ(run.result, (QStringList{"a", "b"}));
    // The left scan stops at "a" against itself; the right scan passes "b" and stops at "a". That
    // makes three comparisons, then item 0 is exchanged with itself.
    EXPECT_EQ(run.comparisons.size(), 3u);
    EXPECT_EQ(run.exchanges, 1);
    // In the wrong order: one exchange.
    run = Sort({"b", "a"}, ByText);
    EXPECT_EQ(run.result, (QStringList{"a", "b"}));
    // Pivot "b" stops the left scan at once and "a" stops the right scan at once, so two
    // comparisons lead to one real exchange.
    EXPECT_EQ(run.comparisons.size(), 2u);
    EXPECT_EQ(run.exchanges, 1);
}

TEST(SortStringList, ComparesItemsAgainstACopyOfThePivot) {
    // The first pass exchanges "c" and "a", giving b, a, c. The left range then exchanges "b" and
    // "a"; the right range holds one item and needs no comparison.
    const SortRun run = Sort({"b", "c", "a"}, ByText);
    EXPECT_EQ(run.result, (QStringList{"a", "b", "c"}));
    const std::vector<std::pair<QString, QString>> expected = {
        {"b", "c"}, {"c", "c"}, {"a", "c"},  // first pass, pivot "c" from the middle
        {"b", "b"}, {"a", "b"},              // left range (0, 1), pivot "b"
    };
    EXPECT_EQ(run.comparisons, expected);
    EXPECT_EQ(run.exchanges, 2);
}

// The sort is not stable, since scans stop on equal items and exchange them. With x1, x2, x3 the
// ends are swapped first, then the middle is exchanged with itself, giving x3, x2, x1.
TEST(SortStringList, EqualItemsEndInTheOrderTheStepsGive) {
    struct Case {
        QStringList items;
        QStringList sorted;
    };
    const Case cases[] = {
        {{"x1", "x2", "x3"}, {"x3", "x2", "x1"}},
        {{"x1", "x2"}, {"x2", "x1"}},
        {{"b1", "a1", "b2", "a2"}, {"a2", "a1", "b1", "b2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Sort(c.items, ByFirstLetter).result, c.sorted) << c.items.join(',').toStdString();
}

TEST(SortStringList, SortsAnyListAndMovesObjectsWithTheirStrings) {
    // A fixed seed gives the same lists on each run.
    std::mt19937 random(7);
    for (int n : {3, 10, 100, 1000}) {
        StringList list;
        std::vector<std::unique_ptr<Object>> objects;
        QStringList expected;
        for (int i = 0; i < n; ++i) {
            // Fewer possible values than items guarantees duplicates: for n = 10 there are six.
            // They are compared as text, so "10" sorts before "9".
            const QString s = QString::number(random() % (n / 2 + 1));
            objects.push_back(std::make_unique<Object>());
            // The list gets a raw pointer; the vector keeps ownership.
            list.Add(s, objects.back().get());
            expected << s;
        }
        // Records each object's string before sorting. Strings alone could not show that an object
        // had been separated from its own entry.
        std::map<Object*, QString> owner;
        for (int i = 0; i < n; ++i) owner[list.Objects(i)] = list.Strings(i);
        SortStringList(list, ByText);
        std::sort(expected.begin(), expected.end());
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(list.Strings(i), expected[i]);
            EXPECT_EQ(owner[list.Objects(i)], list.Strings(i));
        }
    }
}

TEST(AddOrStripBackslash, StripsOrAppendsOneSlash) {
    struct Case {
        const char* path;
        const char* mode1;
        const char* mode2;
    };
    // Mode 1 removes a single slash, so "/pics//" becomes "/pics/", but it leaves the root "/"
    // whole. The other modes add a slash only where none ends the path, which turns an empty path
    // into "/".
    const Case cases[] = {
        {"/pics/", "/pics", "/pics/"}, {"/pics", "/pics", "/pics/"}, {"/pics//", "/pics/", "/pics//"},
        {"/", "/", "/"},               {"", "", "/"},                {"pics", "pics", "pics/"},
        {"/写真/", "/写真", "/写真/"},
    };
    for (const Case& c : cases) {
        // Modes 0 and 255 must act like 2: only 1 strips.
        for (uint8_t mode : {1, 2, 0, 255}) {
            QString path = QString::fromUtf8(c.path);
            AddOrStripBackslash(path, mode);
            EXPECT_EQ(path, QString::fromUtf8(mode == 1 ? c.mode1 : c.mode2)) << c.path << " mode " << int(mode);
        }
    }
}

TEST(IsPastLastVisibleCell, CellsAtOrBeyondTheLastFullyVisibleOne) {
    const GridViewport grid{0, 10, 5, 3};  // last fully visible column 4, row 12
    struct Case {
        int32_t col, row;
        bool past;
    };
    // Column and row must both reach the last cell: (3, 12) fails on the column and (4, 11) on the
    // row.
    const Case cases[] = {{4, 12, true}, {7, 20, true}, {3, 12, false}, {4, 11, false}, {4, 9, false}};
    for (const Case& c : cases) EXPECT_EQ(IsPastLastVisibleCell(grid, c.col, c.row), c.past) << c.col << "," << c.row;

    // Nothing fully visible: the first shown column and row decide alone.
    const GridViewport none{2, 3, 0, 0};
    EXPECT_TRUE(IsPastLastVisibleCell(none, 2, 3));
    EXPECT_FALSE(IsPastLastVisibleCell(none, 1, 3));
    EXPECT_FALSE(IsPastLastVisibleCell(none, 2, 2));
}

TEST(PlainHelpers, RaiseAndTextConversion) {
    try {
        RaisePlainException(QStringLiteral("full directory"));
        ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("full directory"));
        // The handler would also catch derived exceptions, so the class name confirms the plain
        // base type.
        EXPECT_EQ(e.ClassName(), QStringLiteral("Exception"));
    }
    QString result = QStringLiteral("old");
    // Conversion ends at the embedded zero, so "tail" is dropped.
    TracedPCharToString("画像\0tail", result);
    EXPECT_EQ(result, QStringLiteral("画像"));
    // A null pointer clears the previous text instead of leaving it in place.
    TracedPCharToString(nullptr, result);
    EXPECT_TRUE(result.isEmpty());
}
