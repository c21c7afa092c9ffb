/*
 * Tests the folder monitor on real temporary folders by changing files and counting OnChange
 * calls. Most tests call PollMonitors themselves instead of waiting for the timer, so a report can
 * be tied to one tick. The monitors share one timer and one interval, and that state outlives a
 * test; the first test therefore needs a process in which no monitor was activated yet.
 */
#include "shell/DirMontr.h"
#include "support/TestFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

using F = TDirMonitorFilterItem;

namespace {

// Without dmfDirName, so creating or deleting a folder goes unreported under this filter.
const TDirMonitorFilter MainWindowFilter = {F::dmfFileName, F::dmfSize, F::dmfLastWrite};

// A monitor on a folder of its own that counts its reports.
struct Watched {
    // Declared before monitor, so the monitor is destroyed first and never outlives its folder
    // object.
    TestFolder dir;
    TDirMonitor monitor;
    int changes = 0;

    explicit Watched(TDirMonitorFilter filter = MainWindowFilter) {
        // The file and the subfolder exist before the monitor is activated, so they do not count
        // as changes.
        dir.Write("old.txt", "old");
        QDir().mkdir(dir.FilePath("sub"));
        monitor.SetFilter(filter);
        monitor.SetDirectory(QDir::cleanPath(dir.Path()));
        // The handler keeps this object's address, so a Watched must not be copied or moved; the
        // test with many of them holds each by pointer.
        monitor.OnChange = [this](QObject* sender) {
            EXPECT_EQ(sender, &monitor);
            ++changes;
        };
    }
    // Runs one tick and gives the reports it made.
    int Tick() {
        const int before = changes;
        PollMonitors();
        return changes - before;
    }
};

void Append(const QString& path) {
    QFile f(path);
    // A failed assertion leaves only this helper; the calling test goes on. The text is flushed
    // when f is destroyed on return, before the caller's next tick.
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("more");
}

struct FilterCase {
    const char* name;
    TDirMonitorFilter filter;
    std::function<void(const TestFolder&)> change;
    // Reports due in the first tick after the change.
    int expected;
};

}  // namespace

// Runs first in its own process: the timer before any monitor was activated.
TEST(DirMonitorTimer, StartsAt2000AndTakesTheSharedIntervalAtActivation) {
    TestFolder dir;
    TDirMonitor first, second;
    first.SetDirectory(dir.Path());
    EXPECT_EQ(MonitorTimer().Interval(), 2000);
    EXPECT_TRUE(MonitorTimer().isActive());

    first.SetInterval(500);
    EXPECT_EQ(second.Interval(), 500);
    EXPECT_EQ(MonitorTimer().Interval(), 2000);  // reaches the timer at the first activation

    first.SetActive(true);
    // The repeated call must not list the monitor a second time; the single SetActive(false) below
    // relies on that.
    first.SetActive(true);
    EXPECT_EQ(MonitorTimer().Interval(), 500);
    // Once the timer has been set up, a new interval reaches it directly, even through a monitor
    // that is itself inactive.
    second.SetInterval(300);
    EXPECT_EQ(MonitorTimer().interval(), 300);

    first.SetActive(false);  // listed once, so this empties the list
    EXPECT_EQ(MonitorTimer().Interval(), 0);
    EXPECT_FALSE(MonitorTimer().isActive());
    first.SetActive(true);
    EXPECT_TRUE(MonitorTimer().isActive());
    // A negative interval stops the timer; a positive one starts it again without another
    // SetActive.
    first.SetInterval(-1);
    EXPECT_FALSE(MonitorTimer().isActive());
    first.SetInterval(1000);
    EXPECT_TRUE(MonitorTimer().isActive());
}

// The inner block destroys a monitor that is still active. It must leave the shared list by
// itself, or the timer would keep running for it.
TEST(DirMonitor, DefaultsAndSwitchingOffAtDestruction) {
    {
        TDirMonitor monitor;
        EXPECT_FALSE(monitor.Active());
        EXPECT_EQ(monitor.Filter(), TDirMonitorFilter({F::dmfFileName, F::dmfAttributes, F::dmfSize, F::dmfLastWrite}));
        EXPECT_EQ(monitor.Directory(), QString());
        EXPECT_FALSE(monitor.IncludeSubDir());
        monitor.SetActive(true);
        EXPECT_TRUE(MonitorTimer().isActive());
    }
    EXPECT_FALSE(MonitorTimer().isActive());
}

