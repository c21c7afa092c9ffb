// The catalogue's image windows over a real folder: the grid's double click at each setting, the
// pop-up's view command, files that are no pictures, and the deletes the windows ask for.
#include "settings/ProgramGlobals.h"
#include "shell/DirMontr.h"
#include "support/CatalogueWindow.h"
#include "support/RecordingMessages.h"
#include "support/RecordingUrlOpener.h"
#include "thumbs/rdthrds.h"
#include "windows/inp1.h"
#include "windows/showimg1.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// With three columns, cells 0 to 2 fill the first row and 3 and 4 the second, so cell 5 is an
// empty cell that can still be clicked.
constexpr int Entries = 5;
constexpr int Cols = 3;

// Each test starts with the main window open on a folder of five pictures, p000.jpg to p004.jpg,
// and reads the image windows back through the form.
class ImageWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // The Trash resolves under this variable, so deleted pictures land in data, where a test
        // can look for them. It must be set before anything is deleted.
        qputenv("XDG_DATA_HOME", data.Path().chopped(1).toUtf8());
        CatalogueWindow::WritePictures(pics, Entries);
        // These settings are program-wide and the tests change some of them, so they are set
        // afresh before each test.
        val_stype = 1;
        val_shl = 0;
        val_dclick = 1;
        val_nirun = 0;
        flag_atclose = 0;
        // The size, 413 by 342 here, has to give exactly Cols columns: the tests turn an entry
        // number into a column and a row with that count, and Open checks it.
        w.Show(Cols * 131 + 20, 2 * 131 + 80);
        Open(pics);
    }
    // The variable belongs to the whole process and would otherwise carry over into later tests.
    void TearDown() override { qunsetenv("XDG_DATA_HOME"); }

    Tmainf_f1& f() { return *w.form; }
    // A failed ASSERT leaves only this helper. Called from SetUp, it makes gtest skip the test
    // body, but a body that calls Open itself runs on after the failure.
    void Open(const TestFolder& folder) {
        w.Open(folder.Path().chopped(1));
        // The path is compared as well as the flag, so that a second Open is not satisfied by the
        // folder opened before it.
        ASSERT_TRUE(WaitUntil([&] { return f().FolderLoaded == 1 && f().FolderPath == folder.Path() && FolderMonitor->Active(); }));
        ASSERT_EQ(f().dg1->ColCount(), Cols);
    }
    // The result is negative when the folder's list has no such name.
    int32_t IndexOf(const QString& name) { return f().ReadThread->IndexOfName(name); }

    // The pointer moves onto the cell and double-clicks it, as a user does.
    void DoubleClick(int32_t d) {
        QWidget* port = f().dg1->viewport();
        const QPointF at = f().dg1->CellRect(d % Cols, d / Cols).center();
        QMouseEvent move(QEvent::MouseMove, at, port->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(port, &move);
        // Qt reports the second press of a double click as MouseButtonDblClick, so the sequence
        // holds one plain press but two releases.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            const bool down = type != QEvent::MouseButtonRelease;
            // The buttons argument is the state after the event: a release names the left button
            // as its cause, yet reports none held.
            QMouseEvent e(type, at, port->mapToGlobal(at), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(port, &e);
        }
    }
    QStringList Shown() {
        QStringList paths;
        for (const Tshowimgf_f1* win : f().ImageWindows()) paths << win->ImagePath;
        return paths;
    }
    // deleteLater only posts an event. Sending those events here destroys closed windows now,
    // without waiting for an event loop.
    void Gone() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Members are destroyed in reverse order, so the window goes before the folders it works on.
    TestFolder data;
    TestFolder pics;
    TestFolder other;  // made before the folder tree is read, which lists it then
    CatalogueWindow w;
    RecordingMessages messages;
};

