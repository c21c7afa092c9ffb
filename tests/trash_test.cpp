// The Trash: files go under $XDG_DATA_HOME/Trash with the info a file manager restores them by.
#include "platform/files/Trash.h"

#include "support/TestFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The variable belongs to the whole process, so it is set for one test at a time. The destructor's
// body runs before the members are destroyed, so it is gone before the folder it names.
class TrashFolder : public ::testing::Test {
protected:
    TrashFolder() { qputenv("XDG_DATA_HOME", data.Path().chopped(1).toUtf8()); }
    ~TrashFolder() override { qunsetenv("XDG_DATA_HOME"); }

    QString Trash() const { return data.FilePath("Trash"); }
    // Empty when there is no info file, so isEmpty() also answers whether an entry has info.
    QByteArray Info(const QString& name) const {
        QFile f(Trash() + "/info/" + name + ".trashinfo");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TestFolder data;
    TestFolder pics;
};

TEST_F(TrashFolder, KeepsTheOldPathAndTheTimeBesideTheFile) {
    EXPECT_EQ(HomeTrashFolder(), Trash());
    const QString path = pics.Write("写真 1.jpg", "one");
    // The info holds whole seconds: a move at 12:00:00.700 is written as 12:00:00, which would lie
    // before a start taken at 12:00:00.600. The second taken off allows for that.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(MoveToTrash(path));
    EXPECT_FALSE(QFile::exists(path));
    QFile kept(Trash() + "/files/写真 1.jpg");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "one");