TEST(DirMonitor, EachFilterReportsItsKindOfChangeOncePerTick) {
    const auto write = [](const TestFolder& d) { Append(d.FilePath("old.txt")); };
    // The unnamed QFile dies at the end of the statement, which closes the new, empty file.
    const auto create = [](const TestFolder& d) { QFile(d.FilePath("new.txt")).open(QIODevice::WriteOnly); };
    const auto rename = [](const TestFolder& d) { QFile::rename(d.FilePath("old.txt"), d.FilePath("renamed.txt")); };
    const auto remove = [](const TestFolder& d) { QFile::remove(d.FilePath("old.txt")); };
    const auto mkdir = [](const TestFolder& d) { QDir().mkdir(d.FilePath("newdir")); };
    const auto rmdir = [](const TestFolder& d) { QDir().rmdir(d.FilePath("sub")); };
    const auto chmod = [](const TestFolder& d) { ::chmod(QFile::encodeName(d.FilePath("old.txt")), 0600); };
    // A null time sets the file's stamps to now, leaving its content and size alone.
    const auto touch = [](const TestFolder& d) { ::utime(QFile::encodeName(d.FilePath("old.txt")), nullptr); };
    const auto inSub = [](const TestFolder& d) { QFile(d.FilePath("sub/x.txt")).open(QIODevice::WriteOnly); };
    // The rows expecting 0 show that a filter keeps out neighbouring kinds: a write changes size
    // and last write, but must not count as an attribute change.
    const FilterCase cases[] = {
        {"create file, names", {F::dmfFileName}, create, 1},
        {"rename file, names", {F::dmfFileName}, rename, 1},
        {"delete file, names", {F::dmfFileName}, remove, 1},
        {"create file, folder names", {F::dmfDirName}, create, 0},
        {"create folder, folder names", {F::dmfDirName}, mkdir, 1},
        {"delete folder, folder names", {F::dmfDirName}, rmdir, 1},
        {"create folder, main window", MainWindowFilter, mkdir, 0},
        {"delete folder, main window", MainWindowFilter, rmdir, 0},
        {"write, size", {F::dmfSize}, write, 1},
        {"write, last write", {F::dmfLastWrite}, write, 1},
        {"write, attributes", {F::dmfAttributes}, write, 0},
        {"chmod, attributes", {F::dmfAttributes}, chmod, 1},
        {"chmod, security", {F::dmfChangeSecurity}, chmod, 1},
        {"chmod, size", {F::dmfSize}, chmod, 0},
        {"touch, last write", {F::dmfLastWrite}, touch, 1},
        {"rename file, attributes", {F::dmfAttributes}, rename, 0},
        {"in a subfolder, without subfolders", MainWindowFilter, inSub, 0},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        Watched w(c.filter);
        w.monitor.SetActive(true);
        // Arming the monitor is not a change in itself, and the third tick below shows that a
        // report is not repeated.
        EXPECT_EQ(w.Tick(), 0);
        c.change(w.dir);
        EXPECT_EQ(w.Tick(), c.expected);
        EXPECT_EQ(w.Tick(), 0);
    }
}

// Creating, renaming and appending all pass the filter, yet they merge into one report because the
// tick says only that something changed.
TEST(DirMonitor, SeveralChangesBeforeATickGiveOneReport) {
    Watched w;
    w.monitor.SetActive(true);
    w.dir.Write("a.txt", "a");
    QFile::rename(w.dir.FilePath("a.txt"), w.dir.FilePath("b.txt"));
    Append(w.dir.FilePath("old.txt"));
    EXPECT_EQ(w.Tick(), 1);
    EXPECT_EQ(w.Tick(), 0);
}

TEST(DirMonitor, SubfoldersAreWatchedOnlyWhenAskedForIncludingNewOnes) {
    Watched w;
    w.monitor.SetIncludeSubDir(true);
    w.monitor.SetActive(true);
    w.dir.Write("sub/a.txt", "a");
    EXPECT_EQ(w.Tick(), 1);
    QDir().mkpath(w.dir.FilePath("sub/later"));
    EXPECT_EQ(w.Tick(), 0);  // a folder is not a file name
    // This folder did not exist at activation, so a report here shows that new subfolders are
    // taken into the watch.
    w.dir.Write("sub/later/b.txt", "b");
    EXPECT_EQ(w.Tick(), 1);
    // Takes effect on the active monitor at once: a write in the same subfolder now stays silent.
    w.monitor.SetIncludeSubDir(false);
    w.dir.Write("sub/later/c.txt", "c");
    EXPECT_EQ(w.Tick(), 0);
}