TEST_F(ImageWindows, ADoubleClickDoesWhatTheSettingSays) {
    // The comment editor that the image comment opens is cancelled; its captions are kept.
    QStringList editors;
    // The editor is modal and runs its own event loop, in which this timer still fires. Without it
    // the double click would never return.
    QTimer cancel;
    cancel.setInterval(1);
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (auto* editor = qobject_cast<Tinpf_f1*>(QApplication::activeModalWidget())) {
            editors << editor->windowTitle();
            editor->reject();
        }
    });
    cancel.start();
    const QString comment = f().ReadThread->NameAt(2) + QStringLiteral(" ファイルコメント");
    // With flag_ccell 1 the double click's first press marks the cell: the editor opens all the same.
    const struct {
        // The last two numbers are running totals, since windows stay open from row to row.
        // Setting 1 opens the one window; setting 2 adds a comment editor each time and no window;
        // 0 and 7 add nothing.
        int32_t setting;
        uint8_t clickMarks;
        int windows;
        int comments;
    } cases[] = {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 1, 1}, {2, 1, 1, 2}, {7, 0, 1, 2}};
    for (const auto& c : cases) {
        val_dclick = c.setting;
        flag_ccell = c.clickMarks;
        DoubleClick(2);
        EXPECT_EQ(f().ImageWindows().size(), c.windows) << c.setting;
        EXPECT_EQ(editors.size(), c.comments) << c.setting;
        // With no editor so far the index is -1, and value() returns the expected caption itself,
        // so the check only bites once an editor has opened.
        EXPECT_EQ(editors.value(c.comments - 1, comment), comment) << c.setting;
        f().ClearMarks();
    }
    flag_ccell = 0;
    Tshowimgf_f1* win = f().ImageWindows().value(0);
    ASSERT_TRUE(win);
    const QString path = pics.FilePath(f().ReadThread->NameAt(2));
    EXPECT_EQ(win->ImagePath, path);
    EXPECT_EQ(win->GridCol, 2);
    EXPECT_EQ(win->GridRow, 0);
    EXPECT_EQ(win->GridCols, Cols);
    EXPECT_TRUE(win->isVisible());
    const QSize natural(win->NaturalWidth, win->NaturalHeight);
    EXPECT_EQ(natural, QImage(path).size());
    EXPECT_EQ(win->windowTitle(), QStringLiteral("画像の表示  %1  (%2*%3)->(%2*%3)  24Bit-Color").arg(path).arg(natural.width()).arg(natural.height()));
    EXPECT_EQ(win->size(), natural);

    // Past the last entry nothing opens.
    val_dclick = 1;
    DoubleClick(Entries);
    EXPECT_EQ(f().ImageWindows().size(), 1);
}

TEST_F(ImageWindows, TheViewCommandOpensTheMarkedCellsOrTheOneUnderThePointer) {
    // Column 1 of row 0 is entry 1 and column 0 of row 1 is entry 3, hence p001 and p003 below.
    f().dg1->SetCells(1, 0, "1");
    f().dg1->SetCells(0, 1, "1");
    f().MenuItem("pm1_disp")->trigger();
    EXPECT_EQ(Shown(), QStringList({pics.FilePath("p001.jpg"), pics.FilePath("p003.jpg")}));
    EXPECT_EQ(f().HasMarkedCells(), 2);  // the marks stay

    f().ClearMarks();
    // With no marks left, the command takes the pointer's cell: 1 * 3 + 1 = 4, which is p004.
    f().MouseCol = 1;
    f().MouseRow = 1;
    f().MenuItem("pm1_disp")->trigger();
    EXPECT_EQ(Shown().size(), 3);
    EXPECT_EQ(Shown().last(), pics.FilePath("p004.jpg"));

    // The same picture opens again in a window of its own, which makes four.
    f().MenuItem("pm1_disp")->trigger();
    // No paths: not even the marks change.
    f().dg1->SetCells(0, 0, "1");
    f().CloseImageWindowsOfPaths({});
    EXPECT_EQ(f().HasMarkedCells(), 1);
    EXPECT_EQ(f().ImageWindows().size(), 4);
    f().CloseImageWindows();
    EXPECT_TRUE(f().ImageWindows().isEmpty());
}

