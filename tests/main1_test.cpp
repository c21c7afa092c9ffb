/*
 * Drives the main window through its members and menu actions and checks the widgets, global
 * settings and recorded messages that result. The window reads process-wide settings, so the
 * fixture sets them before building it, and a test changes them before the call that reads them.
 * Separate tests build the window with plug-ins switched on, where a failure must end in a message
 * box and not in a half-built window. The last test checks that the event loop survives an
 * exception.
 */
#include "catalogue/main1.h"
#include "platform/ui/Application.h"
#include "platform/pictures/PictureFormats.h"
#include "platform/text/Registry.h"
#include "plugins/SPIBmp.h"
#include "printing/SGrdPrt1.h"
#include "settings/ProgramGlobals.h"
#include "shell/DirMontr.h"
#include "shell/vfolder2.h"
#include "support/RecordingMessages.h"
#include "support/RecordingStacking.h"
#include "support/SpiFixtures.h"
#include "support/TestFolder.h"
#include "windows/preview1.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>
#include <vector>
#include <memory>

namespace {

class MainWindow : public ::testing::Test {
protected:
    // These settings are globals that outlive a test, so they are set again here: a ThumbWidth
    // left at 100 or a trv_show left at 5 does not reach the next one. The window is built last
    // and left hidden, because showing it applies pos and trv_show, which a test may change first.
    MainWindow() {
        WorkDir = dir.FilePath("wrk/");
        ThumbWidth = StartThumbSize;
        ThumbHeight = StartThumbSize;
        pos = 0;
        trv_show = 1;
        flag_lopenf = 0;
        flag_use_hint1 = 1;
        flag_use_hins1 = 1;
        flag_fdrew = 1;
        val_usespi = 0;
        form = std::make_unique<Tmainf_f1>();
    }

    // Gives the window this client size and lets the layout settle.
    void SizeWindow(int width, int height) {
        form->resize(width, height);
        QApplication::processEvents();
    }

