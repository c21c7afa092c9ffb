// The shell file operations over real folders: refused lists, copies with their collisions, moves
// within and across file systems, renames that never replace, deletes into the Trash.
#include "shell/SFileOp1.h"

#include "platform/text/Errors.h"
#include "support/RecordingMessages.h"
#include "support/ScratchMount.h"
#include "support/TestFolder.h"
#include "support/UserSpaceMount.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <array>
#include <gtest/gtest.h>
#include <cerrno>
#include <sys/mount.h>
#include <sys/stat.h>

// Readable texts in the failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Gives every test its own source folder, target folder and data folder, the last taking the
// Trash. Message boxes are recorded in messages, which also hands out the queued answers, so no
// test waits for a user.
class ShellFiles : public ::testing::Test {
protected:
    // The Trash lies under XDG_DATA_HOME, so this keeps deleted test files out of the user's own.
    // Members are built before this body runs, so data already has its path; chopped(1) takes off
    // the trailing "/".
    ShellFiles() { qputenv("XDG_DATA_HOME", data.Path().chopped(1).toUtf8()); }
    // Runs before the members are destroyed, so the variable is gone before the folder it names.
    ~ShellFiles() override { qunsetenv("XDG_DATA_HOME"); }

    // Sources a, b and c ("new a" ...) whose names the target folder holds already ("old a" ...).
    std::array<QString, 3> ThreeTakenNames() const {
        // name[0] is the letter before the point, so "a.jpg" gets the text "old a".
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) to.Write(name, QByteArray("old ") + name[0]);
        return {from.Write("a.jpg", "new a"), from.Write("b.jpg", "new b"), from.Write("c.jpg", "new c")};
    }

    // The box texts in the order shown, so one comparison checks the wording, the number and the
    // order of the boxes.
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

TEST_F(ShellFiles, ListsThatMakeNoOperationAreRefusedUntouched) {
    const QString a = from.Write("a.jpg", "a"), b = from.Write("b.jpg", "b");
    // Each row breaks one rule: a list that is missing, counts that do not fit (two sources with
    // three targets are neither pairs nor one folder), an empty name at any place, or a code
    // outside 1 to 4.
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
    EXPECT_TRUE(messages.boxes.empty());
    // In the row with an empty name inside, the first pair a.jpg to c.jpg would be possible. That
    // a.jpg is still here shows that the whole list is checked before the first file is touched.
    EXPECT_EQ(from.Read("a.jpg"), "a");
    EXPECT_EQ(from.Read("b.jpg"), "b");
    EXPECT_TRUE(QDir(to.Path()).isEmpty());
}

