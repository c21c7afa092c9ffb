// The catalogue grid over an opened folder: the builder's reports and announcements, the marks that
// clicks and keys make, refused selections, the hint, and the states of the menus and buttons.
#include "settings/ProgramGlobals.h"
#include "shell/DirMontr.h"
#include "support/CatalogueWindow.h"
#include "support/PictureFixtures.h"
#include "thumbs/ThumbBuilder.h"
#include "thumbs/rdthrds.h"
#include "windows/preview1.h"

#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QThread>
#include <QToolBar>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

constexpr int Entries = 10;

class CatalogueGrid : public ::testing::Test {
protected:
    void SetUp() override {
        CatalogueWindow::WritePictures(pics, Entries);
        val_stype = 1;  // by name
        val_shl = 0;
        flag_ccell = 0;
        flag_wread = 0;
        ASSERT_TRUE(w.ShowFourColumnsOf(pics.Path().chopped(1)));
    }

    Tmainf_f1& f() { return *w.form; }

    void Click(int32_t d, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        const QRect cell = f().dg1->CellRect(d % 4, d / 4);
        ASSERT_FALSE(cell.isEmpty()) << d;
        QWidget* port = f().dg1->viewport();
        const QPointF at = cell.center();
        QMouseEvent press(QEvent::MouseButtonPress, at, port->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, keys);
        QApplication::sendEvent(port, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, port->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, keys);
        QApplication::sendEvent(port, &release);
    }

    void Key(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(f().dg1, &press);
    }

    std::set<int32_t> Marks() {
        std::set<int32_t> marks;
        for (int32_t row = 0; row < f().dg1->RowCount(); ++row)
            for (int32_t col = 0; col < 4; ++col)
                if (f().dg1->Cells(col, row) == "1") marks.insert(row * 4 + col);
        return marks;
    }

    // Counts the cells the grid draws from now on.
    int& CountDrawing() {
        auto drawn = std::make_shared<int>(0);
        auto inner = f().dg1->OnDrawCell;
        f().dg1->OnDrawCell = [drawn, inner](StringGrid* g, int32_t c, int32_t r, const QRect& rect, GridDrawStates s) {
            ++*drawn;
            inner(g, c, r, rect, s);
        };
        drawCounter = drawn;
        return *drawn;
    }

    CatalogueWindow w;
    TestFolder pics;
    std::shared_ptr<int> drawCounter;
};

