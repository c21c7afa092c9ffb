// Copying one file: a copy whose process dies leaves nothing in the target's folder, or, on a file
// system without unnamed files, a hidden leftover that is removed later.
#include "platform/files/FileCopy.h"

#include "support/TestFolder.h"
#include "support/UserSpaceMount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QStringList Everything(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Starts copying src to dst in a child process, and kills it once the first chunk was written.
void KillMidCopy(const QString& src, const QString& dst) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CopyRegularFile(src, dst, false, [&](int64_t, int64_t) {
            (void)!write(ready[1], "1", 1);
            pause();
            return false;
        });
        _exit(0);
    }
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);
}

TEST(FileCopy, AKilledCopyLeavesNothingInTheTarget) {
    TestFolder from, to;
    const QString src = from.Write("a.jpg", QByteArray(3 << 20, 'a'));
    KillMidCopy(src, to.FilePath("a.jpg"));
    EXPECT_EQ(Everything(to.Path()), QStringList());
}

TEST(FileCopy, WithoutUnnamedFilesTheLeftoversOfADeadCopyAreRemovedNextTime) {
    UserSpaceMount fuse;
    if (!fuse.Mounted()) GTEST_SKIP() << "needs bindfs and the right to mount";
    TestFolder from;
    const QString src = from.Write("a.jpg", QByteArray(3 << 20, 'a'));
    KillMidCopy(src, fuse.Path() + "a.jpg");
    const QStringList left = Everything(fuse.Path());
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left[0].startsWith('.'));
    // A name as long as a file system takes still copies; a file of that kind still being written
    // (its lock held) is left alone.
    QFile busy(fuse.Path() + ".quimbo-part-busybusy");
    ASSERT_TRUE(busy.open(QIODevice::WriteOnly));
    ASSERT_EQ(flock(busy.handle(), LOCK_EX), 0);
    RemoveCopyLeftovers(fuse.Path());
    const QString name = QString(255, 'n');
    EXPECT_EQ(CopyRegularFile(src, fuse.Path() + name, false), 0);
    EXPECT_EQ(Everything(fuse.Path()), QStringList({".quimbo-part-busybusy", name}));
    EXPECT_EQ(QFileInfo(fuse.Path() + name).size(), 3 << 20);
}

// The last flush can take long on a slow disk: a cancel that comes during it keeps the copy from
// its name, and a cancel heard after any chunk leaves nothing either.
TEST(FileCopy, ACancelHeardAtAnyPointLeavesNoTarget) {
    TestFolder from, to;
    const QString src = from.Write("a.jpg", QByteArray(2 << 20, 'a'));
    for (int stopAt : {1, 2, 3}) {
        int calls = 0;
        EXPECT_EQ(CopyRegularFile(src, to.FilePath("a.jpg"), false, [&](int64_t, int64_t) { return ++calls < stopAt; }), ECANCELED)
            << stopAt;
        EXPECT_EQ(Everything(to.Path()), QStringList()) << stopAt;
    }
}

// The source is gone by the time the copy takes the target's name; when it cannot (here a folder
// is in the way) the copy stays under a name that is neither hidden nor a part file's.
TEST(FileCopy, AMoveByCopyThatCannotTakeTheNameKeepsTheCopyInSight) {
    TestFolder from, to;
    const QString src = from.Write("a.jpg", "picture");
    ASSERT_TRUE(QDir(to.Path()).mkpath("a.jpg/inside"));
    EXPECT_EQ(MoveByCopy(src, to.FilePath("a.jpg")), EISDIR);
    EXPECT_FALSE(QFile::exists(src));
    const QStringList left = Everything(to.Path());
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left[0], "a.jpg");
    EXPECT_TRUE(left[1].startsWith("quimbo-part-"));
    EXPECT_EQ(to.Read(left[1]), "picture");
    RemoveCopyLeftovers(to.Path());
    EXPECT_EQ(Everything(to.Path()), left);
}

}  // namespace
