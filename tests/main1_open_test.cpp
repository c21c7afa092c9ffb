// Opening folders in the catalogue window: the program end to end over a real folder, the cache on
// the next start, the directory monitor's refresh, and replacing a builder that is still at work.
#include "catalogue/quimbo.h"
#include "settings/ProgramGlobals.h"
#include "shell/DirMontr.h"
#include "support/CatalogueWindow.h"
#include "support/PictureFixtures.h"
#include "support/RecordingMessages.h"
#include "baselib/ccdll1.h"
#include "thumbs/rdthrds.h"
#include "windows/preview1.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <chrono>
#include <ctime>
#include <map>

namespace {

constexpr int PictureCount = 50;

// Every cell of the grid, page by page, against the cache: thumbnail, name, number.
void ExpectGridShowsTheCache(CatalogueWindow& w, int32_t entries) {
    StringGrid* g = mainf_f1->dg1;
    QSet<int32_t> seen;
    for (int32_t top = 0; top < g->RowCount(); top += std::max<int32_t>(g->VisibleRowCount(), 1)) {
        g->SetTopRow(top);
        g->Render();
        for (int32_t row = g->TopRow(); row < g->TopRow() + g->VisibleRowCount(); ++row)
            for (int32_t col = 0; col < g->ColCount(); ++col) {
                const int32_t d = row * g->ColCount() + col;
                const QImage shown = w.ShownCell(col, row);
                if (d >= entries) {
                    QImage empty(shown.size(), QImage::Format_RGB32);
                    empty.fill(g->Color());
                    EXPECT_EQ(ImageDifference(shown, empty), "") << "cell " << d;
                    continue;
                }
                seen.insert(d);
                EXPECT_EQ(ImageDifference(shown, w.ExpectedCell(d, g->Cells(col, row) == "1")), "") << "cell " << d;
            }
    }
    EXPECT_EQ(seen.size(), entries);
}

// Records each thumbnail and path the build-progress window shows, as it shows it.
class ProgressWatch : public QObject {
public:
    ProgressWatch() { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }
    std::vector<std::pair<QString, QImage>> shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || watched->objectName() != "pl_fn" || grabbing_) return false;
        auto* window = qobject_cast<Tpreviewf_f1*>(static_cast<QWidget*>(watched)->window());
        const QString path = static_cast<QLabel*>(watched)->text();
        if (!window || path.isEmpty() || (!shown.empty() && shown.back().first == path)) return false;
        grabbing_ = true;
        shown.emplace_back(path, window->grab(QRect(0, 0, ThumbWidth, ThumbHeight)).toImage().convertToFormat(QImage::Format_RGB32));
        grabbing_ = false;
        return false;
    }

private:
    bool grabbing_ = false;
};

// The main window's showing has opened the last folder and its build has ended.
bool OpenedAndShown() {
    const Tmainf_f1* f = mainf_f1;
    return f && f->ShowBusy == 0 && f->FolderLoaded == 1 && f->ReadThread->ScanComplete == 1 && !f->dg1->isHidden() &&
           FolderMonitor->Active();
}

class OpeningFolders : public ::testing::Test {
protected:
    CatalogueWindow w;
    TestFolder pics;
};