TEST_F(CatalogueGrid, MouseSelectionFollowsTheKeysAndTheCellSetting) {
    using K = Qt::KeyboardModifier;
    const struct Step {
        uint8_t ccell;
        int32_t cell;
        Qt::KeyboardModifiers keys;
        std::set<int32_t> marks;
        int32_t anchor;  // -1: none
    } script[] = {
        {0, 1, {}, {}, -1},
        {0, 1, K::ControlModifier, {1}, 1},
        {0, 6, K::ControlModifier, {1, 6}, 6},
        {0, 1, K::ControlModifier, {6}, 1},
        // Shift marks the reading-order range, in either direction.
        {0, 6, K::ShiftModifier, {1, 2, 3, 4, 5, 6}, 6},
        {0, 2, K::ShiftModifier, {2, 3, 4, 5, 6}, 2},
        // Ctrl and Shift mark the block between the anchor and the cell, cells without an entry too.
        {0, 7, K::ControlModifier | K::ShiftModifier, {2, 3, 6, 7}, 7},
        {0, 9, K::ControlModifier | K::ShiftModifier, {5, 6, 7, 9, 10, 11}, 9},
        // A click past the last entry selects nothing; it clears the marks unless Ctrl alone is held.
        {0, 11, K::ControlModifier, {5, 6, 7, 9, 10, 11}, 9},
        {1, 11, {}, {}, 9},
        {1, 3, {}, {3}, 3},
        {1, 5, {}, {5}, 5},
        {0, 0, {}, {}, -1},
        // Shift without an anchor marks the cell alone.
        {0, 4, K::ShiftModifier, {4}, 4},
    };
    for (const Step& s : script) {
        flag_ccell = s.ccell;
        Click(s.cell, s.keys);
        EXPECT_EQ(Marks(), s.marks) << "click on " << s.cell;
        EXPECT_EQ(f().AnchorRow * 4 + f().AnchorCol, s.anchor < 0 ? -5 : s.anchor) << "click on " << s.cell;
    }
    EXPECT_EQ(f().HasMarkedCells(), 1);
    QStringList names;
    f().MarkAllCells();
    EXPECT_EQ(f().HasMarkedCells(), f().dg1->RowCount() * 4);
    f().MarkedFileNames(names);
    EXPECT_EQ(names.size(), Entries);
    EXPECT_EQ(names.first(), "p000.jpg");
    f().ClearMarks();
    EXPECT_EQ(f().HasMarkedCells(), 0);

    // The keys: arrows do nothing, Page Down marks the cell it lands on; the tool bar clears.
    flag_ccell = 0;
    Click(1, Qt::ControlModifier);
    Key(Qt::Key_Right);
    Key(Qt::Key_Down);
    EXPECT_EQ(Marks(), (std::set<int32_t>{1}));
    Key(Qt::Key_PageDown);
    EXPECT_EQ(Marks(), (std::set<int32_t>{1, 4 * (f().dg1->Row()) + 1}));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(f().tb1, &press);
    EXPECT_FALSE(Marks().empty());
    f().pl_statuslineMouseDown(Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(Marks().empty());
}

TEST_F(CatalogueGrid, SelectionIsRefusedWhileLaidOutPastTheEntriesAndWithoutAFolder) {
    bool can = true;
    f().dg1SelectCell(f().dg1, 2, 0, can);
    EXPECT_TRUE(can);
    EXPECT_EQ(f().CurrentCol, 2);
    EXPECT_EQ(f().dg1->Cells(2, 0), "1");  // no button held: keyboard selection marks
    f().LayoutBusy = 1;
    f().dg1SelectCell(f().dg1, 1, 0, can);
    EXPECT_FALSE(can);
    EXPECT_EQ(f().CurrentCol, 2);
    f().LayoutBusy = 0;
    can = true;
    f().dg1SelectCell(f().dg1, 2, 2, can);  // index 10: no entry
    EXPECT_FALSE(can);
    EXPECT_EQ(f().CurrentCol, -1);
    EXPECT_EQ(f().CellFileName(2, 2, 4), "");
    EXPECT_EQ(f().CellFileName(1, 2, 4), "p009.jpg");
    f().StopThread();
    can = true;
    f().dg1SelectCell(f().dg1, 0, 0, can);
    EXPECT_FALSE(can);
    EXPECT_EQ(f().CellFileName(0, 0, 4), "");
}

TEST_F(CatalogueGrid, TheHintDescribesTheEntryUnderThePointer) {
    const QRect cell = f().dg1->CellRect(1, 0);
    f().dg1MouseMove({}, cell.center().x(), cell.center().y());
    EXPECT_EQ(f().MouseCol, 1);
    EXPECT_EQ(f().MouseRow, 0);
    EXPECT_EQ(f().dg1->toolTip(), "p001.jpg\r\n(130*100)\r\n24Bit-Color");
    {
        std::lock_guard lock(f().ReadThread->ListLock());
        CFinfo* info = f().ReadThread->InfoAt(1);
        FileInfoRecord r;
        info->GetInfo(r);
        r.SetCommentText(QStringLiteral("夕焼けの浜"));
        info->SetInfo(r);
    }
    f().dg1MouseMove({}, cell.center().x(), cell.center().y());
    EXPECT_EQ(f().dg1->toolTip(), "p001.jpg\r\n(130*100)\r\n24Bit-Color\r\n夕焼けの浜");
    // Past the last entry: no cell, and the hint stays.
    const QRect empty = f().dg1->CellRect(3, 2);
    f().dg1MouseMove({}, empty.center().x(), empty.center().y());
    EXPECT_EQ(f().MouseCol, -1);
    EXPECT_EQ(f().MouseRow, -1);
    EXPECT_TRUE(f().dg1->toolTip().endsWith("夕焼けの浜"));
}

TEST_F(CatalogueGrid, AnnouncementsDrawTheirCellAndRepaintTheGridFromTheLastVisibleCell) {
    f().dg1->Render();
    QApplication::processEvents();
    int& drawn = CountDrawing();
    const int32_t last = (f().dg1->TopRow() + f().dg1->VisibleRowCount() - 1) * 4 + 3;
    // Before it, an announcement draws its own cell alone (none for an entry the list does not show).
    for (const auto& [before, cells] : {std::pair{intptr_t(-1), 0}, std::pair{intptr_t(0), 1}, std::pair{intptr_t(last - 1), 1}}) {
        drawn = 0;
        f().WMThumbReady(before);
        QApplication::processEvents();
        EXPECT_EQ(drawn, cells) << before;
    }
    drawn = 0;
    EXPECT_TRUE(WaitUntil([&] { return f().StatusPanelText(0) == "フォルダ＝" + pics.Path() + " 該当ファイル数＝10"; }));
    drawn = 0;
    f().WMThumbReady(last);
    QApplication::processEvents();
    EXPECT_GT(drawn, 0);
    // Nothing happens once the window is closing.
    // The total shown at a walk's end stays, also over the last announcements' count.
    f().WMThumbReady(last);
    f().WMThumbReady(last);
    f().ShowTotalCount();
    QElapsedTimer quiet;
    quiet.start();
    WaitUntil([&] { return quiet.elapsed() > 100; });
    EXPECT_EQ(f().StatusPanelText(0), "フォルダ＝" + pics.Path() + " ファイル総数＝10");
    drawn = 0;
    f().Closing = 1;
    f().WMThumbReady(last);
    QApplication::processEvents();
    EXPECT_EQ(drawn, 0);
    f().Closing = 0;
}

TEST_F(CatalogueGrid, ReportsActByTheirCodeAndAreMarkedHandled) {
    DReadThread& b = *f().ReadThread;
    auto report = [&](uint8_t code) {
        b.StatusCode = TThreadStatus(code);
        f().HandleThreadStatus(code);
        return uint8_t(b.StatusCode.load());
    };
    constexpr uint8_t Handled = uint8_t(TThreadStatus::tsHandled);
    // Codes that are no report are left as they are.
    for (const uint8_t code : {0, 1, 2, 3}) EXPECT_EQ(report(code), code);

    prv_left = 40;
    prv_top = 30;
    EXPECT_EQ(report(6), Handled);  // tsOpenProgress
    ASSERT_EQ(f().ProgressOpen, 1);
    Tpreviewf_f1* progress = f().ProgressWindow;
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->size(), QSize(128, 128 + progress->pl_fn->height()));
    EXPECT_EQ(progress->pos(), QPoint(40, 30));
    EXPECT_EQ(report(7), Handled);  // tsProgressThumb
    EXPECT_EQ(progress->pl_fn->text(), b.CurrentFile());
    EXPECT_EQ(report(9), Handled);  // tsShownCount
    EXPECT_EQ(f().StatusPanelText(0), "フォルダ＝" + pics.Path() + " 該当ファイル数＝10");
    EXPECT_EQ(report(8), Handled);  // tsCloseProgress
    EXPECT_EQ(f().ProgressOpen, 0);
    EXPECT_TRUE(f().findChildren<Tpreviewf_f1*>().isEmpty());
    EXPECT_EQ(report(5), Handled);  // tsTotalCount
    EXPECT_EQ(f().StatusPanelText(0), "フォルダ＝" + pics.Path() + " ファイル総数＝10");
    ThumbWidth = 100;
    ThumbHeight = 90;
    EXPECT_EQ(report(10), Handled);  // tsCellSize
    EXPECT_EQ(f().dg1->DefaultColWidth(), 100);
    EXPECT_EQ(f().dg1->DefaultRowHeight(), 90);
    for (const uint8_t code : {11, 200, 255}) EXPECT_EQ(report(code), Handled);

    FolderMonitor->SetActive(false);
    f().Refreshing = 1;
    f().Rebuilding = 1;
    report(6);
    EXPECT_EQ(report(4), Handled);  // tsReady
    EXPECT_EQ(f().ProgressOpen, 0);
    EXPECT_EQ(f().Refreshing, 0);
    EXPECT_EQ(f().Rebuilding, 0);
    EXPECT_TRUE(FolderMonitor->Active());
    EXPECT_EQ(FolderMonitor->Directory(), pics.Path().chopped(1));

    // Without a folder, or once closing, nothing is handled.
    f().Closing = 1;
    EXPECT_EQ(report(5), 5);
    f().Closing = 0;
}

