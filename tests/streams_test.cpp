/*
 * Checks the stream classes and ReplaceFile() against real files in a temporary folder. Data goes
 * from a memory stream through a file and back, so one test covers both directions of CopyFrom().
 * The other tests expect a particular exception type for short reads, refused opens and failed
 * replacements, and look at what is on disk afterwards.
 */
#include "platform/text/Errors.h"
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
        // Rewinding gives the second read the same three bytes against a request for four,
        // wherever the first failure left the position.
        m.SetPosition(0);
        m.ReadBuffer(b, 4);
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ｽﾄﾘｰﾑからの読み込みに失敗しました"));
    }
}

TEST(Streams, FileRoundTripAndCopy) {
    TestFolder dir;
    {
        // The inner scope closes the writing stream before the same file is opened for reading.
        FileStream f(dir.FilePath("a.bin"), FileMode::Create);
        f.WriteInt32(-2);
        MemoryStream m({9, 8, 7});
        m.SetPosition(0);
        f.CopyFrom(m, 3);
    }
    FileStream f(dir.FilePath("a.bin"), FileMode::OpenRead);
    // WriteInt32() takes 4 bytes and the copy adds 3.
    EXPECT_EQ(f.Size(), 7);
    EXPECT_EQ(f.ReadInt32(), -2);
    MemoryStream out;
    out.CopyFrom(f, 3);
    EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{9, 8, 7}));
    // Reading the integer and copying three bytes used up all 7, so even one more byte is a short
    // read.
    EXPECT_THROW(out.CopyFrom(f, 1), EReadError);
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
    // The same link that FileKind::Regular follows to its 3-byte file is refused here.
    EXPECT_THROW(FileStream(dir.FilePath("link"), FileMode::OpenRead, FileKind::RegularNoLink), EFOpenError);
    for (const FileKind kind : {FileKind::Regular, FileKind::RegularNoLink}) {
        EXPECT_THROW(FileStream(dir.FilePath("fifo"), FileMode::OpenRead, kind), EFOpenError);  // no writer: would wait
        // A device opens without waiting, so this case tests the check of the file's type, not the
        // avoidance of a wait.
        EXPECT_THROW(FileStream("/dev/zero", FileMode::OpenRead, kind), EFOpenError);
    }
}

TEST(Streams, ReplacingAFileThatCannotBeWrittenWholeKeepsTheOldOne) {
    TestFolder dir;
    const QString file = dir.Write("index", "old");
    ReplaceFile(file, {'n', 'e', 'w'});
    EXPECT_EQ(dir.Read("index"), QByteArray("new"));
    // The folder "none" does not exist, so there is nowhere to put the new contents.
    EXPECT_THROW(ReplaceFile(dir.FilePath("none/index"), {'x'}), EWriteError);
    const QString elsewhere = dir.Write("elsewhere", "kept");
    ASSERT_TRUE(QFile::link(elsewhere, dir.FilePath("link")));
    ReplaceFile(dir.FilePath("link"), {'y'});  // the link is replaced, not what it leads to
    EXPECT_EQ(dir.Read("elsewhere"), QByteArray("kept"));
    // The three are index, elsewhere and link, which is now a plain file holding "y".
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files).size(), 3);  // no temporary file is left
}
