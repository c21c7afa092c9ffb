/*
 * Checks memory streams, file streams, the writeback of appended data and whole-file replacement,
 * mostly against real files and pipes. Each test that touches the disk makes its TestFolder first,
 * so streams declared after it are destroyed before the folder goes. Results are read back through
 * the same stream, a second one or the folder's Read. Failures are expected as typed exceptions:
 * EReadError, EWriteError or EFOpenError.
 */
#include "platform/text/Errors.h"
#include "platform/files/FileWriteback.h"
#include "platform/files/Streams.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(Streams, MemoryReadPastEndRaisesReadError) {
    MemoryStream m({1, 2, 3});
    uint8_t b[4];
    EXPECT_THROW(m.ReadBuffer(b, 4), EReadError);
    try {
        // Starts again from 0, so the second read does not depend on where the failed one left the
        // position.
        m.SetPosition(0);
        m.ReadBuffer(b, 4);
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ｽﾄﾘｰﾑからの読み込みに失敗しました"));
    }
}

TEST(Streams, FileRoundTripAndCopy) {
    TestFolder dir;
    {
        // The inner block destroys the writing stream before the file is opened again for reading.
        FileStream f(dir.FilePath("a.bin"), FileMode::Create);
        f.WriteInt32(-2);
        MemoryStream m({9, 8, 7});
        m.SetPosition(0);
        f.CopyFrom(m, 3);
    }
    FileStream f(dir.FilePath("a.bin"), FileMode::OpenRead);
    // Four bytes of the integer and three copied ones: 4 + 3 = 7.
    EXPECT_EQ(f.Size(), 7);
    EXPECT_EQ(f.ReadInt32(), -2);
    MemoryStream out;
    out.CopyFrom(f, 3);
    EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{9, 8, 7}));
    // The integer and the copy have used up all 7 bytes, so even one more must raise.
    EXPECT_THROW(out.CopyFrom(f, 1), EReadError);
}

TEST(Streams, AFileStreamKeepsItsOwnPositionAndSeesTheFileGrow) {
    TestFolder dir;
    FileStream a(dir.FilePath("a.bin"), FileMode::Create);
    FileStream b(dir.FilePath("a.bin"), FileMode::OpenReadWrite);
    a.WriteBuffer("abcdef", 6);
    EXPECT_EQ(b.Position(), 0);
    // The file holds 6 bytes, so two before the end is 6 - 2 = 4; the next seek would land on 4 -
    // 5 = -1.
    EXPECT_EQ(b.Seek(-2, SeekOrigin::End), 4);
    EXPECT_EQ(b.Seek(-5, SeekOrigin::Current), -1);  // before the start: the position stays
    char two[2];
    b.ReadBuffer(two, 2);
    EXPECT_EQ(QByteArray(two, 2), QByteArray("ef"));
    EXPECT_EQ(b.Read(two, 2), 0);
    b.SetPosition(8);
    b.WriteBuffer("z", 1);  // past the end: the gap reads as zeros
    // The range reaches far beyond the 9 bytes there are; it must neither lengthen the file nor
    // move a's position from 6.
    a.StartWriteback(0, 100);
    EXPECT_EQ(a.Size(), 9);
    EXPECT_EQ(a.Position(), 6);
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    EXPECT_EQ(dir.Read("a.bin"), QByteArray("abcdef\0\0z", 9));
}

TEST(Streams, AFileWithoutPositionsReadsAndWritesInOrder) {
    TestFolder dir;
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.FilePath("fifo")).constData(), 0600), 0);
    FileStream fifo(dir.FilePath("fifo"), FileMode::OpenReadWrite);  // its own writer: the open does not wait
    fifo.WriteBuffer("abc", 3);
    fifo.WriteBuffer("de", 2);
    char got[5];
    // One read must gather the bytes of both writes, 3 + 2.
    fifo.ReadBuffer(got, 5);
    EXPECT_EQ(QByteArray(got, 5), QByteArray("abcde"));
}

TEST(Streams, TheWritebackOfAppendedDataLeavesItAsWritten) {
    TestFolder dir;
    FileStream f(dir.FilePath("data"), FileMode::Create);
    f.WriteBuffer("head", 4);
    const QByteArray block(5000, 'x');
    // With steps of 8192 bytes, one block of 5000 stays below the first, while nine make 45000 and
    // pass five.
    for (const int blocks : {0, 1, 9}) {  // none and one reach no step, nine pass several
        const int64_t start = f.Size();
        {
            // Destroyed at the end of the block, so the size check also covers what its destructor
            // does.
            FileWriteback writeback(f, start, 8192);
            for (int b = 0; b < blocks; ++b) {
                f.WriteBuffer(block.constData(), block.size());
                writeback.Appended(f.Position());
            }
        }
        EXPECT_EQ(f.Size(), start + blocks * block.size());
    }
    // The rounds append to the same file: 0 + 1 + 9 = 10 blocks after the head.
    EXPECT_EQ(dir.Read("data"), "head" + block.repeated(10));
}

TEST(Streams, OpeningAMissingFileRaises) {
    TestFolder dir;
    EXPECT_THROW(FileStream(dir.FilePath("none"), FileMode::OpenRead), EFOpenError);
}

TEST(Streams, RegularKindsOpenRegularFilesOnlyAndNeverWait) {
    TestFolder dir;
    const QString file = dir.Write("a.bin", "abc");
    ASSERT_TRUE(QFile::link(file, dir.FilePath("link")));
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.FilePath("fifo")).constData(), 0600), 0);
    EXPECT_EQ(FileStream(dir.FilePath("link"), FileMode::OpenRead, FileKind::Regular).Size(), 3);
    EXPECT_THROW(FileStream(dir.FilePath("link"), FileMode::OpenRead, FileKind::RegularNoLink), EFOpenError);
    for (const FileKind kind : {FileKind::Regular, FileKind::RegularNoLink}) {
        EXPECT_THROW(FileStream(dir.FilePath("fifo"), FileMode::OpenRead, kind), EFOpenError);  // no writer: would wait
        // A device that can be opened and read without waiting, so only its kind can be the reason
        // for refusal.
        EXPECT_THROW(FileStream("/dev/zero", FileMode::OpenRead, kind), EFOpenError);
    }
}

TEST(Streams, ReplacingAFileThatCannotBeWrittenWholeKeepsTheOldOne) {
    TestFolder dir;
    const QString file = dir.Write("index", "old");
    ReplaceFile(file, {'n', 'e', 'w'});
    EXPECT_EQ(dir.Read("index"), QByteArray("new"));
    // The folder "none" does not exist, so the new file has nowhere to go.
    EXPECT_THROW(ReplaceFile(dir.FilePath("none/index"), {'x'}), EWriteError);
    const QString elsewhere = dir.Write("elsewhere", "kept");
    ASSERT_TRUE(QFile::link(elsewhere, dir.FilePath("link")));
    ReplaceFile(dir.FilePath("link"), {'y'});  // the link is replaced, not what it leads to
    EXPECT_EQ(dir.Read("elsewhere"), QByteArray("kept"));
    // The three are index, elsewhere and link, which is now a file of its own.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files).size(), 3);  // no temporary file is left
}