TEST_F(OpeningFolders, TheProgramBuildsTheLastFolderShowsItFromTheCacheAndRefreshesAChangedPicture) {
    CatalogueWindow::WritePictures(pics, PictureCount);
    const QString folder = pics.Path().chopped(1);
    // The settings as the program finds them in the registry.
    flag_lopenf = 1;
    val_lastdatadir = pics.Path();
    flag_fdrew = 1;
    main_width = 700;
    main_height = 520;
    val_titlewait = 0;
    SaveSettings();
    const QString exe = w.Exe();

    ProgressWatch progress;
    std::map<QString, QImage> builtThumbs;
    SetProgramStepObserver([&](ProgramStep step) {
        if (step != ProgramStep::MessageLoop) return;
        CatalogueWindow::WhenReady(OpenedAndShown, [&] {
            Tmainf_f1& f = *mainf_f1;
            if (f.FolderLoaded != 1) {
                ADD_FAILURE() << "the last folder was not opened";
                f.mm1_file_endClick();
                return;
            }
            EXPECT_EQ(f.FolderPath, pics.Path());
            EXPECT_EQ(f.StatusPanelText(0), "フォルダ＝" + pics.Path() + " ファイル総数＝50");
            EXPECT_FALSE(f.dg1->isHidden());
            EXPECT_EQ(f.ProgressOpen, 0);
            EXPECT_TRUE(FolderMonitor->Active());
            EXPECT_EQ(FolderMonitor->Directory(), folder);
            f.dg1->SetCells(1, 0, "1");
            ExpectGridShowsTheCache(w, PictureCount);
            for (int32_t d = 0; d < PictureCount; ++d) builtThumbs[pics.Path() + f.ReadThread->NameAt(d)] = w.CachedThumbnail(d);
            f.mm1_file_endClick();
        });
    });
    CatalogueWindow::jpegLoadMs = 10;  // the build lasts long enough for the progress window to draw
    ASSERT_EQ(RunProgram(exe, true), 0);
    CatalogueWindow::jpegLoadMs = 0;
    EXPECT_EQ(CatalogueWindow::jpegLoads, PictureCount);
    // The progress window showed thumbnails as they were built, each with its own file.
    ASSERT_FALSE(progress.shown.empty());
    for (const auto& [path, image] : progress.shown) {
        ASSERT_TRUE(builtThumbs.count(path)) << qPrintable(path);
        EXPECT_EQ(image, builtThumbs[path]) << qPrintable(path);
    }

    // The closing of the last window left the application a quit request, as at the program's end.
    QApplication::processEvents();

    // The next start shows the cache at once; a changed picture is rebuilt alone.
    CatalogueWindow::jpegLoads = 0;
    QImage before;
    SetProgramStepObserver([&](ProgramStep step) {
        if (step != ProgramStep::MessageLoop) return;
        CatalogueWindow::WhenReady(OpenedAndShown, [&] {
            Tmainf_f1& f = *mainf_f1;
            EXPECT_EQ(CatalogueWindow::jpegLoads, 0);
            if (f.FolderLoaded != 1 || f.ReadThread->ShownCount() != PictureCount) {
                ADD_FAILURE() << "the cache was not shown";
                f.mm1_file_endClick();
                return;
            }
            ExpectGridShowsTheCache(w, PictureCount);
            const int32_t d = f.ReadThread->IndexOfName("p007.jpg");
            before = w.CachedThumbnail(d);
            pics.Write("p007.jpg", EncodeJpeg(RampImage(200, 60, 99), JpegKind::Baseline));
            EXPECT_TRUE(WaitUntil([&] {
                PollMonitors();
                return CatalogueWindow::jpegLoads > 0 && f.FolderLoaded == 1 && f.ReadThread->ScanComplete == 1 &&
                       FolderMonitor->Active();
            }));
            EXPECT_EQ(CatalogueWindow::jpegLoads, 1);
            const int32_t after = f.ReadThread->IndexOfName("p007.jpg");
            EXPECT_NE(w.CachedThumbnail(after), before);
            ExpectGridShowsTheCache(w, PictureCount);
            f.mm1_file_endClick();
        });
    });
    ASSERT_EQ(RunProgram(exe, true), 0);
    SetProgramStepObserver(nullptr);
    EXPECT_EQ(CatalogueWindow::jpegLoads, 1);
}

class ReplacingBuilders : public OpeningFolders {
protected:
    void SetUp() override {
        CatalogueWindow::WritePictures(pics, 40);
        CatalogueWindow::WritePictures(other, 3, 100);
        CatalogueWindow::jpegLoadMs = 20;
        w.Show();
    }