TEST_F(ImageWindows, AFileThatIsNoPictureGoesToItsProgramOnlyWhenTheSettingSays) {
    RecordingUrlOpener opener;
    pics.Write("notes.txt", "words");
    const QString program = pics.Write("run.sh", "#!/bin/sh\necho hi\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    f().ReloadFolder(1);
    ASSERT_TRUE(WaitUntil([&] { return f().ReadThread->ScanComplete == 1 && FolderMonitor->Active(); }));
    // New files may shift the order of entries, so positions are looked up after the reload.
    const int32_t text = IndexOf("notes.txt"), script = IndexOf("run.sh");
    ASSERT_GE(text, 0);
    ASSERT_GE(script, 0);
    f().OpenImageWindow(text % Cols, text / Cols, Cols);
    EXPECT_TRUE(opener.urls.empty());
    val_nirun = 1;
    f().OpenImageWindow(text % Cols, text / Cols, Cols);
    // The script is executable, and even with the setting on it must not reach the opener: only
    // the text file's URL is recorded.
    f().OpenImageWindow(script % Cols, script / Cols, Cols);
    // A window waiting for its deferred deletion is still a child of the form, and findChildren
    // would count it.
    Gone();
    EXPECT_TRUE(f().findChildren<Tshowimgf_f1*>().isEmpty());
    ASSERT_EQ(opener.urls.size(), 1u);
    EXPECT_EQ(opener.urls[0], QUrl::fromLocalFile(pics.FilePath("notes.txt")));
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(ImageWindows, DeletingFromAWindowClosesEveryWindowOfTheFileOnlyOnceItIsDeleted) {
    f().OpenImageWindow(1, 0, Cols);
    f().OpenImageWindow(1, 0, Cols);
    f().OpenImageWindow(2, 0, Cols);
    ASSERT_EQ(f().ImageWindows().size(), 3);
    // The QPointer turns null once the window is destroyed, which tells destruction apart from
    // mere closing.
    QPointer<Tshowimgf_f1> first = f().ImageWindows()[0];
    // "Yes" to the window's question, "No" to the Trash's: nothing happens.
    messages.answers = {mrYes, mrNo};
    first->pm1_delete->trigger();
    EXPECT_EQ(f().ImageWindows().size(), 3);
    EXPECT_GE(IndexOf("p001.jpg"), 0);

    messages.answers = {mrYes, mrYes};
    first->pm1_delete->trigger();
    Gone();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(Shown(), QStringList({pics.FilePath("p002.jpg")}));
    EXPECT_FALSE(QFile::exists(pics.FilePath("p001.jpg")));
    EXPECT_TRUE(QFile::exists(data.FilePath("Trash/files/p001.jpg")));
    EXPECT_LT(IndexOf("p001.jpg"), 0);
    EXPECT_EQ(f().ReadThread->ShownCount(), Entries - 1);
    EXPECT_EQ(f().StatusPanelText(0), QStringLiteral("フォルダ＝%1 ファイル総数＝%2").arg(pics.Path()).arg(Entries - 1));
}

TEST_F(ImageWindows, DeleteAllTakesTheFilesOfEveryWindowAlsoOfAnEarlierFolder) {
    // Both folders use the same file names, so the deletion has to go by full path and not by
    // name.
    CatalogueWindow::WritePictures(other, 3, 10);
    f().OpenImageWindow(0, 0, Cols);  // p000 of the first folder
    Open(other);
    f().OpenImageWindow(1, 0, Cols);  // p001 of the other folder
    // A slide window is an image window of the main window too.
    auto* slide = new Tshowimgf_f1(&f());
    slide->ImagePath = other.FilePath("p002.jpg");
    slide->LoadImage(slide->ImagePath);
    slide->UseSlideShowMenu();
    slide->show();
    ASSERT_EQ(Shown(), QStringList({pics.FilePath("p000.jpg"), other.FilePath("p001.jpg"), other.FilePath("p002.jpg")}));
    messages.answers = {mrYes, mrYes};
    f().ImageWindows()[0]->pm1_alldelete->trigger();
    ASSERT_EQ(messages.boxes.size(), 2u);
    EXPECT_EQ(messages.boxes[0].text, "すべて削除しますか？");
    EXPECT_EQ(messages.boxes[1].text, "これらの 3 個の項目をごみ箱に移動しますか？");
    EXPECT_TRUE(f().ImageWindows().isEmpty());
    EXPECT_FALSE(QFile::exists(pics.FilePath("p000.jpg")));
    EXPECT_FALSE(QFile::exists(other.FilePath("p001.jpg")));
    // The open folder keeps its p000, a file of the same name as the earlier folder's.
    EXPECT_TRUE(QFile::exists(other.FilePath("p000.jpg")));
    EXPECT_GE(IndexOf("p000.jpg"), 0);
    EXPECT_LT(IndexOf("p001.jpg"), 0);
    EXPECT_LT(IndexOf("p002.jpg"), 0);
}

TEST_F(ImageWindows, OpeningAnotherFolderClosesThemWhenTheSettingSays) {
    CatalogueWindow::WritePictures(other, 2, 20);
    f().OpenImageWindow(0, 0, Cols);
    Open(other);
    EXPECT_EQ(f().ImageWindows().size(), 1);
    // The setting is read when a folder is opened: with 0 the window survived the change, with 1
    // the next opening closes it.
    flag_atclose = 1;
    Open(pics);
    EXPECT_TRUE(f().ImageWindows().isEmpty());
}

}  // namespace