TEST_F(ShellFiles, CopyKeepsTheSourcesTheirTimesAndStrangeNames) {
    // Read as a pattern, "*.jpg" would match the other files too; x.jpg lies there to show up in
    // the target if that happened.
    const QString a = from.Write("写真 1 (a).jpg", "aaa"), b = from.Write("*.jpg", "star");
    from.Write("x.jpg", "not asked for");
    // Owner-only rights differ from what a new file commonly gets, so the check below tells copied
    // rights from default ones.
    QFile::setPermissions(a, QFile::ReadOwner | QFile::WriteOwner);
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1000000000);
    {
        // ReadWrite keeps the content, which WriteOnly would cut to nothing. The block closes the
        // file before it is copied.
        QFile f(a);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    // The folder is given without its trailing "/" here; other tests pass it with one, and both
    // forms must work.
    EXPECT_EQ(ShellCopyList({a, b}, to.Path().chopped(1)), 0);
    EXPECT_EQ(to.Read("写真 1 (a).jpg"), "aaa");
    EXPECT_EQ(to.Read("*.jpg"), "star");
    EXPECT_FALSE(QFile::exists(to.FilePath("x.jpg")));
    EXPECT_EQ(from.Read("写真 1 (a).jpg"), "aaa");
    const QFileInfo copy(to.FilePath("写真 1 (a).jpg"));
    EXPECT_EQ(copy.lastModified(), old);
    // QFileInfo reports the rights of the owner and of the current user separately; the user
    // running the test owns the copy, so both pairs are set.
    EXPECT_EQ(copy.permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(QDir(to.Path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no temporary file left
    EXPECT_TRUE(messages.boxes.empty());
}

// One target is the folder for every source: one that is missing (it vanished meanwhile) or a file
// is refused, and no file takes its name.
TEST_F(ShellFiles, ATargetThatIsNoFolderIsRefusedForAnyCount) {
    const QString a = from.Write("w.jpg", "w"), b = from.Write("x.jpg", "x");
    const QString file = to.Write("file.jpg", "kept");
    const struct {
        const char* what;
        QStringList sources;
        QString target;
        uint16_t operation;
    } cases[] = {
        {"one file copied to a vanished folder", {a}, to.FilePath("gone2"), FO_COPY},
        {"one file moved to a vanished folder", {a}, to.FilePath("gone2"), FO_MOVE},
        {"two files moved to a vanished folder", {a, b}, to.FilePath("gone2"), FO_MOVE},
        {"one file copied onto a file", {a}, file, FO_COPY},
        {"one file moved onto a file", {a}, file, FO_MOVE},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so that the comparison below sees just this row's box.
        messages.boxes.clear();
        // The result is 1 and not -1, because the lists are well formed and the fault lies in the
        // folder. Two files give one box, not one each.
        EXPECT_EQ(ShellFileOperation(c.sources, {c.target}, c.operation), 1) << c.what;
        EXPECT_EQ(Texts(), QStringList({"フォルダ '" + c.target + "' がありません。"})) << c.what;
    }
    EXPECT_EQ(from.Read("w.jpg"), "w");
    EXPECT_EQ(from.Read("x.jpg"), "x");
    EXPECT_EQ(to.Read("file.jpg"), "kept");
    // Had a file been copied or moved under the name of the vanished folder, "gone2" would be
    // listed here.
    EXPECT_EQ(QDir(to.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({"file.jpg"}));
}

TEST_F(ShellFiles, ACopyOntoATakenNameAsksAndDoesWhatTheAnswerSays) {
    const auto [a, b, c] = ThreeTakenNames();
    // Answers are taken in order: a.jpg is replaced, b.jpg is skipped and c.jpg is replaced, so a
    // "No" does not end the batch.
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
    // With its name free again, c.jpg would be copied without a question. That it stays missing
    // shows the cancel at a.jpg ended the whole batch with 2, where a skipped file gives 1.
    QFile::remove(to.FilePath("c.jpg"));
    EXPECT_EQ(ShellCopyList({a, c}, to.Path()), 2);
    EXPECT_EQ(to.Read("a.jpg"), "old a");
    EXPECT_FALSE(QFile::exists(to.FilePath("c.jpg")));
}

// Answers every question "No" and presses the progress window's cancel meanwhile.
class CancellingMessages : public RecordingMessages {
public:
    int Show(MsgKind kind, const QString& title, const QString& text, MsgButtons buttons) override {
        // The click comes while the operation waits for its answer, so the progress window must
        // exist by then, shown or not. It is found by its object name, as is its button.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "FileOpProgress") w->findChild<QPushButton*>("bt_cancel")->click();
        return RecordingMessages::Show(kind, title, text, buttons);
    }
};

TEST_F(ShellFiles, TheProgressWindowsCancelStopsBeforeTheNextFile) {
    const QString a = from.Write("a.jpg", "a"), b = from.Write("b.jpg", "b"), c = from.Write("c.jpg", "c");
    // The taken name forces a question, which is the moment at which the cancel is pressed.
    to.Write("a.jpg", "taken");
    CancellingMessages cancelling;
    // The "No" alone would skip a.jpg, copy the other two and give 1; the 2 and the missing files
    // come from the pressed cancel.
    EXPECT_EQ(ShellCopyList({a, b, c}, to.Path()), 2);
    EXPECT_EQ(cancelling.boxes.size(), 1u);
    EXPECT_FALSE(QFile::exists(to.FilePath("b.jpg")));
    EXPECT_FALSE(QFile::exists(to.FilePath("c.jpg")));
}

TEST_F(ShellFiles, AMoveOntoATakenNameAsksAndDoesWhatTheAnswerSays) {
    const auto [a, b, c] = ThreeTakenNames();
    // One move sees all three answers. The cancel at c.jpg decides the result, 2, although b.jpg
    // was skipped before it.
    messages.answers = {mrYes, mrNo, mrCancel};
    EXPECT_EQ(ShellMoveList({a, b, c}, to.Path()), 2);
    EXPECT_EQ(to.Read("a.jpg"), "new a");
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(to.Read("b.jpg"), "old b");
    // Both a skipped and a cancelled file must keep its source, while a.jpg, which was replaced,
    // has lost its own.
    EXPECT_EQ(from.Read("b.jpg"), "new b");
    EXPECT_EQ(to.Read("c.jpg"), "old c");
    EXPECT_EQ(from.Read("c.jpg"), "new c");
    const QString question = "'%1' には同じ名前のファイルが既にあります。\r\n置き換えますか？";
    EXPECT_EQ(Texts(), QStringList({question.arg(to.FilePath("a.jpg")), question.arg(to.FilePath("b.jpg")),
                                    question.arg(to.FilePath("c.jpg"))}));
    EXPECT_EQ(messages.boxes[0].buttons, MsgButtons::YesNoCancel);

    // A folder in the way is never replaced; a missing source is reported; a move into its own
    // folder is no move.
    QDir(to.Path()).mkdir("d.jpg");
    const QString d = from.Write("d.jpg", "d");
    messages.boxes.clear();
    // No answer is queued: the box just reports, without the line that offers to replace.
    EXPECT_EQ(ShellMoveFile(d, to.Path()), 1);
    EXPECT_EQ(Texts(), QStringList({"'" + to.FilePath("d.jpg") + "' には同じ名前のファイルが既にあります。"}));
    EXPECT_EQ(ShellMoveFile(from.FilePath("gone.jpg"), to.Path()), 1);
    // b.jpg is still in its folder because the "No" above left it there. Treated as a replacing
    // move onto itself, it could be lost.
    EXPECT_EQ(ShellMoveFile(b, from.Path()), 1);
    EXPECT_EQ(from.Read("b.jpg"), "new b");
}

TEST_F(ShellFiles, AMoveToAnotherFileSystemCopiesThenRemoves) {
    QTemporaryDir shm(QStringLiteral("/dev/shm/quimbo-test-XXXXXX"));
    struct stat here {}, there {};
    // With equal device numbers a plain rename would do the move, and the copying way would go
    // untested.
    if (!shm.isValid() || stat(QFile::encodeName(from.Path()).constData(), &here) != 0 ||
        stat(QFile::encodeName(shm.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "/dev/shm is not another file system here";
    const QString a = from.Write("a.jpg", QByteArray(3 << 20, 'x'));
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
    // Hidden files are listed too, so a part file left by the copy would make this 2.
    EXPECT_EQ(QDir(shm.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // And back, onto a taken name: skipped keeps both, replaced leaves the moved file alone.
    from.Write("a.jpg", "other");
    // One answer for each of the two moves that follow.
    messages.answers = {mrNo, mrYes};
    EXPECT_EQ(ShellMoveFile(shm.filePath("a.jpg"), from.Path()), 1);
    EXPECT_EQ(from.Read("a.jpg"), "other");
    EXPECT_TRUE(QFile::exists(shm.filePath("a.jpg")));
    EXPECT_EQ(ShellMoveFile(shm.filePath("a.jpg"), from.Path()), 0);
    EXPECT_EQ(QFileInfo(a).size(), 3 << 20);
    EXPECT_FALSE(QFile::exists(shm.filePath("a.jpg")));
    // The replaced file and any hidden helper file must be gone from the folder, leaving the one
    // that was moved back.
    EXPECT_EQ(QDir(from.Path()).entryList(QDir::Files | QDir::Hidden), QStringList({"a.jpg"}));
}

TEST_F(ShellFiles, AReplacingMoveThatCannotCopyKeepsTheSourceAndTheOldFile) {
    ScratchMount small("tmpfs", "size=256k");
    if (!small.Mounted()) GTEST_SKIP() << "needs the right to mount a file system";
    // The source has 1048576 bytes and the file system holds 262144, so the copy runs out of space
    // after it has begun.
    const QString a = from.Write("a.jpg", QByteArray(1 << 20, 'n'));
    QFile old(small.Path() + "a.jpg");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    messages.answers = {mrYes};
    EXPECT_EQ(ShellMoveFile(a, small.Path()), 1);
    EXPECT_EQ(QFileInfo(a).size(), 1 << 20);
    // The old file must still be whole after the failed copy, so it may not be cut or removed
    // before the new content is complete.
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");
    EXPECT_EQ(QDir(small.Path()).entryList(QDir::Files | QDir::Hidden), QStringList({"a.jpg"}));
    // The first box is the question about replacing, the second the report of the failure with the
    // system's reason.
    ASSERT_EQ(messages.boxes.size(), 2u);
    EXPECT_EQ(messages.boxes[1].text, "'" + a + "' の移動ができませんでした。\r\n" + SystemErrorText(ENOSPC));
}

// The source is the target itself seen through a user-space file system: the move must not remove
// its only copy.
TEST_F(ShellFiles, AReplacingMoveFromAnotherViewOfTheTargetKeepsTheFile) {
    UserSpaceMount mirror(to.Path());
    if (!mirror.Mounted()) GTEST_SKIP() << "needs bindfs and the right to mount";
    to.Write("a.jpg", QByteArray(3 << 20, 'a'));
    messages.answers = {mrYes};
    // No rename works between two mounts, so this move has to copy. Once the copy is in place, the
    // source path shows that same new file, and removing it as usual would leave nothing.
    EXPECT_EQ(ShellMoveFile(mirror.Path() + "a.jpg", to.Path()), 0);
    EXPECT_EQ(QDir(to.Path()).entryList(QDir::Files | QDir::Hidden), QStringList({"a.jpg"}));
    // Compares the whole 3 MiB, since a file opened for writing while it is also the source could
    // end up empty or short.
    EXPECT_EQ(to.Read("a.jpg"), QByteArray(3 << 20, 'a'));
}

TEST_F(ShellFiles, AReplacingMoveWhoseSourceCannotGoChangesNothing) {
    ScratchMount frozen("tmpfs");
    if (!frozen.Mounted()) GTEST_SKIP() << "needs the right to mount a file system";
    QFile source(frozen.Path() + "a.jpg");
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("new");
    source.close();
    // The file has to be made while the mount is still writable. Read-only from here on, it can be
    // read and copied but not removed.
    ASSERT_EQ(mount("none", QFile::encodeName(frozen.Path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
    to.Write("a.jpg", "old");
    messages.answers = {mrYes};
    EXPECT_EQ(ShellMoveFile(source.fileName(), to.Path()), 1);
    // A move that had replaced the target before finding that the source cannot go would show
    // "new" here and leave the file in both places.
    EXPECT_EQ(to.Read("a.jpg"), "old");
    EXPECT_TRUE(source.exists());
    EXPECT_EQ(QDir(to.Path()).entryList(QDir::Files | QDir::Hidden), QStringList({"a.jpg"}));
    ASSERT_EQ(messages.boxes.size(), 2u);
    EXPECT_EQ(messages.boxes[1].text, "'" + source.fileName() + "' の移動ができませんでした。\r\n" + SystemErrorText(EROFS));
}

// 255 bytes, the longest name a file system takes.
TEST_F(ShellFiles, NamesAtTheFileSystemsLimitAreCopiedMovedAndTrashed) {
    // The character takes three bytes in UTF-8, so 83 of them give 249 and "ab.jpg" adds 6,
    // together 255. A temporary name made by adding to this one would be too long.
    const QString name = QString(83, QChar(0x5199)) + "ab.jpg";
    ASSERT_EQ(QFile::encodeName(name).size(), 255);
    const QString a = from.Write(name, "long");
    EXPECT_EQ(ShellCopyFile(a, to.Path()), 0);
    EXPECT_EQ(to.Read(name), "long");
    EXPECT_EQ(QDir(to.Path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    QTemporaryDir shm(QStringLiteral("/dev/shm/quimbo-test-XXXXXX"));
    ASSERT_TRUE(shm.isValid());
    EXPECT_EQ(ShellMoveFile(to.FilePath(name), shm.path()), 0);
    EXPECT_FALSE(QFile::exists(to.FilePath(name)));
    EXPECT_EQ(QDir(shm.path()).entryList(QDir::Files | QDir::Hidden), QStringList({name}));

    messages.answers = {mrYes};
    EXPECT_EQ(ShellDeleteFile(a), 0);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(Texts(), QStringList({"'" + a + "' をごみ箱に移動しますか？"}));
    // Counts the file instead of looking for its name. The Trash pairs each file with an
    // information file of the same name plus ".trashinfo"; 255 and 10 bytes would be 265, so the
    // full name cannot be kept.
    EXPECT_EQ(QDir(data.FilePath("Trash/files")).entryList(QDir::Files).size(), 1);
}

// Spends longer in every box than the progress window waits, noting whether one showed meanwhile.
class SlowMessages : public RecordingMessages {
public:
    int Show(MsgKind kind, const QString& title, const QString& text, MsgButtons buttons) override {
        QElapsedTimer spent;
        spent.start();
        while (spent.elapsed() < 1300) {
            // Lets timers run while the box is open; without it a delayed progress window could
            // not appear and the test would prove nothing.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            for (QWidget* w : QApplication::topLevelWidgets())
                covered = covered || (w->isVisible() && (w->objectName() == "FileOpProgress" || w->inherits("QProgressDialog")));
        }
        return RecordingMessages::Show(kind, title, text, buttons);
    }
    bool covered = false;
};

TEST_F(ShellFiles, AQuestionIsNeverCoveredByTheProgressWindowAndTheRestGoesOn) {
    const QString a = from.Write("a.jpg", "new a"), b = from.Write("b.jpg", "b");
    to.Write("a.jpg", "old a");
    SlowMessages slow;
    slow.answers = {mrYes};
    // The 0 shows that the long wait in the box did not count as a stop: b.jpg is copied after it
    // without a question.
    EXPECT_EQ(ShellCopyList({a, b}, to.Path()), 0);
    EXPECT_FALSE(slow.covered);
    EXPECT_EQ(slow.boxes.size(), 1u);
    EXPECT_EQ(to.Read("a.jpg"), "new a");
    EXPECT_EQ(to.Read("b.jpg"), "b");
}

TEST_F(ShellFiles, TimersKeepRunningWhileOneFileIsCopied) {
    const QString big = from.Write("big.jpg", QByteArray(4 << 20, 'x'));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // An interval of 0 fires whenever the event loop runs, so ticks stays 0 if the copy blocks the
    // loop from start to end.
    timer.start(0);
    EXPECT_EQ(ShellCopyFile(big, to.Path()), 0);
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(QFileInfo(to.FilePath("big.jpg")).size(), 4 << 20);
}

// A hidden part file that a killed copy left (no one holds its lock) goes with the next copy there.
TEST_F(ShellFiles, ACopyRemovesWhatAKilledCopyLeftInTheFolder) {
    const QString a = from.Write("a.jpg", "a");
    to.Write(".quimbo-part-AbCd1234", "part of a file");
    // Has eight characters after the prefix, as many as the name above, but with a point among
    // them. Prefix and length alone must therefore not mark a file for removal.
    to.Write(".quimbo-part-mine.jpg", "not a part file");
    EXPECT_EQ(ShellCopyFile(a, to.Path()), 0);
    EXPECT_EQ(QDir(to.Path()).entryList(QDir::Files | QDir::Hidden), QStringList({".quimbo-part-mine.jpg", "a.jpg"}));
}

TEST_F(ShellFiles, APipeInPlaceOfAPictureIsRefusedWithoutWaitingForIt) {
    const QString pipe = from.FilePath("p.jpg");
    // Opening a pipe for reading waits until someone opens it for writing, which nobody does here,
    // so an operation that simply opened it would hang the test.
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
    // The three pairs are a free name, a taken one and a bare name without a folder. The failure
    // in the middle gives 1 but does not keep the third pair from being renamed.
    EXPECT_EQ(ShellRenameList({a, b, c}, {from.FilePath("a2.jpg"), from.FilePath("taken.jpg"), "c2.jpg"}, &done), 1);
    EXPECT_EQ(done, std::vector<bool>({true, false, true}));
    EXPECT_EQ(from.Read("a2.jpg"), "a");
    EXPECT_EQ(from.Read("b.jpg"), "b");
    EXPECT_EQ(from.Read("taken.jpg"), "taken");
    EXPECT_EQ(from.Read("c2.jpg"), "c");  // a bare name stays in its folder
    EXPECT_EQ(Texts(), QStringList({"'" + from.FilePath("taken.jpg") + "' には同じ名前のファイルが既にあります。"}));

    // The new name differs just in its case, which must not be mistaken for a taken name.
    EXPECT_EQ(ShellRenameFile(b, from.FilePath("B.jpg")), 0);
    EXPECT_EQ(from.Read("B.jpg"), "b");
    // A rename to the same name counts as done, though that name is of course in use.
    EXPECT_EQ(ShellRenameFile(from.FilePath("B.jpg"), from.FilePath("B.jpg")), 0);
}

TEST_F(ShellFiles, ADeleteAsksOnceAndPutsTheFilesInTheTrash) {
    const QString a = from.Write("a.jpg", "a"), b = from.Write("b.jpg", "b");
    messages.answers = {mrNo};
    // One question covers the whole list, so "No" stops everything and gives 2; in a copy it skips
    // a single file and gives 1.
    EXPECT_EQ(ShellDeleteList({a, b}), 2);
    EXPECT_TRUE(QFile::exists(a));
    messages.answers = {mrYes};
    // A delete takes no targets, so even the empty name among them, which makes a rename list
    // refused, has no effect.
    EXPECT_EQ(ShellFileOperation({a, b}, {"ignored", ""}, FO_DELETE), 0);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_EQ(Texts(), QStringList({"これらの 2 個の項目をごみ箱に移動しますか？", "これらの 2 個の項目をごみ箱に移動しますか？"}));
    EXPECT_TRUE(QFile::exists(data.FilePath("Trash/files/a.jpg")));
    // The Trash keeps a second file for each deleted one, recording where it came from.
    EXPECT_TRUE(QFile::exists(data.FilePath("Trash/info/b.jpg.trashinfo")));

    messages.boxes.clear();
    messages.answers = {mrYes};
    // The file went to the Trash above. The question still comes first, and the missing file is
    // reported after the "Yes".
    EXPECT_EQ(ShellDeleteFile(a), 1);
    EXPECT_EQ(Texts(), QStringList({"'" + a + "' をごみ箱に移動しますか？", "'" + a + "' が見つかりません。"}));
}

TEST_F(ShellFiles, AFileTheTrashCannotTakeIsDeletedForGoodOnlyWhenTheUserSaysSo) {
    const QString a = from.Write("a.jpg", "a");
    // A Trash that cannot be made: its place is taken by a file.
    QFile::remove(data.FilePath("Trash"));
    data.Write("Trash", "not a folder");
    // The first answer agrees to the Trash, the second declines the permanent deletion offered
    // once the Trash has failed.
    messages.answers = {mrYes, mrNo};
    EXPECT_EQ(ShellDeleteFile(a), 1);
    EXPECT_TRUE(QFile::exists(a));
    ASSERT_EQ(messages.boxes.size(), 2u);
    EXPECT_EQ(messages.boxes[1].text, "'" + a + "' はごみ箱に移動できません。\r\n完全に削除しますか？");
    // The same two questions come again, since the earlier refusal is not remembered; this time
    // both are agreed to and the file goes.
    messages.answers = {mrYes, mrYes};
    EXPECT_EQ(ShellDeleteFile(a), 0);
    EXPECT_FALSE(QFile::exists(a));
}

}  // namespace