TEST(DirMonitor, PropertiesApplyAtActivationOrReArmAtOnce) {
    Watched w;
    TestFolder other;
    w.monitor.SetDirectory(QDir::cleanPath(other.Path()));
    // Written after the folder was set but before activation, so it must not show up in the first
    // active tick either.
    other.Write("before.txt", "x");
    EXPECT_EQ(w.Tick(), 0);  // inactive: not armed
    w.monitor.SetActive(true);
    EXPECT_EQ(w.Tick(), 0);
    other.Write("after.txt", "x");
    EXPECT_EQ(w.Tick(), 1);

    // On an active monitor a new directory re-arms without another SetActive: the old folder falls
    // silent and the new one reports.
    w.monitor.SetDirectory(QDir::cleanPath(w.dir.Path()));
    other.Write("ignored.txt", "x");
    EXPECT_EQ(w.Tick(), 0);
    w.dir.Write("seen.txt", "x");
    EXPECT_EQ(w.Tick(), 1);

    w.monitor.SetFilter({F::dmfDirName});
    w.dir.Write("file.txt", "x");
    EXPECT_EQ(w.Tick(), 0);
}

TEST(DirMonitor, AnEmptyDirectoryWatchesTheCurrentFolderAtArming) {
    TestFolder cwd, elsewhere;
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd.Path()));
    TDirMonitor monitor;
    int changes = 0;
    monitor.OnChange = [&](QObject*) { ++changes; };
    monitor.SetActive(true);
    // The watch was bound to cwd when it was armed, so moving the process elsewhere must not move
    // it.
    QDir::setCurrent(elsewhere.Path());
    elsewhere.Write("x.txt", "x");
    PollMonitors();
    EXPECT_EQ(changes, 0);
    cwd.Write("x.txt", "x");
    PollMonitors();
    EXPECT_EQ(changes, 1);
    // The current folder belongs to the whole process, so later tests need it restored.
    QDir::setCurrent(old);
}

TEST(DirMonitor, AFolderThatCannotBeWatchedNeverReports) {
    TestFolder dir;
    // The list is built before the loop starts, so file.txt exists in both passes: first a missing
    // path is watched, then a path that is a file.
    for (const QString& path : {dir.FilePath("missing"), dir.Write("file.txt", "x")}) {
        TDirMonitor monitor;
        int changes = 0;
        monitor.OnChange = [&](QObject*) { ++changes; };
        monitor.SetDirectory(path);
        EXPECT_NO_THROW(monitor.SetActive(true));
        EXPECT_TRUE(monitor.Active());
        // Creating the folder after activation must not start a watch on it belatedly.
        QDir().mkpath(dir.FilePath("missing"));
        dir.Write("missing/x.txt", "x");
        Append(dir.FilePath("file.txt"));
        PollMonitors();
        EXPECT_EQ(changes, 0);
    }
}

TEST(DirMonitor, EveryOneOfManyMonitorsIsServed) {
    constexpr int Count = 70;  // more than one wait's worth of 64
    std::vector<std::unique_ptr<Watched>> all;
    for (int i = 0; i < Count; ++i) {
        all.push_back(std::make_unique<Watched>());
        all.back()->monitor.SetActive(true);
    }
    // The indexes sit on both sides of the limit: 0 and 63 are the ends of the first 64 monitors,
    // 64 and 69 those of the rest.
    for (int i : {0, 63, 64, Count - 1}) all[i]->dir.Write("x.txt", "x");
    PollMonitors();
    for (int i = 0; i < Count; ++i) EXPECT_EQ(all[i]->changes, (i == 0 || i == 63 || i == 64 || i == Count - 1) ? 1 : 0) << i;
}

// Each report writes another file. Polling until nothing is pending would never end, so that file
// has to wait for the next tick, which again gives exactly one report.
TEST(DirMonitor, AHandlerThatKeepsChangingTheFolderIsServedOnceATick) {
    Watched w;
    w.monitor.OnChange = [&](QObject*) {
        ++w.changes;
        w.dir.Write(QString("x%1.txt").arg(w.changes), "x");
    };
    w.monitor.SetActive(true);
    w.dir.Write("start.txt", "x");
    EXPECT_EQ(w.Tick(), 1);
    EXPECT_EQ(w.Tick(), 1);
}