    // The build of pics was cut short: its new cache is gone and nothing of it is left behind.
    void ExpectOtherFolderOpenAndFirstCacheDeleted() {
        Tmainf_f1& f = *w.form;
        ASSERT_EQ(f.FolderLoaded, 1);
        EXPECT_EQ(f.FolderPath, other.Path());
        EXPECT_EQ(f.ReadThread->FolderPath(), other.Path().chopped(1));
        EXPECT_TRUE(WaitUntil([&] { return FolderMonitor->Active(); }));
        EXPECT_EQ(f.ReadThread->ShownCount(), 3);
        EXPECT_TRUE(QDir(pics.FilePath("quimbo")).entryList(QDir::Files).isEmpty()) << QDir(pics.FilePath("quimbo")).entryList(QDir::Files).join(",").toStdString();
        EXPECT_EQ(f.ProgressOpen, 0);
        EXPECT_TRUE(f.findChildren<Tpreviewf_f1*>().isEmpty());
        EXPECT_EQ(f.StatusPanelText(0), "フォルダ＝" + other.Path() + " ファイル総数＝3");
        w.form.reset();
        EXPECT_TRUE(QFileInfo::exists(other.FilePath("quimbo/quimbo.000")));
        EXPECT_TRUE(QDir(WorkDir).entryList(QDir::Files).isEmpty());
    }

    TestFolder other;
};

TEST_F(ReplacingBuilders, AnotherFolderOpenedDuringTheBuildStopsTheOldBuilder) {
    // The first thumbnails reach the window inside its wait for the whole scan (read-ahead).
    flag_wread = 1;
    bool opened = false;
    CatalogueWindow::WhenReady([&] { return w.form->ProgressOpen == 1 && w.form->ReadThread->ShownCount() > 0; },
                               [&] {
                                   EXPECT_EQ(w.form->ReadThread->ScanComplete, 0);
                                   opened = true;
                                   w.Open(other.Path().chopped(1));
                               });
    w.Open(pics.Path().chopped(1));
    EXPECT_TRUE(opened);
    ExpectOtherFolderOpenAndFirstCacheDeleted();
}

// A cell waiting for its entry sleeps handling events: another folder opened then frees the builder
// it waited for, which the cell must not read again.
TEST_F(ReplacingBuilders, AnotherFolderOpenedWhileACellWaitsForItsEntry) {
    val_wproc2 = 1;  // cells wait for their entries, handling messages
    CatalogueWindow::jpegHeld = true;
    Tmainf_f1& f = *w.form;
    bool opened = false;
    f.dg1->OnDrawCell = [&, inner = f.dg1->OnDrawCell](StringGrid* g, int32_t c, int32_t r, const QRect& rect, GridDrawStates s) {
        if (CatalogueWindow::jpegHeld && f.ReadThread && f.ReadThread->ShownCount() <= 0)
            QTimer::singleShot(50, [&] {
                if (opened) return;
                opened = true;
                CatalogueWindow::jpegHeld = false;
                w.Open(other.Path().chopped(1));
            });
        inner(g, c, r, rect, s);
    };
    w.Open(pics.Path().chopped(1));
    if (!opened) f.dg1->Render();
    EXPECT_TRUE(opened);
    ExpectOtherFolderOpenAndFirstCacheDeleted();
}

TEST_F(ReplacingBuilders, AnotherFolderOpenedWhileTheBuildIsPausedStopsTheOldBuilder) {
    flag_wread = 1;
    CatalogueWindow::WhenReady([&] { return w.form->ProgressOpen == 1 && w.form->ReadThread->ShownCount() > 0; },
                               [&] { w.form->PauseThread(); });
    w.Open(pics.Path().chopped(1));
    // The pause ended the wait: the grid waits hidden, the File menu is shut.
    Tmainf_f1& f = *w.form;
    EXPECT_EQ(f.ThreadPaused, 1);
    EXPECT_EQ(f.ReadThread->ScanComplete, 0);
    EXPECT_TRUE(f.dg1->isHidden());
    f.UpdateMenuStates();
    EXPECT_FALSE(f.MenuItem("mm1_file")->isEnabled());
    // The walk stands at its safe point.
    QThread::msleep(50);
    const int32_t shown = f.ReadThread->ShownCount();
    QThread::msleep(100);
    EXPECT_EQ(f.ReadThread->ShownCount(), shown);
    w.Open(other.Path().chopped(1));
    EXPECT_EQ(f.ThreadPaused, 0);
    ExpectOtherFolderOpenAndFirstCacheDeleted();
}