    const QList<QByteArray> lines = Info("写真 1.jpg").split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "[Trash Info]");
    ASSERT_TRUE(lines[1].startsWith("Path="));
    EXPECT_EQ(QUrl::fromPercentEncoding(lines[1].mid(5)), path);
    // The name has a space, which must stand percent-encoded in the line.
    EXPECT_FALSE(lines[1].contains(' '));
    ASSERT_TRUE(lines[2].startsWith("DeletionDate="));
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(lines[2].mid(13)), "yyyy-MM-ddTHH:mm:ss");
    EXPECT_TRUE(when.isValid());
    EXPECT_GE(when, before);
    EXPECT_EQ(QFile(Trash()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

// The same path can be written again and again because each move takes the file away.
TEST_F(TrashFolder, ANameAlreadyInTheTrashIsNeverReplaced) {
    ASSERT_TRUE(MoveToTrash(pics.Write("a.jpg", "first")));
    ASSERT_TRUE(MoveToTrash(pics.Write("a.jpg", "second")));
    // A file left in the Trash without its info keeps its name too.
    QFile::copy(pics.Write("orphan", "x"), Trash() + "/files/a.2.jpg");
    // a.jpg and a.1.jpg are taken by the first two moves and a.2.jpg by the orphan, which only a
    // look into files/ reveals, so the third file becomes a.3.jpg.
    ASSERT_TRUE(MoveToTrash(pics.Write("a.jpg", "third")));
    auto read = [&](const QString& name) {
        QFile f(Trash() + "/files/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_EQ(read("a.jpg"), "first");
    EXPECT_EQ(read("a.1.jpg"), "second");
    EXPECT_EQ(read("a.2.jpg"), "x");
    EXPECT_EQ(read("a.3.jpg"), "third");
    // Trying the orphan's name must not leave an info file behind that would give it a wrong
    // origin.
    EXPECT_TRUE(Info("a.2.jpg").isEmpty());
    EXPECT_FALSE(Info("a.3.jpg").isEmpty());
}

// The info file's name passes 255 bytes: the entries get shortened names of their own, the info
// keeps the whole path.
TEST_F(TrashFolder, NamesAtTheFileSystemsLimitGetShortenedEntriesOfTheirOwn) {
    // The character takes three bytes in UTF-8, so 83 of them make 249 and "ab.jpg" brings the
    // name to 255. The first two names differ only in the two characters before the extension, so
    // cutting them alone could make them equal.
    const QString stem = QString(83, QChar(0x5199));
    const QStringList names = {stem + "ab.jpg", stem + "cd.jpg", QString(255, 'x')};
    for (const QString& name : names) {
        ASSERT_EQ(QFile::encodeName(name).size(), 255);
        // The last six characters of the name become the content, by which each shortened entry is
        // matched to its info below.
        ASSERT_TRUE(MoveToTrash(pics.Write(name, name.right(6).toUtf8()))) << strerror(errno);
    }
    const QStringList entries = QDir(Trash() + "/files").entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(entries.size(), 3);
    QStringList paths;
    for (const QString& entry : entries) {
        // ".trashinfo" takes 10 bytes, which leaves an entry at most 245.
        EXPECT_LE(QFile::encodeName(entry + ".trashinfo").size(), 255);
        const QList<QByteArray> lines = Info(entry).split('\n');
        ASSERT_GE(lines.size(), 2) << entry.toStdString();
        paths << QUrl::fromPercentEncoding(lines[1].mid(5));
        QFile kept(Trash() + "/files/" + entry);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QFileInfo(paths.back()).fileName().right(6).toUtf8());
    }
    QStringList expected = {pics.FilePath(names[0]), pics.FilePath(names[1]), pics.FilePath(names[2])};
    paths.sort();
    expected.sort();
    EXPECT_EQ(paths, expected);
    EXPECT_EQ(entries.filter(".jpg").size(), 2);  // the extension is kept
}

// A file of another file system goes to the Trash at that file system's top, its path kept relative to it.
TEST_F(TrashFolder, AFileOfAnotherFileSystemGoesToTheTrashAtItsTop) {
    QTemporaryDir shm(QStringLiteral("/dev/shm/quimbo-test-XXXXXX"));
    struct stat here {}, there {};
    // Equal device numbers mean one file system, where the file would go to the home Trash and the
    // test would prove nothing.
    if (!shm.isValid() || stat(QFile::encodeName(data.Path()).constData(), &here) != 0 ||
        stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "/dev/shm is not another file system here";
    const QString top = QStringLiteral("/dev/shm/.Trash-%1").arg(geteuid());
    // A Trash that was there before the test may hold other files, so only one made here is
    // removed whole.
    const bool made = !QFileInfo::exists(top);
    const QString path = shm.filePath("b.jpg");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("b");
    }
    // Results are collected first and checked after the cleanup, because a failing ASSERT leaves
    // the test at once and would leave the entries in the shared folder.
    const bool moved = MoveToTrash(path);
    const QString name = QFileInfo(shm.path()).fileName();
    QFile info(top + "/info/b.jpg.trashinfo");
    const bool opened = info.open(QIODevice::ReadOnly);
    const QByteArray text = opened ? info.readAll() : QByteArray();
    QFile::remove(top + "/files/b.jpg");
    QFile::remove(top + "/info/b.jpg.trashinfo");
    if (made) QDir(top).removeRecursively();
    ASSERT_TRUE(moved);
    ASSERT_TRUE(opened);
    // The path starts at the temporary folder's name, without "/dev/shm/". The line break before
    // "Path=" ties the match to the start of a line.
    EXPECT_TRUE(text.contains("\nPath=" + QUrl::toPercentEncoding(name, "/") + "/b.jpg\n")) << text.toStdString();
    EXPECT_FALSE(QFile::exists(data.FilePath("Trash/files/b.jpg")));
}

TEST_F(TrashFolder, AMissingFileIsRefused) {
    EXPECT_FALSE(MoveToTrash(pics.FilePath("none.jpg")));
    // Info written ahead of a move that then fails has to be taken back, or the Trash would list a
    // file it does not hold.
    EXPECT_TRUE(QDir(Trash() + "/info").isEmpty() || !QDir(Trash()).exists());
}

}  // namespace
