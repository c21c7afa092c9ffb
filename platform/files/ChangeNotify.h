#pragma once
// Change notifications on a folder over inotify: one inotify instance a handle, never blocking.
// A handle is signalled once a change of the chosen kinds arrived, until it is re-armed.
#include <QByteArray>
#include <QFlags>
#include <QString>
#include <memory>
#include <unordered_map>

// The kinds of change, with the values the program stores.
enum class ChangeFilter : unsigned {
    FileName = 0x1,     // a file created, deleted or renamed
    DirName = 0x2,      // the same for a folder
    Attributes = 0x4,   // attributes changed
    Size = 0x8,         // contents written
    LastWrite = 0x10,   // contents written, closed after writing, or times changed
    Security = 0x100,   // owner or permissions changed
};
Q_DECLARE_FLAGS(ChangeFilters, ChangeFilter)
Q_DECLARE_OPERATORS_FOR_FLAGS(ChangeFilters)

class ChangeNotification {
public:
    // Watches folder, and every folder below it when subtree is set; nullptr when it cannot be watched.
    static std::unique_ptr<ChangeNotification> Open(const QString& folder, bool subtree, ChangeFilters filters);
    ~ChangeNotification();
    ChangeNotification(const ChangeNotification&) = delete;
    ChangeNotification& operator=(const ChangeNotification&) = delete;

    // Whether a change of the chosen kinds arrived since the last re-arm.
    bool Signalled();
    // Clears the signal; changes from now on signal again.
    void Rearm();

private:
    ChangeNotification(int fd, bool subtree, ChangeFilters filters);
    bool AddWatch(const QByteArray& folder);
    void AddTree(const QByteArray& folder);
    void RemoveTree(const QByteArray& folder);
    void ReadEvents();
    void TakeEvent(int wd, uint32_t mask, const QByteArray& name);

    int fd_;
    bool subtree_;
    ChangeFilters filters_;
    bool signalled_ = false;
    std::unordered_map<int, QByteArray> folders_;  // watch descriptor to folder, to watch new subfolders
};