TEST_F(ReplacingBuilders, ReportsOfAStoppedBuilderNeverReachItsSuccessor) {
    // Posted reports: the old builder's total and ready wait in the queue when it is replaced.
    val_wproc1 = 5;
    val_wproc2 = 4;
    CatalogueWindow::jpegLoadMs = 0;
    w.form->resize(140, 200);
    QApplication::processEvents();
    w.Open(other.Path().chopped(1));
    Tmainf_f1& f = *w.form;
    ASSERT_EQ(f.FolderLoaded, 1);
    // The builder lowers itself for its idle loop after its last report went out; nothing handled it.
    for (int i = 0; i < 20000 && f.ReadThread->Priority() != TThreadPriority::tpLowest; ++i) QThread::msleep(1);
    ASSERT_EQ(f.ReadThread->Priority(), TThreadPriority::tpLowest);
    // The new builder is held at its first pictures and paused inside the opening's wait.
    CatalogueWindow::jpegHeld = true;
    CatalogueWindow::WhenReady([&] { return f.ReadThread && f.ReadThread->FolderPath() == pics.Path().chopped(1); },
                               [&] {
                                   f.PauseThread();
                                   CatalogueWindow::jpegHeld = false;
                               });
    w.Open(pics.Path().chopped(1));
    ASSERT_EQ(f.ThreadPaused, 1);
    ASSERT_EQ(f.ReadThread->ScanComplete, 0);
    QApplication::processEvents();
    ProcessMessages();
    // No ready, no total, no monitor from the old builder.
    EXPECT_FALSE(FolderMonitor->Active());
    EXPECT_FALSE(f.StatusPanelText(0).contains("ファイル総数"));
    f.ContinueThread();
    EXPECT_TRUE(WaitUntil([&] { return FolderMonitor->Active(); }));
    EXPECT_EQ(f.StatusPanelText(0), "フォルダ＝" + pics.Path() + " ファイル総数＝40");
}

// Waits that poll the builder's reports still serve what it sends: a builder blocked in a send
// would otherwise never finish its scan or its command.
TEST(PollingWaits, ServeTheBuildersSendsWhileTheyPoll) {
    struct Case {
        int32_t wproc1, wproc2;
        uint8_t wread;
        const char* wait;
    };
    const Case cases[] = {
        {2, 3, 0, "whole scan, sent announcements"},
        {2, 5, 0, "whole scan, synchronised announcements"},
        {1, 2, 0, "command, sent reports"},
        {4, 2, 1, "cell drawing, sent reports"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait);
        CatalogueWindow w;
        TestFolder pics;
        CatalogueWindow::WritePictures(pics, 30);
        CatalogueWindow::jpegLoadMs = 5;
        val_wproc1 = c.wproc1;
        val_wproc2 = c.wproc2;
        flag_wread = c.wread;
        Tmainf_f1& f = w.Show();
        w.Open(pics.Path().chopped(1));
        ASSERT_TRUE(WaitUntil([&] { return FolderMonitor->Active(); }, std::chrono::seconds(20)));
        EXPECT_EQ(f.ReadThread->ScanComplete, 1);
        EXPECT_FALSE(f.dg1->isHidden());
        f.SendThreadCommand(TThreadCommand::tcRereadFile, pics.FilePath("p001.jpg"));
        // Modes that do not wait for the command return at once.
        EXPECT_TRUE(WaitUntil([&] { return f.ReadThread->Command == TThreadCommand::tcDone; }, std::chrono::seconds(20)));
    }
}

// In the polled mode the command wait that handles messages also polls: the window stays usable.
TEST(PollingWaits, TheCommandWaitOfModeOneHandlesEventsInThePolledMode) {
    CatalogueWindow w;
    TestFolder pics;
    CatalogueWindow::WritePictures(pics, 3);
    val_wproc1 = 2;
    val_wproc2 = 1;
    Tmainf_f1& f = w.Show();
    w.Open(pics.Path().chopped(1));
    ASSERT_TRUE(WaitUntil([&] { return FolderMonitor->Active(); }, std::chrono::seconds(20)));
    CatalogueWindow::jpegLoadMs = 300;
    bool handledDuringTheCommand = false;
    CatalogueWindow::WhenReady([] { return true; },
                               [&] { handledDuringTheCommand = f.ReadThread->Command != TThreadCommand::tcDone; });
    f.SendThreadCommand(TThreadCommand::tcRereadFile, pics.FilePath("p001.jpg"));
    EXPECT_EQ(f.ReadThread->Command, TThreadCommand::tcDone);
    EXPECT_TRUE(handledDuringTheCommand);
    QApplication::processEvents();
}