// Both monitors have a change pending when the tick starts. The first is served first and switches
// the second off, whose pending report must then be dropped.
TEST(DirMonitor, AHandlerMaySwitchOtherMonitorsOff) {
    Watched first, second;
    first.monitor.OnChange = [&](QObject*) { second.monitor.SetActive(false); };
    second.monitor.OnChange = [&](QObject*) { ++second.changes; };
    first.monitor.SetActive(true);
    second.monitor.SetActive(true);
    first.dir.Write("x.txt", "x");
    second.dir.Write("x.txt", "x");
    PollMonitors();
    EXPECT_EQ(second.changes, 0);
    EXPECT_FALSE(second.monitor.Active());
}

TEST(DirMonitor, TheTimerPollsFromTheEventLoop) {
    Watched w;
    w.monitor.SetInterval(1);
    w.monitor.SetActive(true);
    w.dir.Write("x.txt", "x");
    // No PollMonitors here, so the report has to come from the timer; the loop gives up after five
    // seconds.
    QDeadlineTimer deadline(5000);
    while (w.changes == 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    EXPECT_EQ(w.changes, 1);
}

// The interval is shared and read when a timer is made, so it is put back for later tests.
TEST(DirMonitorTimer, AStoppedIntervalKeepsANewTimerStopped) {
    TDirMonitor::SetInterval(0);
    TFindTimer timer;
    EXPECT_FALSE(timer.isActive());
    TDirMonitor::SetInterval(DefaultMonitorInterval);
}

namespace {

int handlersAlive = 0;
// Kept outside the handler, whose own captures may already be gone after the delete.
int handlersAliveAfterDelete = 0;

// Part of a handler's state: counts the copies of the handler that exist.
struct HandlerProbe {
    HandlerProbe() { ++handlersAlive; }
    // Declaring the copy constructor suppresses an implicit move, so handing the handler on is
    // counted as well.
    HandlerProbe(const HandlerProbe&) { ++handlersAlive; }
    ~HandlerProbe() { --handlersAlive; }
};

}  // namespace

// Deleting the monitor destroys its OnChange member. If that member were the one running, no probe
// would be left at this point; a count above 0 shows that another copy carries the call.
TEST(DirMonitor, AHandlerMayDeleteItsOwnMonitor) {
    TestFolder dir;
    auto* monitor = new TDirMonitor;
    monitor->SetDirectory(QDir::cleanPath(dir.Path()));
    monitor->OnChange = [probe = HandlerProbe()](QObject* sender) {
        delete sender;
        handlersAliveAfterDelete = handlersAlive;
    };
    monitor->SetActive(true);
    dir.Write("x.txt", "x");
    PollMonitors();
    EXPECT_GT(handlersAliveAfterDelete, 0);  // the running handler was not destroyed under it
    EXPECT_FALSE(MonitorTimer().isActive());
}

TEST(DirMonitor, ASubfolderMovedOutOfTheTreeIsNoLongerWatched) {
    Watched w({F::dmfFileName, F::dmfDirName});
    TestFolder elsewhere;
    QDir().mkpath(w.dir.FilePath("sub/deep"));
    w.monitor.SetIncludeSubDir(true);
    w.monitor.SetActive(true);
    const QString moved = elsewhere.FilePath("sub");
    ASSERT_TRUE(QDir().rename(w.dir.FilePath("sub"), moved));
    EXPECT_EQ(w.Tick(), 1);
    // The folders live on in their new place, so a watch still attached to either would report
    // these writes.
    elsewhere.Write("sub/a.txt", "a");
    elsewhere.Write("sub/deep/b.txt", "b");
    EXPECT_EQ(w.Tick(), 0);

    // Moved back in, it is watched again.
    ASSERT_TRUE(QDir().rename(moved, w.dir.FilePath("sub")));
    EXPECT_EQ(w.Tick(), 1);
    // Written in the deeper folder to show that the whole subtree is watched again, not just its
    // top.
    w.dir.Write("sub/deep/c.txt", "c");
    EXPECT_EQ(w.Tick(), 1);
}