TEST_F(CatalogueGrid, AReadyReportWhoseFittingStoppedTheBuilderActsNoFurther) {
    DReadThread& b = *f().ReadThread;
    // The builder waits at its idle point, so that the command stays in its slot.
    f().PauseThread();
    QThread::msleep(100);
    b.CommandPath = pics.FilePath("p001.jpg");
    b.Command = TThreadCommand::tcRereadFile;
    b.StatusCode = TThreadStatus::tsReady;
    FolderMonitor->SetActive(false);
    // A handler run inside the fitting's repaint, as the waits of a cell drawing run them, stops the builder.
    auto inner = f().dg1->OnDrawCell;
    f().dg1->OnDrawCell = [this, inner](StringGrid* g, int32_t c, int32_t r, const QRect& rect, GridDrawStates s) {
        if (f().FolderLoaded == 1) f().StopThread();
        inner(g, c, r, rect, s);
    };
    f().HandleThreadStatus(0);
    EXPECT_EQ(f().FolderLoaded, 0);
    EXPECT_FALSE(FolderMonitor->Active());
}

TEST_F(CatalogueGrid, FilesWhoseNamesCannotBeListedAreCountedInTheStatusBar) {
    const QByteArray folder = QFile::encodeName(pics.Path());
    for (const char* name : {"caf\xe9.jpg", "tab\tname.jpg"}) {
        const int fd = ::open((folder + name).constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0) << name;
        ::close(fd);
    }
    f().Refreshing = 1;
    f().ReloadFolder(1);
    ASSERT_TRUE(WaitUntil([&] { return f().Refreshing == 0 && FolderMonitor->Active(); }));
    EXPECT_EQ(f().StatusPanelText(0), "フォルダ＝" + pics.Path() + " ファイル総数＝10 (名前を扱えないファイル＝2)");
}

