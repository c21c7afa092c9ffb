// File operations on the selection, end to end over a real folder: the files on disk, the grid, the
// cache's records with their comments, the long-comment files, the Trash and the image windows.
#include "settings/ProgramGlobals.h"
#include "shell/DirMontr.h"
#include "support/CatalogueWindow.h"
#include "support/RecordingMessages.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedFolderDialog.h"
#include "thumbs/rdthrds.h"
#include "windows/showimg1.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QPointer>
#include <gtest/gtest.h>
#include <chrono>
#include <ctime>
#include <map>
#include <sys/stat.h>

namespace {

// Drives the catalogue window's file commands by their menu items over a temporary folder of
// pictures and checks what each leaves on disk, in the grid and in the cache. The fixture opens
// the folder before each test. A test then marks cells or sets the pointer's cell, queues the
// answers for message boxes, folder choices and text questions, and triggers the command. The
// answers have to be queued first, because the questions come up while the command runs. Where a
// command starts a refresh, the test waits for the builder and the folder monitor before it looks
// at the new list.
constexpr int Entries = 6;
// Entry d lies at column d % 3, row d / 3, so the six entries fill two rows and p004.jpg is at
// column 1, row 1.
constexpr int Cols = 3;

// Members are destroyed in reverse order, so the window goes before the three folders it may still
// have open.
class SelectionFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The Trash lands under this variable's folder, which lets a test look into it as data's
        // "Trash/". A TestFolder's path ends in a slash, and chopped(1) takes it off.
        qputenv("XDG_DATA_HOME", data.Path().chopped(1).toUtf8());
        CatalogueWindow::WritePictures(pics, Entries);
        val_stype = 1;  // by name
        val_shl = 0;
        // Copy and move ask before they act, while rename and delete run without this question. A
        // delete still shows the Trash's own question with the flag at 0.
        flag_ccopy = 1;
        flag_cmove = 1;
        flag_cren = 0;
        flag_cdel = 0;
        // Gives 413 by 342 pixels, which has to come out as three columns: the index arithmetic of
        // Mark, Point and OpenWindow rests on it, hence the check of ColCount below.
        w.Show(Cols * 131 + 20, 2 * 131 + 80);
        Open();
        ASSERT_EQ(f().dg1->ColCount(), Cols);
    }
    void TearDown() override { qunsetenv("XDG_DATA_HOME"); }

    Tmainf_f1& f() { return *w.form; }
    // Looked up anew at each call, since the window can replace its builder. A reference kept
    // across a reload or another folder could outlive the object.
    DReadThread& builder() { return *f().ReadThread; }

    // FolderLoaded alone would be too early: the monitor becomes active only once the build is
    // ready. A failed ASSERT here leaves just this helper, and the test goes on.
    void Open() {
        w.Open(pics.Path().chopped(1));
        ASSERT_TRUE(WaitUntil([&] { return f().FolderLoaded == 1 && FolderMonitor->Active(); }));
    }
    // Waits for the refresh a command started.
    void Refreshed() { ASSERT_TRUE(WaitUntil([&] { return f().FolderLoaded == 1 && f().ReadThread->ScanComplete == 1 && FolderMonitor->Active(); })); }

    // Writes the mark "1" straight into the cells, without clicks, so the anchor and the pointer's
    // cell stay as they were. A name that is not listed fails the test before a wrong cell is
    // marked.
    void Mark(const QStringList& names) {
        for (const QString& name : names) {
            const int32_t d = builder().IndexOfName(name);
            ASSERT_GE(d, 0) << name.toStdString();
            f().dg1->SetCells(d % Cols, d / Cols, "1");
        }
    }
    // Sets the cell a command falls back on when nothing is marked, without a real mouse move.
    void Point(const QString& name) {
        const int32_t d = builder().IndexOfName(name);
        f().MouseCol = d % Cols;
        f().MouseRow = d / Cols;
    }
    // Keeps the grid's order, so a comparison with a list checks the positions as well as the
    // names.
    QStringList Names() {
        QStringList names;
        for (int32_t d = 0; d < builder().ShownCount(); ++d) names << builder().NameAt(d);
        return names;
    }
    // Changes the record in the live list, under the lock because the builder's thread works on
    // the same list. The name has to be listed.
    void SetComment(const QString& name, const QString& text) {
        std::lock_guard lock(builder().ListLock());
        builder().InfoAt(builder().IndexOfName(name))->Info.SetCommentText(text);
    }
    // Tells an entry without a comment, which gives an empty string, from a name that has no entry
    // at all, which gives "<no entry>".
    QString Comment(const QString& name) {
        std::lock_guard lock(builder().ListLock());
        const CFinfo* info = builder().InfoAt(builder().IndexOfName(name));
        return info ? info->Info.CommentText() : QStringLiteral("<no entry>");
    }
    // The path follows the folder open at the moment of the call. A test that needs the path after
    // switching folders has to keep it beforehand.
    QString CommentFile(const QString& name) { return builder().GetCacheDir() + "/" + name + ".qd1"; }
    // The file is closed, and so flushed, when the local QFile goes out of scope; the text is on
    // disk once this returns.
    void WriteCommentFile(const QString& name, const QByteArray& text) {
        QFile file(CommentFile(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Boxes add up over a whole test unless it clears them, so an expected list covers every
    // command run so far.
    QStringList Texts() const {
        QStringList texts;
        for (const auto& box : messages.boxes) texts << box.text;
        return texts;
    }
    void Run(const char* item) { f().MenuItem(QLatin1String(item))->trigger(); }
    // Compares the number of windows before and after, so that a call which opened none gives null
    // instead of an older window. The same picture can be opened twice.
    Tshowimgf_f1* OpenWindow(const QString& name) {
        const int32_t d = builder().IndexOfName(name);
        const int before = f().ImageWindows().size();
        f().OpenImageWindow(d % Cols, d / Cols, Cols);
        return f().ImageWindows().size() > before ? f().ImageWindows().last() : nullptr;
    }

    TestFolder data;
    TestFolder pics;
    TestFolder target;
    CatalogueWindow w;
    RecordingMessages messages;
    ScriptedFolderDialog folders;
    ScriptedDialogs dialogs;
};

TEST_F(SelectionFiles, CopyingTwoMarkedFilesLeavesTheCatalogueAsItWas) {
    Mark({"p001.jpg", "p004.jpg"});
    messages.answers = {mrYes};
    folders.answers = {target.Path().chopped(1)};
    Run("pm1_file_copy");
    // One question stands for the whole selection, not one for each file.
    EXPECT_EQ(Texts(), QStringList({"複写しますか？"}));
    EXPECT_EQ(target.Read("p001.jpg"), pics.Read("p001.jpg"));
    EXPECT_EQ(target.Read("p004.jpg"), pics.Read("p004.jpg"));
    EXPECT_EQ(QDir(target.Path()).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(Names().size(), Entries);
    EXPECT_EQ(f().HasMarkedCells(), 0);

    // A "No" or a cancelled folder choice does nothing.
    Mark({"p002.jpg"});
    messages.answers = {mrNo};
    Run("pm1_file_copy");
    messages.answers = {mrYes};
    Run("pm1_file_copy");
    EXPECT_FALSE(QFile::exists(target.FilePath("p002.jpg")));
    // The first copy and the cancelled one asked for a folder; the one answered "No" never got
    // that far.
    EXPECT_EQ(folders.requests.size(), 2u);

    // A monitor found off stays off.
    FolderMonitor->SetActive(false);
    // The refused copies may leave p002.jpg marked, and a marked cell would be taken in place of
    // the one under the pointer.
    f().ClearMarks();
    Point("p003.jpg");
    messages.answers = {mrYes};
    folders.answers = {target.Path()};
    Run("pm1_file_copy");
    EXPECT_TRUE(QFile::exists(target.FilePath("p003.jpg")));
    EXPECT_FALSE(FolderMonitor->Active());
}

TEST_F(SelectionFiles, MovingTwoMarkedFilesTakesTheirEntriesCommentsAndWindowsAlong) {
    SetComment("p003.jpg", "stays");
    SetComment("p004.jpg", "moves along");
    WriteCommentFile("p001.jpg", "long comment");
    // Taken while the source folder is open; after the switch to the target the same call would
    // name a file in the target's cache.
    const QString longComment = CommentFile("p001.jpg");
    target.Write("there.jpg", pics.Read("p000.jpg"));  // the target has no cache yet
    Tshowimgf_f1* window = OpenWindow("p001.jpg");
    ASSERT_TRUE(window);
    QPointer<Tshowimgf_f1> watched(window);
    // Read before the move, as the source file is gone afterwards.
    const QByteArray moved = pics.Read("p001.jpg");
    Mark({"p001.jpg", "p004.jpg"});
    messages.answers = {mrYes};
    folders.answers = {target.Path()};
    Run("pm1_file_move");
    Refreshed();
    EXPECT_EQ(Texts(), QStringList({"移動しますか？"}));
    EXPECT_EQ(target.Read("p001.jpg"), moved);
    EXPECT_FALSE(QFile::exists(pics.FilePath("p004.jpg")));
    EXPECT_EQ(Names(), QStringList({"p000.jpg", "p002.jpg", "p003.jpg", "p005.jpg"}));
    EXPECT_EQ(Comment("p003.jpg"), "stays");
    EXPECT_FALSE(QFile::exists(longComment));
    // An object given to deleteLater goes only when its deferred delete event is delivered. This
    // delivers it at once, so that the QPointer can show whether the window was destroyed.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());

    // The target folder shows every picture it holds, and the moved ones with their comments.
    w.Open(target.Path().chopped(1));
    Refreshed();
    EXPECT_EQ(Names(), QStringList({"p001.jpg", "p004.jpg", "there.jpg"}));
    EXPECT_EQ(Comment("p004.jpg"), "moves along");
    QFile file(CommentFile("p001.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "long comment");
    // An offset of 0 or more means that a thumbnail is stored. there.jpg, which was in the folder
    // before the move, needs one as much as the moved files.
    for (const char* name : {"p001.jpg", "p004.jpg", "there.jpg"})
        EXPECT_GE(builder().ThumbOffsetAt(builder().IndexOfName(name)), 0) << name;
}

TEST_F(SelectionFiles, TheCommentOfThePictureUnderThePointerJoinsTheCacheTheTargetHas) {
    target.Write("there.jpg", pics.Read("p000.jpg"));
    // Opening the target once gives it a cache with a commented record, which the later move has
    // to add to and not replace.
    w.Open(target.Path().chopped(1));
    Refreshed();
    SetComment("there.jpg", "kept");
    Open();
    SetComment("p002.jpg", "joins");
    Point("p002.jpg");
    messages.answers = {mrYes};
    folders.answers = {target.Path()};
    Run("pm1_file_move");
    Refreshed();
    w.Open(target.Path().chopped(1));
    Refreshed();
    EXPECT_EQ(Names(), QStringList({"p002.jpg", "there.jpg"}));
    EXPECT_EQ(Comment("p002.jpg"), "joins");
    EXPECT_EQ(Comment("there.jpg"), "kept");
    EXPECT_GE(builder().ThumbOffsetAt(builder().IndexOfName("p002.jpg")), 0);
}

// Each file of a list succeeds or fails by itself: p002.jpg meets a file of its name and stays
// with its comment, while p005.jpg still moves.
TEST_F(SelectionFiles, AMoveOntoATakenNameLosesNothing) {
    target.Write("p002.jpg", "other picture");
    SetComment("p002.jpg", "mine");
    Mark({"p002.jpg", "p005.jpg"});
    messages.answers = {mrYes};
    folders.answers = {target.Path()};
    Run("pm1_file_move");
    Refreshed();
    EXPECT_EQ(target.Read("p002.jpg"), "other picture");
    EXPECT_TRUE(QFile::exists(pics.FilePath("p002.jpg")));
    EXPECT_TRUE(QFile::exists(target.FilePath("p005.jpg")));
    EXPECT_EQ(Names(), QStringList({"p000.jpg", "p001.jpg", "p002.jpg", "p003.jpg", "p004.jpg"}));
    EXPECT_EQ(Comment("p002.jpg"), "mine");
}

TEST_F(SelectionFiles, TheFileUnderThePointerMovesToAnotherFileSystem) {
    // A plain rename cannot cross file systems, so this move has to copy the data and then remove
    // the source. Comparing the device numbers makes sure the test really takes that way, and it
    // is skipped where both folders are on one device.
    QTemporaryDir shm(QStringLiteral("/dev/shm/quimbo-test-XXXXXX"));
    struct stat here {}, there {};
    if (!shm.isValid() || stat(QFile::encodeName(pics.Path()).constData(), &here) != 0 ||
        stat(QFile::encodeName(shm.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "/dev/shm is not another file system here";
    const QByteArray moved = pics.Read("p003.jpg");
    Point("p003.jpg");
    // With the question switched off the move goes straight to the folder choice, so the box list
    // has to stay empty to the end.
    flag_cmove = 0;
    folders.answers = {shm.path()};
    Run("pm1_file_move");
    Refreshed();
    QFile file(shm.filePath("p003.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), moved);
    EXPECT_FALSE(QFile::exists(pics.FilePath("p003.jpg")));
    EXPECT_EQ(Names().size(), Entries - 1);
    EXPECT_TRUE(messages.boxes.empty());
}

// The window closing (a window manager's close, or a termination signal) during a move stops it
// with every file where it was, no box and no new builder. In a process of its own, since every
// operation of an ending program stops.
TEST_F(SelectionFiles, ClosingTheProgramStopsAMoveUnderWay) {
    // In this style the child starts the test program afresh and runs the test from its beginning.
    // A bare fork would carry over only the calling thread and leave the builder's behind.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child, so its findings reach the parent only as the exit code: 0 when
    // all conditions held, 1 otherwise. The zero timer closes the window at the first moment the
    // move serves events. The builder's address is compared to show that no new one was started.
    EXPECT_EXIT(
        {
            QTemporaryDir shm(QStringLiteral("/dev/shm/quimbo-test-XXXXXX"));
            const DReadThread* before = f().ReadThread.get();
            Mark({"p001.jpg", "p004.jpg"});
            messages.answers = {mrYes};
            folders.answers = {shm.path()};
            QTimer::singleShot(0, &f(), [&] { f().close(); });
            Run("pm1_file_move");
            const bool nothingThere = QDir(shm.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty();
            const bool kept = nothingThere && QFile::exists(pics.FilePath("p001.jpg")) && QFile::exists(pics.FilePath("p004.jpg")) &&
                              f().Closing == 1 && f().ReadThread.get() == before && Texts() == QStringList({"移動しますか？"});
            std::_Exit(kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SelectionFiles, RenamingTwoMarkedFilesKeepsTheirRecordsCommentsAndWindows) {
    SetComment("p001.jpg", "first");
    WriteCommentFile("p001.jpg", "long");
    Tshowimgf_f1* window = OpenWindow("p001.jpg");
    // Two windows on one picture, since the rename has to reach every window showing the file and
    // not just the first found.
    Tshowimgf_f1* second = OpenWindow("p001.jpg");
    ASSERT_TRUE(window && second);
    Mark({"p001.jpg", "p004.jpg"});
    // The questions come from the last marked cell to the first.
    dialogs.texts = {QString("d.jpg"), QString("a 1.jpg")};
    Run("pm1_file_rename");
    // The typed names are used up in the order of the questions: "d.jpg" answers the one for
    // p004.jpg, "a 1.jpg" the one for p001.jpg.
    ASSERT_EQ(dialogs.queries.size(), 2u);
    EXPECT_EQ(dialogs.queries[0].value, "p004.jpg");
    EXPECT_EQ(dialogs.queries[0].caption, "ファイル名の変更");
    EXPECT_EQ(dialogs.queries[0].prompt, "変更後のファイル名を入力して下さい");
    EXPECT_EQ(dialogs.queries[1].value, "p001.jpg");
    EXPECT_TRUE(QFile::exists(pics.FilePath("a 1.jpg")));
    EXPECT_TRUE(QFile::exists(pics.FilePath("d.jpg")));
    EXPECT_FALSE(QFile::exists(pics.FilePath("p001.jpg")));
    EXPECT_EQ(Comment("a 1.jpg"), "first");
    EXPECT_EQ(Comment("p001.jpg"), "<no entry>");
    QFile comment(CommentFile("a 1.jpg"));
    ASSERT_TRUE(comment.open(QIODevice::ReadOnly));
    EXPECT_EQ(comment.readAll(), "long");
    EXPECT_EQ(window->ImagePath, pics.FilePath("a 1.jpg"));
    EXPECT_EQ(window->ImageName, "a 1.jpg");
    EXPECT_TRUE(window->windowTitle().startsWith("画像の表示  " + pics.FilePath("a 1.jpg") + "  ("));
    EXPECT_EQ(second->windowTitle(), window->windowTitle());
    EXPECT_TRUE(messages.boxes.empty());

    // The stored index keeps the record under its new name.
    f().ReloadFolder(0);
    ASSERT_TRUE(WaitUntil([&] { return f().ReadThread->ScanComplete == 1; }));
    EXPECT_EQ(Comment("a 1.jpg"), "first");
}

// A file deleted from outside leaves its entry until the next refresh: a rename onto its name takes
// the renamed file's record and long comment along, which the refresh then keeps.
TEST_F(SelectionFiles, ARenameOntoTheNameOfAFileGoneFromOutsideKeepsTheRenamedRecord) {
    SetComment("p001.jpg", "renamed one");
    SetComment("p005.jpg", "gone one");
    WriteCommentFile("p001.jpg", "renamed long");
    WriteCommentFile("p005.jpg", "gone long");
    // An active monitor could notice the removal and refresh, and the stale entry this test needs
    // would be gone.
    FolderMonitor->SetActive(false);
    ASSERT_TRUE(QFile::remove(pics.FilePath("p005.jpg")));
    Point("p001.jpg");
    dialogs.texts = {QString("p005.jpg")};
    Run("pm1_file_rename");
    ASSERT_TRUE(QFile::exists(pics.FilePath("p005.jpg")));
    // Checked before the refresh as well as after it: the rename itself has to put its record in
    // place of the stale one, and the refresh must not bring the old one back.
    EXPECT_EQ(Comment("p005.jpg"), "renamed one");
    EXPECT_EQ(Comment("p001.jpg"), "<no entry>");
    QFile comment(CommentFile("p005.jpg"));
    ASSERT_TRUE(comment.open(QIODevice::ReadOnly));
    EXPECT_EQ(comment.readAll(), "renamed long");
    EXPECT_FALSE(QFile::exists(CommentFile("p001.jpg")));
    EXPECT_EQ(data.Read("Trash/files/p005.jpg.qd1"), "gone long");  // the gone file's, restorable
    f().ReloadFolder(1);
    Refreshed();
    EXPECT_EQ(Comment("p005.jpg"), "renamed one");
    // The stale entry and the renamed one must not both stay under the same name.
    EXPECT_EQ(Names().count("p005.jpg"), 1);
}

TEST_F(SelectionFiles, ARenameOntoATakenNameOrWithoutAFileNameIsRefusedAndLosesNothing) {
    const QByteArray first = pics.Read("p000.jpg"), second = pics.Read("p002.jpg");
    SetComment("p000.jpg", "zero");
    // With the question on, each case has at least one box, which shows that the command ran even
    // where it then does nothing.
    flag_cren = 1;
    // Only the last part of the typed path is used. "sub/p002.jpg" becomes p002.jpg, which is
    // taken; "sub/" leaves no name and "x/.." leaves "..", both refused with the text as typed.
    // "../p000.jpg" becomes the file's own name, so like an empty answer it ends without a second
    // box.
    const struct {
        QString typed;
        QString box;
    } cases[] = {
        {"p002.jpg", "'" + pics.FilePath("p002.jpg") + "' には同じ名前のファイルが既にあります。"},
        {"sub/p002.jpg", "'" + pics.FilePath("p002.jpg") + "' には同じ名前のファイルが既にあります。"},
        {"sub/", "'sub/' はファイル名として使えません"},
        {"x/..", "'x/..' はファイル名として使えません"},
        {"..", "'..' はファイル名として使えません"},
        {"../p000.jpg", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        // Starts each case with an empty list, so that the expected boxes are those of this case
        // alone.
        messages.boxes.clear();
        messages.answers = {mrYes};
        Point("p000.jpg");
        dialogs.texts = {c.typed};
        Run("pm1_file_rename");
        const QStringList expected = c.box.isEmpty() ? QStringList{"名前の変更しますか？"} : QStringList{"名前の変更しますか？", c.box};
        EXPECT_EQ(Texts(), expected) << c.typed.toStdString();
    }
    EXPECT_EQ(pics.Read("p000.jpg"), first);
    EXPECT_EQ(pics.Read("p002.jpg"), second);
    EXPECT_EQ(Comment("p000.jpg"), "zero");
    EXPECT_EQ(Names().size(), Entries);
    EXPECT_EQ(QDir(pics.Path()).entryList(QDir::Files).size(), Entries);
}

// Of a typed path only the name counts: the file is renamed where it is and never leaves its folder.
TEST_F(SelectionFiles, ARenameTypedWithAFolderPartRenamesTheFileInItsOwnFolder) {
    SetComment("p000.jpg", "zero");
    Point("p000.jpg");
    dialogs.texts = {QString("sub/bb.jpg")};
    Run("pm1_file_rename");
    Point("p001.jpg");
    dialogs.texts = {QString("../x.jpg")};
    Run("pm1_file_rename");
    // The questions run from the last mark to the first, so p003.jpg becomes m3.jpg and p002.jpg
    // becomes m2.jpg, whatever folder stands before the name.
    Mark({"p002.jpg", "p003.jpg"});
    dialogs.texts = {QString(pics.Path() + "../m3.jpg"), QString("/tmp/m2.jpg")};
    Run("pm1_file_rename");
    EXPECT_TRUE(messages.boxes.empty());
    const QStringList renamed{"bb.jpg", "m2.jpg", "m3.jpg", "p004.jpg", "p005.jpg", "x.jpg"};
    EXPECT_EQ(QDir(pics.Path()).entryList(QDir::Files, QDir::Name), renamed);
    // Renamed entries keep their places in the list until it is sorted again, while the directory
    // listing comes sorted by name.
    QStringList names = Names();
    names.sort();
    EXPECT_EQ(names, renamed);
    EXPECT_EQ(Comment("bb.jpg"), "zero");
    // Nothing was written to the parent folder, and the typed "sub" was not created as a folder
    // either.
    for (const char* outside : {"../x.jpg", "../m3.jpg", "sub"}) EXPECT_FALSE(QFileInfo::exists(pics.FilePath(outside))) << outside;
}

TEST_F(SelectionFiles, APartlyDoneListRenameFollowsThePairsThatWereRenamed) {
    Mark({"p000.jpg", "p003.jpg"});
    // p003 becomes the taken name p005; p000 becomes z.jpg.
    dialogs.texts = {QString("p005.jpg"), QString("z.jpg")};
    Run("pm1_file_rename");
    // p003.jpg keeps its name because p005.jpg is taken, and the other pair goes through. z.jpg
    // stays at the first place, which shows that its entry was renamed there without a new sort.
    EXPECT_EQ(Names(), QStringList({"z.jpg", "p001.jpg", "p002.jpg", "p003.jpg", "p004.jpg", "p005.jpg"}));
    EXPECT_TRUE(QFile::exists(pics.FilePath("z.jpg")));
    EXPECT_TRUE(QFile::exists(pics.FilePath("p003.jpg")));
}

TEST_F(SelectionFiles, DeletingTwoMarkedFilesPutsThemInTheTrashAndClosesTheirWindows) {
    WriteCommentFile("p002.jpg", "gone with it");
    QPointer<Tshowimgf_f1> window = OpenWindow("p002.jpg");
    // A window on a picture that is not deleted, to show that only the windows of the deleted
    // files close.
    QPointer<Tshowimgf_f1> other = OpenWindow("p000.jpg");
    ASSERT_TRUE(window && other);
    Mark({"p002.jpg", "p005.jpg"});
    // The shell's own question: "No" keeps everything.
    messages.answers = {mrNo};
    Run("pm1_file_delete");
    Refreshed();
    EXPECT_EQ(Names().size(), Entries);
    EXPECT_TRUE(window && window->isVisible());

    Mark({"p002.jpg", "p005.jpg"});
    messages.answers = {mrYes};
    Run("pm1_file_delete");
    Refreshed();
    // Both runs asked, the refused one and the accepted one, and the text carries the number of
    // files.
    EXPECT_EQ(Texts(), QStringList({"これらの 2 個の項目をごみ箱に移動しますか？", "これらの 2 個の項目をごみ箱に移動しますか？"}));
    EXPECT_EQ(Names(), QStringList({"p000.jpg", "p001.jpg", "p003.jpg", "p004.jpg"}));
    EXPECT_FALSE(QFile::exists(pics.FilePath("p002.jpg")));
    const QString trash = data.FilePath("Trash/");
    EXPECT_TRUE(QFile::exists(trash + "files/p002.jpg"));
    EXPECT_TRUE(QFile::exists(trash + "files/p005.jpg"));
    QFile info(trash + "info/p005.jpg.trashinfo");
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    // The Trash's info file holds the original path percent-encoded, with the slashes left as they
    // are; a restore depends on it.
    EXPECT_TRUE(info.readAll().contains("Path=" + QUrl::toPercentEncoding(pics.FilePath("p005.jpg"), "/")));
    // The long comment goes into the Trash beside its picture, so it is not lost with the cache
    // entry.
    EXPECT_TRUE(QFile::exists(trash + "files/p002.jpg.qd1"));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(other.isNull());
}

// An operation serves events from its first file on. Another folder opened meanwhile, here one with
// a file of the same name and its long comment, keeps both.
TEST_F(SelectionFiles, AFolderOpenedDuringADeleteKeepsItsEntryAndCommentOfTheSameName) {
    target.Write("p001.jpg", pics.Read("p001.jpg"));
    w.Open(target.Path().chopped(1));
    Refreshed();
    WriteCommentFile("p001.jpg", "the other folder's");
    // Kept while the other folder is open, because the file is looked for at this very path after
    // the delete.
    const QString otherComment = CommentFile("p001.jpg");
    Open();
    Mark({"p001.jpg"});
    messages.answers = {mrYes};
    // Fires while the delete is serving events, so the open folder changes under it. The delete
    // has to finish on the folder it started in, though the new list holds the same name.
    QTimer::singleShot(0, &f(), [&] { w.Open(target.Path().chopped(1)); });
    Run("pm1_file_delete");
    Refreshed();
    EXPECT_FALSE(QFile::exists(pics.FilePath("p001.jpg")));
    EXPECT_EQ(f().FolderPath, target.Path());
    EXPECT_EQ(Names(), QStringList({"p001.jpg"}));
    EXPECT_TRUE(QFile::exists(otherComment));
}

// The monitor is off while a build runs, and watches the folder once the build is ready. A build
// that gets ready during a copy has it on after the copy, one not ready yet has it still off.
TEST_F(SelectionFiles, TheFolderMonitorAfterACopyFollowsTheBuildsMeanwhile) {
    for (const bool waitForReady : {true, false}) {
        FolderMonitor->SetActive(false);
        // An empty directory serves as the signal that no build has become ready yet, since a
        // ready build sets it.
        FolderMonitor->SetDirectory(QString());
        Point("p001.jpg");
        messages.answers = {mrYes};
        folders.answers = {target.Path()};
        QTimer::singleShot(0, &f(), [&] {
            f().ReloadFolder(1);
            // In the first round the copy is held here until the build is ready; in the second it
            // goes on with the build still at work.
            if (waitForReady) EXPECT_TRUE(WaitUntil([] { return !FolderMonitor->Directory().isEmpty(); }));
        });
        Run("pm1_file_copy");
        // Stated as an equivalence because in the second round the build may or may not get ready
        // before the copy ends. Either way the monitor is on exactly when it has a folder.
        EXPECT_EQ(FolderMonitor->Active(), !FolderMonitor->Directory().isEmpty()) << waitForReady;
        if (waitForReady) EXPECT_TRUE(FolderMonitor->Active());
        Refreshed();
    }
}

TEST_F(SelectionFiles, NothingUnderThePointerStillAsksAndDoesNothing) {
    // Turns on the delete's own question, so that all three commands have one to show.
    flag_cdel = 1;
    f().MouseCol = -1;
    f().MouseRow = -1;
    messages.answers = {mrYes, mrYes, mrYes};
    Run("pm1_file_copy");
    Run("pm1_file_move");
    Run("pm1_file_delete");
    EXPECT_EQ(Texts(), QStringList({"複写しますか？", "移動しますか？", "削除しますか？"}));
    // With no file to work on, copy and move end after the question, before any folder is asked
    // for.
    EXPECT_TRUE(folders.requests.empty());
    EXPECT_EQ(Names().size(), Entries);
}

TEST_F(SelectionFiles, SelectAllMarksCellsPastTheEntriesWhichTheCommandsSkip) {
    f().MarkAllCells();
    messages.answers = {mrYes};
    folders.answers = {target.Path()};
    Run("pm1_file_copy");
    // Folders are counted too, so a cell without an entry that led to anything in the target would
    // show here.
    EXPECT_EQ(QDir(target.Path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).size(), Entries);
}

TEST_F(SelectionFiles, RereadingMarkedCellsRebuildsTheirThumbnailsBeforeTheRefresh) {
    const int before = CatalogueWindow::jpegLoads;
    Mark({"p001.jpg", "p002.jpg"});
    Run("pm1_rer");
    Refreshed();
    // The counter is shared by all tests, so only the difference counts. Two loads mean that each
    // marked picture was decoded once and the refresh decoded none again.
    EXPECT_EQ(CatalogueWindow::jpegLoads - before, 2);
    EXPECT_EQ(f().HasMarkedCells(), 0);
    EXPECT_EQ(f().Refreshing, 0);
}

// The rebuild waits for its command asleep, and the window answers meanwhile: another folder opened
// then is left as it was opened, without the rebuild's refresh.
TEST_F(SelectionFiles, TheRebuildWaitsForItsCommandAsleepAndGivesWayToAnotherFolder) {
    TestFolder other;
    CatalogueWindow::WritePictures(other, 2, 50);
    // Measures the calling thread alone, so the builder's work does not count. Both readings are
    // taken on the window's thread, the second in a timer served during the wait.
    auto cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    Point("p002.jpg");
    // Holds the builder inside its load, so the command is still unfinished when the timer fires a
    // second later.
    CatalogueWindow::jpegHeld = true;
    const auto cpuBefore = cpu();
    std::chrono::nanoseconds spent{};
    bool served = false;
    // Needs the waiting command to serve events. It first records that the load is held and the
    // command still pending, then lets the load go, and only after that opens the other folder.
    QTimer::singleShot(1000, [&] {
        spent = cpu() - cpuBefore;
        served = CatalogueWindow::jpegWaiting > 0 && builder().Command == TThreadCommand::tcRereadFile;
        CatalogueWindow::jpegHeld = false;
        w.Open(other.Path().chopped(1));
    });
    Run("pm1_rer");
    EXPECT_TRUE(served);
    // A spinning wait takes the whole second; a sleeping one a small part of it.
    EXPECT_LT(spent, std::chrono::milliseconds(500));
    EXPECT_EQ(f().FolderPath, other.Path());
    // The new folder's builder must not have been given the refresh meant for the old one.
    EXPECT_EQ(builder().Refresh, 0);
    ASSERT_TRUE(WaitUntil([&] { return FolderMonitor->Active(); }));
    // Ends the builder while its folder still exists: other is local to this test and is removed
    // before the fixture's window.
    f().StopThread();
}

// The window may change the lists while the builder rebuilds a thumbnail: the rebuilt record goes
// to its own entry, with the comment the user gave it meanwhile.
TEST_F(SelectionFiles, ARebuiltThumbnailKeepsTheCommentGivenMeanwhileAndTouchesNoOtherEntry) {
    SetComment("p003.jpg", "p003's own");
    // Takes the offset of every listed entry by name and not by index, so that the two states stay
    // comparable after an entry is deleted between them.
    auto offsets = [&] {
        std::map<QString, int32_t> at;
        std::lock_guard lock(builder().ListLock());
        for (const QString& name : Names()) at[name] = builder().InfoAt(builder().IndexOfName(name))->Info.ThumbOffset;
        return at;
    };
    std::map<QString, int32_t> before = offsets();
    Point("p002.jpg");
    val_wproc2 = 3;  // the command is handed over without waiting for it
    CatalogueWindow::jpegHeld = true;
    f().RereadCell(f().MouseCol, f().MouseRow, Cols);
    // The changes below have to fall between the start of the rebuild and the storing of its
    // result.
    ASSERT_TRUE(WaitUntil([] { return CatalogueWindow::jpegWaiting > 0; }));
    SetComment("p002.jpg", "typed meanwhile");
    // Moves the entries behind it up by one: p002.jpg goes from index 2 to 1 and p003.jpg from 3
    // to 2. A result stored under the index noted at the start would land on p003.jpg.
    builder().DeleteAt(builder().IndexOfName("p000.jpg"));
    CatalogueWindow::jpegHeld = false;
    ASSERT_TRUE(WaitUntil([&] { return builder().Command == TThreadCommand::tcDone; }));
    EXPECT_EQ(Comment("p002.jpg"), "typed meanwhile");
    EXPECT_EQ(Comment("p003.jpg"), "p003's own");
    EXPECT_EQ(Comment("p001.jpg"), "");
    const std::map<QString, int32_t> after = offsets();
    // The rebuilt thumbnail is stored at a new place, which shows that the rebuild took effect.
    EXPECT_NE(after.at("p002.jpg"), before.at("p002.jpg"));
    // Puts the two expected differences into the old state, the deleted entry and the new offset
    // of p002.jpg. The comparison then proves that no other entry changed.
    before.erase("p000.jpg");
    before["p002.jpg"] = after.at("p002.jpg");
    EXPECT_EQ(after, before);
}

}  // namespace