    // Members are destroyed in reverse order, so the window goes first, while the recorders and
    // the temporary folder still exist.
    TestFolder dir;
    RecordingMessages messages;
    RecordingStacking stacking;
    std::unique_ptr<Tmainf_f1> form;
};

TEST_F(MainWindow, CreationBuildsTheComponentsAndOwnedObjects) {
    EXPECT_EQ(mainf_f1, form.get());
    StringGrid* g = form->dg1;
    EXPECT_EQ(g->objectName(), "dg1");
    EXPECT_TRUE(g->isHidden());
    EXPECT_EQ((std::vector<int32_t>{g->ColCount(), g->RowCount(), g->FixedCols(), g->FixedRows()}),
              (std::vector<int32_t>{2, 2, 0, 0}));
    EXPECT_EQ(g->DefaultColWidth(), 100);
    EXPECT_EQ(g->DefaultRowHeight(), 100);
    EXPECT_EQ(g->GridLineWidth(), 3);
    EXPECT_FALSE(g->DefaultDrawing());
    EXPECT_EQ(g->ScrollBars(), ScrollStyle::Vertical);
    EXPECT_GT(ScrollBarWidth, 0);
    EXPECT_EQ(form->stb->findChildren<QLabel*>().size(), 2);
    EXPECT_EQ(form->tb1->parentWidget(), form->CoolBar1);
    EXPECT_EQ(form->tb1->actions().size(), 18);
    ASSERT_EQ(form->igl1.size(), 11);
    for (const QIcon& image : form->igl1) EXPECT_FALSE(image.pixmap(16, 16).toImage().isNull());
    // Equal cache keys mean the same icon as the one at index 10, not one that merely looks alike.
    EXPECT_EQ(form->MenuItem("spb_disp_ufview")->icon().cacheKey(), form->igl1[10].cacheKey());
    EXPECT_EQ(form->MenuItem("spb_file_open")->toolTip(), "フォルダーを開きます");
    EXPECT_EQ(form->MenuItem("spb_setup_option")->statusTip(), "設定フォームを表示します");
    EXPECT_TRUE(form->MenuItem("ToolButton14")->isSeparator());

    EXPECT_EQ(form->MenuItem("mm1_disp_sort_ext_low")->text(), "降順");
    EXPECT_EQ(form->MenuItem("pm1_special_beltra")->text(), "Ｂｅｌｔｒａの呼び出し");
    EXPECT_TRUE(form->MenuItem("N13")->isSeparator());
    EXPECT_FALSE(form->MenuItem("mm1_help_keyword")->isVisible());
    EXPECT_FALSE(form->MenuItem("Save1")->isEnabled());
    EXPECT_TRUE(form->MenuItem("mm1_help_verinfo")->isVisible());

    ASSERT_NE(FolderMonitor, nullptr);
    EXPECT_FALSE(FolderMonitor->Active());
    EXPECT_EQ(FolderMonitor->Filter(), (TDirMonitorFilter{TDirMonitorFilterItem::dmfFileName, TDirMonitorFilterItem::dmfSize,
                                                          TDirMonitorFilterItem::dmfLastWrite}));
    EXPECT_FALSE(FolderMonitor->IncludeSubDir());
    EXPECT_EQ(TDirMonitor::Interval(), 1000);
    EXPECT_EQ(FolderChangeRefresh, 1);
    ASSERT_NE(GridPrinter, nullptr);
    EXPECT_EQ(GridPrinter->TargetGrid(), g);
    EXPECT_NE(ScratchBitmap, nullptr);
    EXPECT_TRUE(QFileInfo(WorkDir).isDir());
    EXPECT_FALSE(form->SlideTimer->isActive());
    EXPECT_EQ(form->SlideTimer->interval(), 0);
    EXPECT_TRUE(form->CellImage->isHidden());
    ASSERT_NE(form->FolderView, nullptr);
    EXPECT_TRUE(form->FolderView->isWindow());
    EXPECT_EQ(form->ThreadPaused, 1);
    EXPECT_EQ(form->FolderLoaded, 0);
    EXPECT_TRUE(messages.boxes.empty());

    // Destroying the window must also reset these globals, or later code could reach a destroyed
    // object through them.
    form.reset();
    EXPECT_EQ(mainf_f1, nullptr);
    EXPECT_EQ(FolderMonitor, nullptr);
    EXPECT_EQ(GridPrinter, nullptr);
}

// A column takes 128 pixels plus a 3 pixel grid line, 131 in all. ColCount allows for the last
// column having no line after it: 395 / 131 = 3. VisibleCols counts cells complete with their
// line: 392 / 131 = 2. The width 392 is one where the two counts differ.
TEST_F(MainWindow, LayoutCountsWithAndWithoutTheTrailingGridLine) {
    form->show();
    form->dg1->show();
    SizeWindow(392, 400);
    ASSERT_EQ(form->dg1->ClientWidth(), 392);
    form->LayoutGrid(128, 128);
    // (392 + 3) div 131 without a folder; 392 div 131 whole cells with their grid lines.
    EXPECT_EQ(form->dg1->ColCount(), 3);
    EXPECT_EQ(form->VisibleCols, 2);
    // The row count divides by the bare cell height, unlike the column count. A client height of
    // 384 would give 384 / 128 = 3 rows, but 384 / 131 = 2 visible ones.
    EXPECT_EQ(form->dg1->RowCount(), form->dg1->ClientHeight() / 128);
    EXPECT_EQ(form->VisibleRows, form->dg1->ClientHeight() / 131);
    EXPECT_EQ(form->dg1->DefaultColWidth(), 128);

    SizeWindow(60, 200);
    form->LayoutGrid(128, 128);
    // (60 + 3) / 131 is 0, which is raised to 1, so the grid keeps at least one column.
    EXPECT_EQ(form->dg1->ColCount(), 1);
    EXPECT_EQ(form->dg1->RowCount(), 1);
    EXPECT_EQ(form->VisibleCols, 1);
    EXPECT_EQ(form->VisibleRows, 1);
}

// While dg1 is hidden the window's client area is divided instead, with 64 + 3 = 67 pixels to a
// cell: 400 / 67 = 5 columns and 300 / 67 = 4 rows. The toolbar and status bar are not subtracted.
TEST_F(MainWindow, HiddenGridCountsTheWindowsClientArea) {
    form->show();
    SizeWindow(400, 300);
    form->LayoutGrid(64, 64);
    int32_t cols = 0, rows = 0;
    form->GetVisibleCellCounts(cols, rows);
    EXPECT_EQ(cols, 400 / 67);
    EXPECT_EQ(rows, 300 / 67);
}

// FitWindowToGrid must leave the size alone until FitArmed is set, and again while the grid is
// hidden, even though it is armed by then.
TEST_F(MainWindow, FittingActsOnlyOnceArmedAndWithTheGridShown) {
    form->show();
    form->dg1->show();
    SizeWindow(500, 420);
    form->LayoutGrid(128, 128);
    form->FitWindowToGrid();
    QApplication::processEvents();
    EXPECT_EQ(form->size(), QSize(500, 420));

    form->FitArmed = 1;
    form->FitWindowToGrid();
    QApplication::processEvents();
    int32_t cols = 0, rows = 0;
    form->GetVisibleCellCounts(cols, rows);
    // 500 / 131 = 3 whole columns, so the cells need 393 pixels; the grid's left offset and the
    // scroll bar are added to that. The height is built in the same way from whole rows, the top
    // offset and the status bar.
    EXPECT_EQ(cols, 3);
    EXPECT_EQ(form->width(), form->dg1->x() + 131 * cols + ScrollBarWidth);
    EXPECT_EQ(form->dg1->height(), 131 * rows);
    EXPECT_EQ(form->height(), form->dg1->y() + 131 * rows + form->stb->height());

    form->dg1->hide();
    SizeWindow(450, 400);
    form->FitWindowToGrid();
    QApplication::processEvents();
    EXPECT_EQ(form->size(), QSize(450, 400));
}

TEST_F(MainWindow, ResizeSplitsTheStatusBarAndFitsWithoutRecursing) {
    form->show();
    SizeWindow(600, 300);
    EXPECT_EQ(form->StatusPanelWidth(0), form->stb->width() * 2 / 3);
    EXPECT_EQ(form->ResizeBusy, 0);
    EXPECT_EQ(form->FitBusy, 0);
}

// The show handler turns pos = 1 into a request for the topmost place, which RecordingStacking
// keeps for the test to inspect.
TEST_F(MainWindow, ShowingAppliesZOrderAndTheFolderViewSetting) {
    pos = 1;
    trv_show = 0;
    form->show();
    ASSERT_EQ(stacking.calls.size(), 1u);
    EXPECT_EQ(stacking.calls[0].window, form.get());
    EXPECT_EQ(stacking.calls[0].insertAfter, ZOrderPlace::HWND_TOPMOST);
    EXPECT_FALSE(form->FolderView->isVisible());
    EXPECT_FALSE(form->MenuItem("mm1_disp_ufview")->isChecked());
    EXPECT_NE(form->FolderView->FolderTree, nullptr);
    // Every showing runs the handler again.
    form->hide();
    trv_show = 1;
    form->show();
    EXPECT_EQ(stacking.calls.size(), 2u);
    EXPECT_TRUE(form->FolderView->isVisible());
    EXPECT_TRUE(form->MenuItem("mm1_disp_ufview")->isChecked());
}

TEST_F(MainWindow, ClosingStoresTheFolderViewStateOnce) {
    form->show();
    EXPECT_TRUE(form->FolderView->isVisible());
    form->ShowFolderView(0);
    EXPECT_EQ(trv_show, 0);
    form->ShowFolderView(1);
    // The argument 7 leaves the setting at 1, so trv_show does not take over the raw number.
    form->ShowFolderView(7);
    EXPECT_EQ(trv_show, 1);
    EXPECT_TRUE(form->FolderView->isVisible());
    // The user closes the folder view: the setting follows, until the main window closes.
    form->FolderView->close();
    EXPECT_EQ(trv_show, 0);
    form->ShowFolderView(1);
    // Ending the program hides the folder view as well, yet trv_show must keep the 1 from before,
    // unlike when the user closes the view.
    form->mm1_file_endClick();
    EXPECT_EQ(form->Closing, 1);
    EXPECT_EQ(trv_show, 1);
    EXPECT_FALSE(form->FolderView->isVisible());
    // The 5 is a marker: a second close that stored the state again would overwrite it.
    trv_show = 5;
    form->close();
    EXPECT_EQ(trv_show, 5);
}

// val_stype selects the order and val_shl the direction, where both 1 and 9 mark the low item.
// Order 0 marks no direction even with val_shl at 1, and the unknown order 7 leaves the menu
// unmarked.
TEST_F(MainWindow, SortMenuChecksFollowTheOrder) {
    const struct {
        uint8_t type, high_low;
        std::vector<const char*> checked;
    } cases[] = {
        {0, 1, {"mm1_disp_sort_non"}},
        {1, 0, {"mm1_disp_sort_fnamenormal", "mm1_disp_sort_fnamenormal_high"}},
        {2, 1, {"mm1_disp_sort_fnameketa", "mm1_disp_sort_fnameketa_low"}},
        {3, 9, {"mm1_disp_sort_ext", "mm1_disp_sort_ext_low"}},
        {7, 0, {}},
    };
    for (const auto& c : cases) {
        val_stype = c.type;
        val_shl = c.high_low;
        form->UpdateSortMenu();
        // Marks are gathered by name prefix from the whole window, so one left over from the
        // previous case fails the comparison too. Sorting both lists makes the order of the
        // actions irrelevant.
        QStringList checked;
        for (QAction* a : form->findChildren<QAction*>())
            if (a->objectName().startsWith("mm1_disp_sort") && a->isChecked()) checked << a->objectName();
        QStringList expected;
        for (const char* name : c.checked) expected << name;
        checked.sort();
        expected.sort();
        EXPECT_EQ(checked, expected) << int(c.type);
    }
}

// A click on a checkable item changes no mark by itself: only the state that the handlers keep does.
TEST_F(MainWindow, ClickedItemsKeepTheMarksOfTheState) {
    val_stype = 0;
    val_shl = 0;
    form->UpdateSortMenu();
    form->ShowFolderView(1);
    const char* sortItems[] = {"mm1_disp_sort_non", "mm1_disp_sort_ext", "mm1_disp_sort_ext_high", "mm1_disp_sort_fnameketa",
                               "mm1_disp_sort_fnameketa_low"};
    auto marks = [&] {
        std::vector<bool> m;
        for (const char* name : sortItems) m.push_back(form->MenuItem(name)->isChecked());
        m.push_back(form->MenuItem("mm1_disp_ufview")->isChecked());
        return m;
    };
    // Each click, also a second one on the checked item, leaves the marks the state gives.
    const struct {
        // The action to trigger; the numbers after it are the settings expected afterwards.
        // Choosing mm1_disp_sort_non sets the order to 0 but leaves the direction at 1.
        const char* item;
        int stype, shl, show;
    } clicks[] = {
        {"mm1_disp_sort_ext_high", 3, 0, 1},      {"mm1_disp_sort_ext_high", 3, 0, 1}, {"mm1_disp_sort_fnameketa_low", 2, 1, 1},
        {"mm1_disp_sort_non", 0, 1, 1},           {"mm1_disp_sort_non", 0, 1, 1},      {"mm1_disp_ufview", 0, 1, 0},
        {"spb_disp_ufview", 0, 1, 1},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.item);
        // trigger() flips the mark of a checkable action before its handler runs, so a handler
        // that changed just the setting would leave the current item unmarked after a second
        // click.
        form->MenuItem(c.item)->trigger();
        EXPECT_EQ(val_stype, c.stype);
        EXPECT_EQ(val_shl, c.shl);
        EXPECT_EQ(trv_show, c.show);
        // Taken before the two update calls: if those change nothing, the click's own handler had
        // already brought the marks in line with the settings.
        const std::vector<bool> clicked = marks();
        form->UpdateSortMenu();
        form->UpdateFolderViewCheck();
        EXPECT_EQ(clicked, marks());
    }
    EXPECT_TRUE(form->MenuItem("mm1_disp_sort_non")->isChecked());
}