// Thumbnail offsets are 32 bits: a walk whose plain thumbnails would take the data file past that end
// stores them compressed, and one that does not fit even so is counted in the status bar.
TEST_F(CatalogueGrid, ADataFileAtItsLimitTakesCompressedThumbnailsThenCountsTheRest) {
    const QStringList added{"q0.jpg", "q1.jpg"};
    std::map<QString, std::vector<uint8_t>> plain;
    size_t room = 0;
    for (int i = 0; i < 2; ++i) {
        const QString path = pics.Write(added[i], EncodeJpeg(RampImage(160 + 30 * i, 100, 40 + i), JpegKind::Baseline));
        const BuiltThumb built = BuildThumbnail(path, ThumbJob{});
        plain[added[i]] = StoredThumb(built.Thumb, 0);
        room = std::max(room, StoredThumb(built.Thumb, 1).size());
    }
    // Whichever comes first fits compressed, the other no longer does.
    ASSERT_LT(room, plain.begin()->second.size());
    ASSERT_EQ(::truncate(QFile::encodeName(f().ReadThread->DataFile()).constData(), off_t(INT32_MAX) - off_t(room)), 0);
    f().Refreshing = 1;
    f().ReloadFolder(1);
    ASSERT_TRUE(WaitUntil([&] { return f().Refreshing == 0 && FolderMonitor->Active(); }));
    EXPECT_EQ(f().StatusPanelText(0),
              "フォルダ＝" + pics.Path() + " ファイル総数＝12 (キャッシュが満杯で縮小画像のないファイル＝1)");

    DReadThread& b = *f().ReadThread;
    int compressed = 0;
    f().dg1->Render();
    for (int32_t d : {Entries, Entries + 1}) {
        FileInfoRecord info;
        {
            std::lock_guard lock(b.ListLock());
            b.InfoAt(d)->GetInfo(info);
        }
        if (info.ThumbOffset < 0) {
            EXPECT_TRUE(info.MarkedForRebuild());  // tried again by the next refresh
            continue;
        }
        ++compressed;
        EXPECT_EQ(info.Compression, 1);
        std::vector<uint8_t> read;
        ASSERT_TRUE(b.TryReadThumbnail(info.ThumbOffset, info.Compression, read));
        EXPECT_EQ(read, plain[b.NameAt(d)]);
        EXPECT_EQ(ImageDifference(w.ShownCell(d % 4, d / 4), w.ExpectedCell(d, false)), "");
    }
    EXPECT_EQ(compressed, 1);
    EXPECT_LE(QFileInfo(b.DataFile()).size(), INT32_MAX);
}

TEST_F(CatalogueGrid, ClearStatusTextAndTheStoppedBuildersProgressWindow) {
    f().HandleThreadStatus(0);
    f().ReadThread->StatusCode = TThreadStatus::tsOpenProgress;
    f().HandleThreadStatus(0);
    ASSERT_EQ(f().ProgressOpen, 1);
    f().StopThread();
    EXPECT_EQ(f().ProgressOpen, 0);
    EXPECT_TRUE(f().findChildren<Tpreviewf_f1*>().isEmpty());
    f().ClearStatusText();
    EXPECT_EQ(f().StatusPanelText(0), "");
}