// Without read-ahead the opening returns while the scan runs: the grid is shown and fills as the
// entries come, and the menus follow the scan's start and end.
TEST_F(OpeningFolders, WithoutReadAheadTheGridShowsTheScanAsItRuns) {
    CatalogueWindow::WritePictures(pics, 12);
    Tmainf_f1& f = w.Show();
    CatalogueWindow::jpegHeld = true;
    bool waitedInTheOpening = false;
    CatalogueWindow::WhenReady([] { return true; }, [&] {
        waitedInTheOpening = true;
        CatalogueWindow::jpegHeld = false;
    });
    w.Open(pics.Path().chopped(1));
    EXPECT_FALSE(waitedInTheOpening);
    ASSERT_EQ(f.FolderLoaded, 1);
    EXPECT_EQ(f.ReadThread->ScanComplete, 0);
    EXPECT_FALSE(f.dg1->isHidden());
    for (const char* item : {"mm1_disp_stop", "spb_disp_stop"}) EXPECT_TRUE(f.MenuItem(item)->isEnabled()) << item;
    for (const char* item : {"mm1_file_open", "spb_file_open", "mm1_disp_rew", "spb_disp_rew"})
        EXPECT_FALSE(f.MenuItem(item)->isEnabled()) << item;
    ASSERT_TRUE(WaitUntil([&] { return FolderMonitor->Active(); }));
    EXPECT_TRUE(waitedInTheOpening);
    for (const char* item : {"mm1_disp_stop", "spb_disp_stop"}) EXPECT_FALSE(f.MenuItem(item)->isEnabled()) << item;
    for (const char* item : {"mm1_file_open", "spb_file_open", "mm1_disp_rew", "spb_disp_rew"})
        EXPECT_TRUE(f.MenuItem(item)->isEnabled()) << item;
    EXPECT_EQ(f.StatusPanelText(0), "フォルダ＝" + pics.Path() + " ファイル総数＝12");
}

TEST_F(OpeningFolders, TheBuildersFailureReachesABoxAndTheStatusBar) {
    CatalogueWindow::WritePictures(pics, 2);
    RecordingMessages messages;
    Tmainf_f1& f = w.Show();
    CompanionLibClose();  // no work-file names can be had
    w.Open(pics.Path().chopped(1));
    const bool reported = WaitUntil([&] { return !messages.boxes.empty(); });
    CompanionLibOpen(w.exeDir.FilePath("QUIMBO1D.DLL"));
    ASSERT_TRUE(reported);
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].kind, MsgKind::Error);
    EXPECT_EQ(messages.boxes[0].text, "DLL not found");
    EXPECT_EQ(f.StatusPanelText(0), "DLL not found");
    // Stopping the failed builder tells nothing twice.
    f.StopThread();
    EXPECT_EQ(messages.boxes.size(), 1u);
}

// Commands run in the background on an opened folder of three pictures, the first one's load held.
class BackgroundCommands : public OpeningFolders {
protected:
    void SetUp() override {
        CatalogueWindow::WritePictures(pics, 3);
        val_wproc2 = 3;
        w.Show();
        w.Open(pics.Path().chopped(1));
        ASSERT_TRUE(WaitUntil([&] { return FolderMonitor->Active(); }));
        before = CatalogueWindow::jpegLoads;
        CatalogueWindow::jpegHeld = true;
    }
    Tmainf_f1& f() { return *w.form; }
    // Every command was served with this many loads since the set-up.
    bool AllServed(int loads) {
        return WaitUntil([&] { return f().ReadThread->Command == TThreadCommand::tcDone && CatalogueWindow::jpegLoads == before + loads; },
                         std::chrono::seconds(10));
    }
    int before = 0;
};