// The size comes from the thumbnail size plus the panel's height, and a path of over 200
// characters must not widen it beyond 100. Closing writes the moved position back to prv_left and
// prv_top for the next opening.
TEST_F(MainWindow, TheProgressWindowIsThumbnailWideAndKeepsItsPlaceWhenItCloses) {
    ThumbWidth = 100;
    ThumbHeight = 80;
    prv_left = 40;
    prv_top = 30;
    form->OpenProgressWindow();
    Tpreviewf_f1* progress = form->ProgressWindow;
    progress->pl_fn->setText(QStringLiteral("/pictures/") + QString(200, u'y') + QStringLiteral(".jpg"));
    QApplication::processEvents();
    EXPECT_EQ(progress->size(), QSize(100, 80 + Tpreviewf_f1::PanelHeight));
    EXPECT_EQ(progress->pos(), QPoint(40, 30));
    progress->move(210, 160);
    form->CloseProgressWindow();
    EXPECT_EQ(form->ProgressOpen, 0);
    EXPECT_EQ(prv_left, 210);
    EXPECT_EQ(prv_top, 160);
}

// Settings without a place for the progress window ((0, 0)) put it beside the main window, to the
// right where the screen has room, else to the left; at the bottom it is nobody's transient.
TEST_F(MainWindow, WithoutAPlaceTheProgressWindowOpensBesideTheMainWindow) {
    // With 2 the progress window stays at the bottom. A transient window is kept above its parent,
    // so it must have no transient parent here.
    val_suf_prv1 = 2;
    SizeWindow(300, 200);
    form->show();
    const QRect screen = form->screen()->availableGeometry();
    // At 40 there is room on the right. At screen.right() - 320 the 300 pixel window ends about 20
    // pixels before the screen's edge, too little for a thumbnail, so the left side is used.
    for (const int left : {40, screen.right() - 320}) {
        SCOPED_TRACE(left);
        form->move(left, 30);
        QApplication::processEvents();
        // Closing stored a real position in the previous round, so it is cleared again.
        prv_left = prv_top = 0;
        form->OpenProgressWindow();
        QApplication::processEvents();
        const QRect progress = form->ProgressWindow->frameGeometry(), main = form->frameGeometry();
        EXPECT_EQ(progress.top(), main.top());
        if (left == 40) EXPECT_EQ(progress.left(), main.right() + 1);
        else EXPECT_EQ(progress.right(), main.left() - 1);
        ASSERT_TRUE(form->ProgressWindow->windowHandle());
        EXPECT_EQ(form->ProgressWindow->windowHandle()->transientParent(), nullptr);
        form->CloseProgressWindow();
    }
    val_suf_prv1 = 0;
}