TEST_F(CatalogueGrid, ACommandInsideAnothersWaitLeavesTheBuildersPriorityToTheOuterOne) {
    DReadThread& b = *f().ReadThread;
    b.SetPriority(TThreadPriority::tpHigher);
    f().LowerThreadPriority();
    f().LowerThreadPriority();
    EXPECT_EQ(b.Priority(), TThreadPriority::tpLowest);
    f().RestoreThreadPriority();
    EXPECT_EQ(b.Priority(), TThreadPriority::tpLowest);
    f().RestoreThreadPriority();
    EXPECT_EQ(b.Priority(), TThreadPriority::tpHigher);
}

// ---- Menu and button states ----

const char* const StatedItems[] = {"mm1_file",      "mm1_file_open", "mm1_file_print", "mm1_setup",     "mm1_setup_option",
                                   "mm1_disp_rew",  "mm1_disp_rty",  "mm1_disp_stop",  "mm1_disp_cont", "mm1_disp_sort",
                                   "mm1_disp_slide", "pm1_rer",      "pm1_comin",      "pm1_slide"};

std::vector<int> States(Tmainf_f1& f) {
    f.UpdateMenuStates();
    std::vector<int> on;
    for (const char* name : StatedItems) on.push_back(f.MenuItem(name)->isEnabled());
    return on;
}

