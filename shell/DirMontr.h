#pragma once
// TDirMonitor: watches one folder and reports its changes through OnChange. Monitors have no thread:
// one shared timer, TFindTimer, polls every active monitor on the user-interface thread.
#include "platform/files/ChangeNotify.h"

#include <QFlags>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

// The kinds of change a monitor reports; the values are the bits of the stored set.
enum class TDirMonitorFilterItem : unsigned {
    dmfFileName = 0x01,
    dmfDirName = 0x02,
    dmfAttributes = 0x04,
    dmfSize = 0x08,
    dmfLastWrite = 0x10,
    dmfChangeSecurity = 0x20,
};
Q_DECLARE_FLAGS(TDirMonitorFilter, TDirMonitorFilterItem)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDirMonitorFilter)

constexpr int DefaultMonitorInterval = 2000;  // milliseconds, until a monitor sets another

class TDirMonitor : public QObject {
public:
    explicit TDirMonitor(QObject* owner = nullptr);
    ~TDirMonitor() override;

    // While active the folder is watched and polled; a folder that cannot be watched never reports.
    bool Active() const { return FActive; }
    void SetActive(bool value);
    // Setting another value re-arms an active monitor at once, an inactive one at its activation.
    TDirMonitorFilter Filter() const { return FFilter; }
    void SetFilter(TDirMonitorFilter value);
    // The folder watched; empty means the current folder at the moment of arming.
    const QString& Directory() const { return FDirectory; }
    void SetDirectory(const QString& value);
    bool IncludeSubDir() const { return FIncludeSubDir; }
    void SetIncludeSubDir(bool value);
    // The polling period in milliseconds, shared by every monitor; 0 or less stops the polling.
    static int Interval();
    static void SetInterval(int value);

    std::function<void(QObject* Sender)> OnChange;

private:
    friend void PollMonitors();
    void ArmNotification();

    bool FActive = false;
    std::unique_ptr<ChangeNotification> ChangeHandle;
    TDirMonitorFilter FFilter = {TDirMonitorFilterItem::dmfFileName, TDirMonitorFilterItem::dmfAttributes,
                                 TDirMonitorFilterItem::dmfSize, TDirMonitorFilterItem::dmfLastWrite};
    QString FDirectory;
    bool FIncludeSubDir = false;
};

// The shared polling timer; an interval of 0 or less stops it, any other value (re)starts it.
class TFindTimer : public QTimer {
public:
    explicit TFindTimer(QObject* owner = nullptr);
    int Interval() const { return FInterval; }
    void SetInterval(int value);

private:
    int FInterval;
};

// The timer's event: fires OnChange of every active monitor whose folder changed, each at most once,
// so that a handler that keeps changing its folder cannot hold the user-interface thread.
void PollMonitors();
// The one timer, made at first use as a child of the application object.
TFindTimer& MonitorTimer();