// A status text longer than its panel keeps its end (the count) in view.
TEST_F(MainWindow, LongStatusTextsKeepTheirEnd) {
    form->show();
    SizeWindow(400, 300);
    QLabel* panel = form->stb->findChildren<QLabel*>().first();
    const QString folder = QStringLiteral("フォルダ＝/home/someone/pictures/") + QString(80, u'a');
    auto shown = [&](const QString& count) {
        form->SetStatusPanelText(0, folder + QStringLiteral("/ ファイル総数＝") + count);
        return panel->grab().toImage();
    };
    const QImage twelve = shown("12");
    const QImage ninetyEight = shown("98");
    // The two texts differ in the final count alone, so equal images would mean that the count had
    // been cut off.
    EXPECT_NE(twelve, ninetyEight);
    EXPECT_EQ(form->StatusPanelText(0).toStdString(), (folder + QStringLiteral("/ ファイル総数＝98")).toStdString());
    EXPECT_EQ(panel->toolTip(), form->StatusPanelText(0));
}

// A status tip sent to a toolbar button passes up through its parents, and its text ends in panel
// 1. With flag_use_hint1 at 0 the next tip empties the panel instead of leaving the older hint
// there.
TEST_F(MainWindow, HintsReachTheSecondPanelWhenSwitchedOn) {
    QWidget* button = form->tb1->widgetForAction(form->MenuItem("spb_disp_rew"));
    QStatusTipEvent tip("最新の情報に更新します");
    QApplication::sendEvent(button, &tip);
    EXPECT_EQ(form->StatusPanelText(1), "最新の情報に更新します");
    flag_use_hint1 = 0;
    QStatusTipEvent other("x");
    QApplication::sendEvent(button, &other);
    EXPECT_EQ(form->StatusPanelText(1), "");
}

