// The shell file operations over real folders: refused lists, copies with their collisions, moves
// within and across file systems, renames that never replace, deletes into the Trash.
#include "shell/SFileOp1.h"

#include "support/RecordingMessages.h"
#include "support/TestFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

// Readable texts in the failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Each test gets its own source folder, target folder and data folder, and message boxes that are
// recorded and answered from a list instead of being shown.
class ShellFiles : public ::testing::Test {
protected:
    // The user's Trash lies under XDG_DATA_HOME, so deletes land in the test's own folder and not
    // in the real Trash. The members are already built when this body runs; the destructor unsets
    // the variable before the folder goes.
    ShellFiles() { qputenv("XDG_DATA_HOME", data.Path().chopped(1).toUtf8()); }
    ~ShellFiles() override { qunsetenv("XDG_DATA_HOME"); }

    // The texts in the order the boxes were asked for, to compare a whole conversation at once.
    QStringList Texts() const {
        QStringList texts;
        for (const auto& box : messages.boxes) texts << box.text;
        return texts;
    }

    TestFolder data;
    TestFolder from;
    TestFolder to;
    RecordingMessages messages;
};

// A list is checked as a whole before the first file is touched: -1 means nothing was tried, while
// a list that was started returns the number of files not done.
TEST_F(ShellFiles, ListsThatMakeNoOperationAreRefusedUntouched) {
    const QString a = from.Write("a.jpg", "a"), b = from.Write("b.jpg", "b");
    // Targets are either one folder for all sources or one name per source, so two sources with
    // three targets fit neither form. In the row with an empty source the first entry is valid,
    // and it must still not be moved.
    const struct {
        const char* what;
        QStringList sources, targets;
        uint16_t operation;
    } cases[] = {
        {"no sources", {}, {to.Path()}, FO_COPY},
        {"copy without a target", {a}, {}, FO_COPY},
        {"move without a target", {a}, {}, FO_MOVE},
        {"rename of two to one", {a, b}, {from.FilePath("c.jpg")}, FO_RENAME},
        {"rename without targets", {a}, {}, FO_RENAME},
        {"an empty name inside the list", {a, b}, {from.FilePath("c.jpg"), ""}, FO_RENAME},
        {"an empty source", {a, ""}, {to.Path()}, FO_MOVE},
        {"targets that pair with nothing", {a, b}, {to.FilePath("1"), to.FilePath("2"), to.FilePath("3")}, FO_COPY},
        {"an unknown operation", {a}, {to.Path()}, 9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShellFileOperation(c.sources, c.targets, c.operation), -1) << c.what;
    }
    // A refused list shows no message either; the caller learns of it from the -1 alone.
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_EQ(from.Read("a.jpg"), "a");
    EXPECT_EQ(from.Read("b.jpg"), "b");
    EXPECT_TRUE(QDir(to.Path()).isEmpty());
}

