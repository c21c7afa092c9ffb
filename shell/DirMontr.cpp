/*
 * Polls the watched folders from one timer and calls the handlers of those that changed.
 * Activation opens a notification handle and enters the monitor in ActiveMonitors; deactivation
 * undoes both. The first monitor in the list sets the timer going and the last one out stops it.
 * The list and the interval are shared without a lock, so all of this belongs on one thread.
 */
#include "shell/DirMontr.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <algorithm>
#include <vector>

namespace {

int MonitorInterval = DefaultMonitorInterval;
std::vector<TDirMonitor*> ActiveMonitors;  // in the order they became active

struct FilterFlag {
    TDirMonitorFilterItem member;
    ChangeFilter flag;
};
constexpr FilterFlag FilterFlags[] = {
    {TDirMonitorFilterItem::dmfFileName, ChangeFilter::FileName},
    {TDirMonitorFilterItem::dmfDirName, ChangeFilter::DirName},
    {TDirMonitorFilterItem::dmfAttributes, ChangeFilter::Attributes},
    {TDirMonitorFilterItem::dmfSize, ChangeFilter::Size},
    {TDirMonitorFilterItem::dmfLastWrite, ChangeFilter::LastWrite},
    {TDirMonitorFilterItem::dmfChangeSecurity, ChangeFilter::Security},
};

ChangeFilters NotificationFlags(TDirMonitorFilter filter) {
    ChangeFilters flags;
    for (const FilterFlag& f : FilterFlags)
        if (filter & f.member) flags |= f.flag;
    return flags;
}

}  // namespace

TFindTimer::TFindTimer(QObject* owner) : QTimer(owner), FInterval(MonitorInterval) {
    connect(this, &QTimer::timeout, this, [] { PollMonitors(); });
    SetInterval(FInterval);
}

void TFindTimer::SetInterval(int value) {
    FInterval = value;
    if (value <= 0) stop();
    else start(value);
}

TFindTimer& MonitorTimer() {
    // QPointer turns null when the application object deletes the timer, so a later application
    // object gets a new one instead of a dangling pointer.
    static QPointer<TFindTimer> timer;
    if (!timer) timer = new TFindTimer(QCoreApplication::instance());
    return *timer;
}

TDirMonitor::TDirMonitor(QObject* owner) : QObject(owner) { MonitorTimer(); }

// Takes an active monitor out of ActiveMonitors, so that no poll meets a deleted one.
TDirMonitor::~TDirMonitor() { SetActive(false); }

void TDirMonitor::ArmNotification() {
    // The old handle is released before the new one is opened. If Open yields none, the monitor
    // stays active but PollMonitors passes it over.
    ChangeHandle.reset();
    const QString folder = FDirectory.isEmpty() ? QDir::currentPath() : FDirectory;
    ChangeHandle = ChangeNotification::Open(folder, FIncludeSubDir, NotificationFlags(FFilter));
}

void TDirMonitor::SetActive(bool value) {
    // This guard keeps a monitor from being listed twice, and it ensures that the erase below
    // finds an entry.
    if (value == FActive) return;
    FActive = value;
    if (value) {
        ArmNotification();
        ActiveMonitors.push_back(this);
        if (ActiveMonitors.size() == 1) MonitorTimer().SetInterval(MonitorInterval);
    } else {
        ChangeHandle.reset();
        ActiveMonitors.erase(std::find(ActiveMonitors.begin(), ActiveMonitors.end(), this));
        if (ActiveMonitors.empty()) MonitorTimer().SetInterval(0);
    }
}

void TDirMonitor::SetFilter(TDirMonitorFilter value) {
    if (value == FFilter) return;
    FFilter = value;
    if (FActive) ArmNotification();
}

void TDirMonitor::SetDirectory(const QString& value) {
    if (value == FDirectory) return;
    FDirectory = value;
    if (FActive) ArmNotification();
}

void TDirMonitor::SetIncludeSubDir(bool value) {
    if (value == FIncludeSubDir) return;
    FIncludeSubDir = value;
    if (FActive) ArmNotification();
}

int TDirMonitor::Interval() { return MonitorInterval; }

void TDirMonitor::SetInterval(int value) {
    MonitorInterval = value;
    // With no active monitor the value is only kept; the next activation hands it to the timer.
    if (!ActiveMonitors.empty()) MonitorTimer().SetInterval(value);
}

// Handlers may switch monitors on and off, so the list is searched afresh after every event.
void PollMonitors() {
    // These pointers serve for comparison only: a handler may have deleted a monitor listed here,
    // so none is dereferenced.
    std::vector<const TDirMonitor*> served;
    const auto due = [&](TDirMonitor* m) {
        return std::find(served.begin(), served.end(), m) == served.end() && m->ChangeHandle &&
               m->ChangeHandle->Signalled();
    };
    for (auto next = std::find_if(ActiveMonitors.begin(), ActiveMonitors.end(), due); next != ActiveMonitors.end();
         next = std::find_if(ActiveMonitors.begin(), ActiveMonitors.end(), due)) {
        TDirMonitor* monitor = *next;
        served.push_back(monitor);
        // Rearmed before the handler runs, because the handler may delete the monitor or replace
        // its handle; neither is touched afterwards.
        monitor->ChangeHandle->Rearm();
        // A copy, since the handler may delete the monitor and with it the event.
        if (const auto handler = monitor->OnChange) handler(monitor);
    }
}