TEST_F(MainWindow, MouseNotifyAnswersZero) {
    form->show();
    EXPECT_EQ(SendMessage(form->Handle(), WM_MOUSENOTIFY, 0, 0x204), 0);
    EXPECT_EQ(SendMessage(form->Handle(), WM_MOUSENOTIFY, 0, 0x201), 0);
}

// The plug-in folder as the plug-ins' own key names it.
void PointSusieFolderAt(const TestFolder& folder) {
    // Must be written before a window is built, because the plug-in search runs inside the
    // window's constructor.
    Registry registry;
    registry.WriteValue(QStringLiteral("Software\\Takechin\\Susie\\Plug-in"), "Path", RegValue::String(folder.Path()));
    registry.Close();
}

// Just one TSPIs can exist at a time, so the window's own attempt fails while first lives. The
// constructor reports this in one message box and carries on with PluginHost left null.
TEST(MainWindowPlugins, FailingHostLeavesEveryOtherObjectInPlace) {
    const TestFolder work;
    WorkDir = work.FilePath("wrk/");
    RecordingMessages messages;
    const TSPIs first;  // a second host cannot be made
    val_usespi = 1;
    Tmainf_f1 form;
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("TSPIs は複数生成できません"));
    EXPECT_EQ(PluginHost, nullptr);
    EXPECT_NE(FolderMonitor, nullptr);
    EXPECT_NE(GridPrinter, nullptr);
    EXPECT_NE(form.SlideTimer, nullptr);
    EXPECT_NE(form.FolderView, nullptr);
    EXPECT_EQ(TSPIs::GlobalSPIs(), &first);
}