TEST_F(ShellFiles, CopyKeepsTheSourcesTheirTimesAndStrangeNames) {
    const QString a = from.Write("写真 1 (a).jpg", "aaa"), b = from.Write("*.jpg", "star");
    // This file matches "*.jpg" as a pattern. It would turn up in the target if the star in the
    // other file's name were expanded instead of taken literally.
    from.Write("x.jpg", "not asked for");
    // Rights for the owner alone, so that a copy made with wider default rights can be told apart.
    QFile::setPermissions(a, QFile::ReadOwner | QFile::WriteOwner);
    // A time far in the past, so a copy stamped with the current time would differ.
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1000000000);
    {
        QFile f(a);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    // The folder is given without its closing separator here, while other tests pass it with one;
    // both forms must work.
    EXPECT_EQ(ShellCopyList({a, b}, to.Path().chopped(1)), 0);
    EXPECT_EQ(to.Read("写真 1 (a).jpg"), "aaa");
    EXPECT_EQ(to.Read("*.jpg"), "star");
    EXPECT_FALSE(QFile::exists(to.FilePath("x.jpg")));
    EXPECT_EQ(from.Read("写真 1 (a).jpg"), "aaa");
    const QFileInfo copy(to.FilePath("写真 1 (a).jpg"));
    EXPECT_EQ(copy.lastModified(), old);
    // Qt reports the rights of the owner and those of the current user as separate flags. The test
    // owns the file, so both pairs appear.
    EXPECT_EQ(copy.permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // Hidden files are listed too, so a leftover with a leading dot would also be counted.
    EXPECT_EQ(QDir(to.Path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no temporary file left
    EXPECT_TRUE(messages.boxes.empty());

    // One file to a new name.
    EXPECT_EQ(ShellCopyFile(a, to.FilePath("renamed.jpg")), 0);
    EXPECT_EQ(to.Read("renamed.jpg"), "aaa");
}

TEST_F(ShellFiles, ACopyOntoATakenNameAsksAndDoesWhatTheAnswerSays) {
    const QString a = from.Write("a.jpg", "new a"), b = from.Write("b.jpg", "new b"), c = from.Write("c.jpg", "new c");
    to.Write("a.jpg", "old a");
    to.Write("b.jpg", "old b");
    to.Write("c.jpg", "old c");
    // One answer is used per question, in the order of the list.
    messages.answers = {mrYes, mrNo, mrYes};
    EXPECT_EQ(ShellCopyList({a, b, c}, to.Path()), 1);  // one skipped
    EXPECT_EQ(to.Read("a.jpg"), "new a");
    EXPECT_EQ(to.Read("b.jpg"), "old b");
    EXPECT_EQ(to.Read("c.jpg"), "new c");
    ASSERT_EQ(messages.boxes.size(), 3u);
    EXPECT_EQ(messages.boxes[0].text, "'" + to.FilePath("a.jpg") + "' には同じ名前のファイルが既にあります。\r\n置き換えますか？");
    EXPECT_EQ(messages.boxes[0].buttons, MsgButtons::YesNoCancel);

    // Cancel stops at that file.
    to.Write("a.jpg", "old a");
    messages.answers = {mrCancel};
    // The file copied in the first part is removed, so its absence below proves that the copy
    // stopped before reaching it.
    QFile::remove(to.FilePath("c.jpg"));
    // Cancel counts the file asked about and the one not reached, hence 2.
    EXPECT_EQ(ShellCopyList({a, c}, to.Path()), 2);
    EXPECT_EQ(to.Read("a.jpg"), "old a");
    EXPECT_FALSE(QFile::exists(to.FilePath("c.jpg")));
}

// Answers every question "No" and presses the progress window's cancel meanwhile.
class CancellingMessages : public RecordingMessages {
public:
    // The question is the one moment at which the test gets control during a copy, so the progress
    // window is looked up among the top-level widgets and cancelled there.
    int Show(MsgKind kind, const QString& title, const QString& text, MsgButtons buttons) override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<QProgressDialog*>(w)) progress->cancel();
        return RecordingMessages::Show(kind, title, text, buttons);
    }
};

TEST_F(ShellFiles, TheProgressWindowsCancelStopsBeforeTheNextFile) {
    const QString a = from.Write("a.jpg", "a"), b = from.Write("b.jpg", "b"), c = from.Write("c.jpg", "c");
    // The taken name is what brings up the question, and with it the chance to cancel.
    to.Write("a.jpg", "taken");
    CancellingMessages cancelling;
    EXPECT_EQ(ShellCopyList({a, b, c}, to.Path()), 2);
    EXPECT_EQ(cancelling.boxes.size(), 1u);
    EXPECT_FALSE(QFile::exists(to.FilePath("b.jpg")));
    EXPECT_FALSE(QFile::exists(to.FilePath("c.jpg")));
}

// Unlike a copy, a move doesn't offer to replace: the message only states that the name is taken.
// The files before it in the list are still moved.
TEST_F(ShellFiles, AMoveNeverReplacesAFile) {
    const QString a = from.Write("a.jpg", "a"), b = from.Write("b.jpg", "b");
    to.Write("b.jpg", "kept");
    EXPECT_EQ(ShellMoveList({a, b}, to.Path()), 1);
    EXPECT_EQ(to.Read("a.jpg"), "a");
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(to.Read("b.jpg"), "kept");
    EXPECT_EQ(from.Read("b.jpg"), "b");
    EXPECT_EQ(Texts(), QStringList({"'" + to.FilePath("b.jpg") + "' には同じ名前のファイルが既にあります。"}));

    // A missing source is reported; a move into its own folder is no move.
    EXPECT_EQ(ShellMoveFile(from.FilePath("gone.jpg"), to.Path()), 1);
    EXPECT_EQ(ShellMoveFile(b, from.Path()), 1);
    EXPECT_EQ(from.Read("b.jpg"), "b");
}

// A rename can't cross file systems, so the move has to copy the file and then remove the source.
// /dev/shm usually lies in memory, apart from the temporary folder.
TEST_F(ShellFiles, AMoveToAnotherFileSystemCopiesThenRemoves) {
    QTemporaryDir shm(QStringLiteral("/dev/shm/quimbo-test-XXXXXX"));
    // Two paths are on the same file system when their device numbers agree; the test would then
    // prove nothing and is skipped.
    struct stat here {}, there {};
    if (!shm.isValid() || stat(QFile::encodeName(from.Path()).constData(), &here) != 0 ||
        stat(QFile::encodeName(shm.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "/dev/shm is not another file system here";
    const QString a = from.Write("a.jpg", QByteArray(3 << 20, 'x'));
    // A plain rename keeps the time by itself, but a copy has to set it, so the old time is
    // checked at the far end.
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1200000000);
    {
        QFile f(a);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(ShellMoveFile(a, shm.path()), 0);
    EXPECT_FALSE(QFile::exists(a));
    const QFileInfo moved(shm.filePath("a.jpg"));
    EXPECT_EQ(moved.size(), 3 << 20);
    EXPECT_EQ(moved.lastModified(), old);
    EXPECT_EQ(QDir(shm.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // And back, onto a taken name: refused, both files kept.
    const QString back = from.Write("a.jpg", "other");
    // The rule against replacing must also hold on the copying path, and the source may not be
    // removed after a refusal.
    EXPECT_EQ(ShellMoveFile(shm.filePath("a.jpg"), from.Path()), 1);
    EXPECT_EQ(from.Read("a.jpg"), "other");
    EXPECT_TRUE(QFile::exists(shm.filePath("a.jpg")));
    EXPECT_EQ(back, a);
}

// Opening a pipe to read waits until someone writes to it. Nobody does here, so an operation that
// opened the pipe in the ordinary way would hang the test.
TEST_F(ShellFiles, APipeInPlaceOfAPictureIsRefusedWithoutWaitingForIt) {
    const QString pipe = from.FilePath("p.jpg");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(ShellCopyFile(pipe, to.Path()), 1);
    EXPECT_EQ(ShellMoveFile(pipe, to.Path()), 1);
    EXPECT_TRUE(QDir(to.Path()).isEmpty());
    EXPECT_EQ(messages.boxes.size(), 2u);
}

TEST_F(ShellFiles, AListRenameGoesPairByPairAndNeverOntoATakenName) {
    const QString a = from.Write("a.jpg", "a"), b = from.Write("b.jpg", "b"), c = from.Write("c.jpg", "c");
    from.Write("taken.jpg", "taken");
    std::vector<bool> done;
    // The flags follow the order of the sources, so the caller can tell which names changed; the
    // failure in the middle doesn't stop the third pair.
    EXPECT_EQ(ShellRenameList({a, b, c}, {from.FilePath("a2.jpg"), from.FilePath("taken.jpg"), "c2.jpg"}, &done), 1);
    EXPECT_EQ(done, std::vector<bool>({true, false, true}));
    EXPECT_EQ(from.Read("a2.jpg"), "a");
    EXPECT_EQ(from.Read("b.jpg"), "b");
    EXPECT_EQ(from.Read("taken.jpg"), "taken");
    EXPECT_EQ(from.Read("c2.jpg"), "c");  // a bare name stays in its folder
    EXPECT_EQ(Texts(), QStringList({"'" + from.FilePath("taken.jpg") + "' には同じ名前のファイルが既にあります。"}));

    EXPECT_EQ(ShellRenameFile(b, from.FilePath("B.jpg")), 0);
    EXPECT_EQ(from.Read("B.jpg"), "b");
    // Renaming a file to its own name counts as done, although the name is taken: it's taken by
    // the file itself. Moving a file into its own folder, by contrast, is counted as a failure.
    EXPECT_EQ(ShellRenameFile(from.FilePath("B.jpg"), from.FilePath("B.jpg")), 0);
}

TEST_F(ShellFiles, ADeleteAsksOnceAndPutsTheFilesInTheTrash) {
    const QString a = from.Write("a.jpg", "a"), b = from.Write("b.jpg", "b");
    messages.answers = {mrNo};
    // A "No" leaves both files in place, and both count as not done.
    EXPECT_EQ(ShellDeleteList({a, b}), 2);
    EXPECT_TRUE(QFile::exists(a));
    messages.answers = {mrYes};
    // A delete ignores its targets, so the empty entry that would refuse a rename does no harm
    // here.
    EXPECT_EQ(ShellFileOperation({a, b}, {"ignored", ""}, FO_DELETE), 0);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(b));
    // One text from each of the two calls, none for the single files.
    EXPECT_EQ(Texts(), QStringList({"これらの 2 個の項目をごみ箱に移動しますか？", "これらの 2 個の項目をごみ箱に移動しますか？"}));
    // The desktop Trash keeps the file itself under "files" and a record about it under "info".
    EXPECT_TRUE(QFile::exists(data.FilePath("Trash/files/a.jpg")));
    EXPECT_TRUE(QFile::exists(data.FilePath("Trash/info/b.jpg.trashinfo")));

    messages.boxes.clear();
    messages.answers = {mrYes};
    // The question comes before the file is looked for, so a missing file gives two boxes.
    EXPECT_EQ(ShellDeleteFile(a), 1);
    EXPECT_EQ(Texts(), QStringList({"'" + a + "' をごみ箱に移動しますか？", "'" + a + "' が見つかりません。"}));
}

TEST_F(ShellFiles, AFileTheTrashCannotTakeIsDeletedForGoodOnlyWhenTheUserSaysSo) {
    const QString a = from.Write("a.jpg", "a");
    // A Trash that cannot be made: its place is taken by a file.
    QFile::remove(data.FilePath("Trash"));
    data.Write("Trash", "not a folder");
    // The first answer agrees to the Trash, the second refuses the deletion for good. Agreeing to
    // the first question alone must not cost the user the file.
    messages.answers = {mrYes, mrNo};
    EXPECT_EQ(ShellDeleteFile(a), 1);
    EXPECT_TRUE(QFile::exists(a));
    ASSERT_EQ(messages.boxes.size(), 2u);
    EXPECT_EQ(messages.boxes[1].text, "'" + a + "' はごみ箱に移動できません。\r\n完全に削除しますか？");
    messages.answers = {mrYes, mrYes};
    EXPECT_EQ(ShellDeleteFile(a), 0);
    EXPECT_FALSE(QFile::exists(a));
}

}  // namespace