// A command that comes while the builder still serves the last one waits for it: the builder reads
// the path while it serves, and its end would overwrite the new command.
TEST_F(BackgroundCommands, ACommandWaitsUntilTheBuilderHasServedTheLastOne) {
    f().SendThreadCommand(TThreadCommand::tcRereadFile, pics.FilePath("p001.jpg"));
    ASSERT_TRUE(WaitUntil([] { return CatalogueWindow::jpegWaiting > 0; }));
    CatalogueWindow::WhenReady([] { return true; }, [] { CatalogueWindow::jpegHeld = false; });
    f().SendThreadCommand(TThreadCommand::tcRereadFile, pics.FilePath("p002.jpg"));
    EXPECT_TRUE(AllServed(2));
}

// A list command's names are handed over only once the builder has served the last list: it reads them meanwhile.
TEST_F(BackgroundCommands, AListCommandLeavesTheNamesTheBuilderServesAlone) {
    f().SendThreadCommand(TThreadCommand::tcRereadList, QString(), {"p000.jpg", "p001.jpg"});
    ASSERT_TRUE(WaitUntil([] { return CatalogueWindow::jpegWaiting > 0; }));
    QStringList served;
    CatalogueWindow::WhenReady([] { return true; }, [&] {
        for (int i = 0; i < f().ReadThread->CommandFiles.Count(); ++i) served.append(f().ReadThread->CommandFiles.Strings(i));
        CatalogueWindow::jpegHeld = false;
    });
    f().SendThreadCommand(TThreadCommand::tcRereadList, QString(), {"p002.jpg"});
    EXPECT_EQ(served, QStringList({"p000.jpg", "p001.jpg"}));
    EXPECT_TRUE(AllServed(3));
}

// While the builder is held, the opening's wait for the whole scan sleeps between the events it serves.
TEST_F(OpeningFolders, WaitsForTheBuilderSleepInsteadOfSpinning) {
    CatalogueWindow::WritePictures(pics, 3);
    flag_wread = 1;  // the opening waits for the whole scan
    w.Show();
    auto cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    CatalogueWindow::jpegHeld = true;
    const auto cpuBefore = cpu();
    std::chrono::nanoseconds spent{};
    QTimer::singleShot(1000, [&] {
        spent = cpu() - cpuBefore;
        CatalogueWindow::jpegHeld = false;
    });
    w.Open(pics.Path().chopped(1));
    ASSERT_FALSE(CatalogueWindow::jpegHeld);
    // A spinning wait takes the whole second; a sleeping one a small part of it.
    EXPECT_LT(spent, std::chrono::milliseconds(500));
}

// Over a picture that fills the cell, the name and the number keep an outline of the cell's white.
TEST_F(OpeningFolders, TextsStayReadableOverDarkPictures) {
    QImage dark(300, 300, QImage::Format_RGB32);
    dark.fill(Qt::black);
    pics.Write("dark.jpg", EncodeJpeg(dark, JpegKind::Baseline));
    Tmainf_f1& f = w.Show();
    w.Open(pics.Path().chopped(1));
    ASSERT_TRUE(WaitUntil([&] { return FolderMonitor->Active(); }));
    f.dg1->Render();
    const QImage cell = w.ShownCell(0, 0);
    auto lightPixels = [&](QRect area) {
        int light = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(cell.pixel(x, y)) > 200) ++light;
        return light;
    };
    EXPECT_GT(lightPixels(QRect(0, 112, 128, 16)), 20) << "name";
    EXPECT_GT(lightPixels(QRect(0, 0, 40, 16)), 10) << "number";
    EXPECT_EQ(lightPixels(QRect(60, 40, 60, 40)), 0) << "the picture itself";
    EXPECT_EQ(ImageDifference(cell, w.ExpectedCell(0, false)), "");
}

TEST_F(OpeningFolders, TheDesktopAndARefreshBeforeAnyFolderOpenNothing) {
    Tmainf_f1& f = w.Show();
    f.FolderViewFolderChange(nullptr, "", false);
    EXPECT_EQ(f.FolderLoaded, 0);
    EXPECT_FALSE(f.ReadThread);
    EXPECT_EQ(SendMessage(f.Handle(), WM_REFRESHFOLDER, 0, 0), 0);
    EXPECT_EQ(f.FolderLoaded, 0);
    EXPECT_TRUE(f.FolderPath.isEmpty());
}

}  // namespace