// Here the host is created and the search for plug-ins fails instead. The host must survive with
// what it had loaded, and the message must name the file at fault.
TEST(MainWindowPlugins, ASearchThatRaisesLeavesEveryOtherObjectInPlace) {
    TestFolder susie, work;
    WorkDir = work.FilePath("wrk/");
    InstallSpi(susie, "tstin", "a.spi");
    InstallSpi(susie, "tstnopicture", "b.spi");  // lacks an export its kind requires
    PointSusieFolderAt(susie);
    InitializeSPIBitmaps();
    val_usespi = 1;
    {
        // The block ends the window's life before FinalizeSPIBitmaps is called.
        RecordingMessages messages;
        Tmainf_f1 form;
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_TRUE(messages.boxes[0].text.contains("b.spi"));
        ASSERT_NE(PluginHost, nullptr);
        EXPECT_EQ(PluginHost->Count(), 1);  // the one before the bad plug-in stays
        EXPECT_NE(FolderMonitor, nullptr);
        EXPECT_NE(GridPrinter, nullptr);
        EXPECT_NE(form.SlideTimer, nullptr);
        EXPECT_NE(form.FolderView, nullptr);
    }
    FinalizeSPIBitmaps();
    val_usespi = 0;
}

TEST(MainWindowPlugins, GifGetsNoPictureFormat) {
    TestFolder susie, work;
    WorkDir = work.FilePath("wrk/");
    InstallSpi(susie, "tstgifpng", "gifpng.spi");
    PointSusieFolderAt(susie);
    InitializeSPIBitmaps();
    val_usespi = 1;
    {
        RecordingMessages messages;
        Tmainf_f1 form;
        EXPECT_TRUE(messages.boxes.empty());
        ASSERT_NE(PluginHost, nullptr);
        EXPECT_EQ(PluginHost->Count(), 1);
        EXPECT_TRUE(PictureFormats::Instance().Find("png").has_value());
        EXPECT_FALSE(PictureFormats::Instance().Find("gif").has_value());
        // The callee sets this reference to null to refuse a format. The window's address is just
        // a non-null value to compare with, not to dereference, and it is restored after each
        // refusal so that the next spelling starts afresh.
        TGraphicClass offered = reinterpret_cast<TGraphicClass>(&form);
        for (const char* ext : {"gif", "GIF", "Gif"}) {
            form.SPIsPictureRegister(PluginHost, nullptr, ext, "GIF", offered);
            EXPECT_EQ(offered, nullptr) << ext;
            offered = reinterpret_cast<TGraphicClass>(&form);
        }
        form.SPIsPictureRegister(PluginHost, nullptr, "png", "PNG", offered);
        EXPECT_EQ(offered, reinterpret_cast<TGraphicClass>(&form));
    }
    FinalizeSPIBitmaps();
    val_usespi = 0;
}

// The first timer throws inside the event loop and the second ends it. That after is set shows
// that the exception became an error box, titled with the application name, without stopping the
// loop.
TEST(Application, CommandFailuresInTheLoopShowTheirMessageAndTheLoopGoesOn) {
    RecordingMessages messages;
    QCoreApplication::setApplicationName("quimbo");
    bool after = false;
    QTimer::singleShot(0, [] { throw Exception(QStringLiteral("コマンドが失敗しました")); });
    QTimer::singleShot(0, [&] {
        after = true;
        QCoreApplication::exit(0);
    });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(after);
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].kind, MsgKind::Error);
    EXPECT_EQ(messages.boxes[0].title, "quimbo");
    EXPECT_EQ(messages.boxes[0].text, "コマンドが失敗しました");
}

}  // namespace