TEST_F(CatalogueGrid, MenuStatesFollowTheWindowsState) {
    // file, open, print, setup, option, rew, rty, stop, cont, sort, slide, rer, comin, pm1_slide
    const std::vector<int> complete{1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1};
    EXPECT_EQ(States(f()), complete);
    f().Refreshing = 1;
    EXPECT_EQ(States(f()), (std::vector<int>{1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1}));
    f().Refreshing = 0;
    // A scan at work, then paused; with read-ahead neither pause nor continue is offered.
    f().ReadThread->ScanComplete = 0;
    EXPECT_EQ(States(f()), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}));
    f().ThreadPaused = 1;
    EXPECT_EQ(States(f()), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0}));
    flag_wread = 1;
    EXPECT_EQ(States(f()), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
    flag_wread = 0;
    f().ThreadPaused = 0;
    f().ReadThread->ScanComplete = 1;
    // The buttons follow their items.
    for (const auto& [button, item] : {std::pair{"spb_file_open", "mm1_file_open"}, {"spb_disp_stop", "mm1_disp_stop"},
                                       {"spb_file_prtpreview", "mm1_file_prtpreview"}, {"spb_setup_option", "mm1_setup_option"}})
        EXPECT_EQ(f().MenuItem(button)->isEnabled(), f().MenuItem(item)->isEnabled()) << button;
    // Without a folder.
    f().StopThread();
    EXPECT_EQ(States(f()), (std::vector<int>{1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // A disabled window offers nothing.
    f().setEnabled(false);
    EXPECT_EQ(States(f()), std::vector<int>(std::size(StatedItems), 0));
    f().setEnabled(true);
}

TEST_F(CatalogueGrid, TheViewMenuRefreshesTheStatesAndButtonsRunTheirItems) {
    f().ReadThread->ScanComplete = 0;
    QMenu* view = f().findChild<QMenu*>("mm1_disp");
    emit view->aboutToShow();
    EXPECT_TRUE(f().MenuItem("mm1_disp_stop")->isEnabled());
    f().ReadThread->ScanComplete = 1;
    int runs = 0;
    QObject::connect(f().MenuItem("mm1_file_printsetup"), &QAction::triggered, [&] { ++runs; });
    f().MenuItem("spb_file_prtsetup")->trigger();
    EXPECT_EQ(runs, 1);
}

TEST_F(CatalogueGrid, ApplyingASortOrderReordersTheGrid) {
    val_stype = 1;
    val_shl = 1;
    f().dg1->SetCells(0, 0, "1");
    f().ApplySortOrder();
    EXPECT_EQ(f().ReadThread->NameAt(0), "p009.jpg");
    EXPECT_EQ(f().HasMarkedCells(), 0);
    EXPECT_EQ(f().StatusPanelText(0), "フォルダ＝" + pics.Path() + " 該当ファイル数＝10");
    f().dg1->Render();
    EXPECT_EQ(ImageDifference(w.ShownCell(0, 0), w.ExpectedCell(0, false)), "");
}

}  // namespace

namespace {

// The builder's announcements of a big folder: once the view is full they draw no more than their cell.
TEST(CatalogueGridOfABigFolder, AnnouncementsPastAFullViewLeaveItAsItIs) {
    TestFolder pics;
    CatalogueWindow w;
    CatalogueWindow::WritePictures(pics, 40);
    ASSERT_TRUE(w.ShowFourColumnsOf(pics.Path().chopped(1)));
    Tmainf_f1& f = *w.form;
    auto drawn = std::make_shared<int>(0);
    f.dg1->OnDrawCell = [drawn, inner = f.dg1->OnDrawCell](StringGrid* g, int32_t c, int32_t r, const QRect& rect, GridDrawStates s) {
        ++*drawn;
        inner(g, c, r, rect, s);
    };
    const auto announce = [&](intptr_t d) {
        *drawn = 0;
        f.WMThumbReady(d);
        QApplication::processEvents();
        return *drawn;
    };
    const auto lastInView = [&] { return (f.dg1->TopRow() + f.dg1->VisibleRowCount() - 1) * 4 + 3; };
    f.dg1->Render();
    ASSERT_LT(lastInView(), 30);
    for (intptr_t d : {30, 31, 39}) EXPECT_EQ(announce(d), 0) << d;
    // A row past the last entry, scrolled into view, is blank: the next announcement draws the view again.
    f.dg1->SetRowCount(f.dg1->RowCount() + 1);
    f.dg1->SetTopRow(f.dg1->RowCount() - f.dg1->VisibleRowCount());
    f.dg1->Render();
    EXPECT_GT(announce(lastInView()), 1);
}

TEST_F(CatalogueGrid, AnEntryWithoutAThumbnailShowsItsNameAndNumberOnWhite) {
    val_nitviw = 0;  // no shell icon in place of a picture
    pics.Write("zz.txt", "not a picture");
    FolderMonitor->SetActive(false);
    f().ReloadFolder(1);
    ASSERT_TRUE(WaitUntil([&] { return FolderMonitor->Active(); }));
    ASSERT_EQ(f().ReadThread->ShownCount(), Entries + 1);
    ASSERT_EQ(f().ReadThread->NameAt(Entries), "zz.txt");
    EXPECT_EQ(f().ReadThread->ThumbOffsetAt(Entries), -1);
    f().dg1->SetCells(0, 0, "1");
    f().dg1->Render();
    EXPECT_EQ(ImageDifference(w.ShownCell(2, 2), w.ExpectedCell(Entries, false)), "");
    f().dg1->SetCells(2, 2, "1");
    f().dg1->Render();
    // Marked: inverted over the whole cell, as over a thumbnail's area.
    EXPECT_EQ(ImageDifference(w.ShownCell(2, 2), w.ExpectedCell(Entries, true)), "");
    EXPECT_EQ(ImageDifference(w.ShownCell(0, 0), w.ExpectedCell(0, true)), "");
    val_nitviw = 1;
}

}  // namespace

namespace {

// Smaller cells write their names smaller: the whole line, outline included, stays inside the cell.
TEST(CatalogueGridCellSizes, TheNameFitsBelowItsPlaceInEveryCellSize) {
    for (const int32_t side : {128, 112, 96, 64}) {
        SCOPED_TRACE(side);
        CatalogueWindow w;
        TestFolder pics;
        pics.Write("pjgy.txt", "not a picture");  // a white cell with its name
        val_nitviw = 0;
        val_cSizeX = side;
        val_cSizeY = side;
        w.Show();
        w.Open(pics.Path().chopped(1));
        ASSERT_TRUE(WaitUntil([&] { return FolderMonitor->Active(); }));
        w.form->dg1->Render();
        const QImage cell = w.ShownCell(0, 0);
        ASSERT_EQ(cell.size(), QSize(side, side));
        auto inkIn = [&](int y) {
            for (int x = 0; x < side; ++x)
                if (qGray(cell.pixel(x, y)) < 128) return true;
            return false;
        };
        bool named = false;
        for (int y = side - side / 9; y < side - 1; ++y) named = named || inkIn(y);
        EXPECT_TRUE(named);
        EXPECT_FALSE(inkIn(side - 1));
    }
}

}  // namespace
