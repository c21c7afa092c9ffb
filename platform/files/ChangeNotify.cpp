/*
 * Condenses inotify events into one flag per handle, which stays set until Rearm. Open sets up the
 * watches, but events wait in the kernel until Signalled drains them on the caller's thread.
 * Draining also updates the map of watched folders, which is needed because an event carries just
 * a watch descriptor and a bare name.
 */
#include "platform/files/ChangeNotify.h"

#include <QFile>
#include <filesystem>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr uint32_t NameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t NewFolderEvents = IN_CREATE | IN_MOVED_TO;
constexpr size_t EventBufferSize = 64 * 1024;  // many events a read; the queue is drained in a loop

uint32_t WatchMask(ChangeFilters filters, bool subtree) {
    // IN_ONLYDIR makes the watch fail on anything but a folder, so Open returns nullptr for a
    // plain file.
    uint32_t mask = IN_ONLYDIR;
    if (filters & (ChangeFilter::FileName | ChangeFilter::DirName)) mask |= NameEvents;
    if (filters & (ChangeFilter::Attributes | ChangeFilter::Security)) mask |= IN_ATTRIB;
    if (filters & ChangeFilter::Size) mask |= IN_MODIFY;
    if (filters & ChangeFilter::LastWrite) mask |= IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;
    // New folders must be noticed even when names were not asked for. With Size alone, a created
    // folder gains a watch but does not signal, as its kind is not in filters_.
    if (subtree) mask |= NewFolderEvents;
    return mask;
}

// The kinds of change one event stands for.
ChangeFilters EventKinds(uint32_t mask) {
    ChangeFilters kinds;
    if (mask & NameEvents) kinds |= (mask & IN_ISDIR) ? ChangeFilter::DirName : ChangeFilter::FileName;
    // inotify does not say which attribute changed, so a chmod also counts as LastWrite.
    if (mask & IN_ATTRIB) kinds |= ChangeFilter::Attributes | ChangeFilter::Security | ChangeFilter::LastWrite;
    if (mask & IN_MODIFY) kinds |= ChangeFilter::Size | ChangeFilter::LastWrite;
    if (mask & IN_CLOSE_WRITE) kinds |= ChangeFilter::LastWrite;
    return kinds;
}

}  // namespace

std::unique_ptr<ChangeNotification> ChangeNotification::Open(const QString& folder, bool subtree,
                                                             ChangeFilters filters) {
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return nullptr;
    // From here the handle owns fd, and the early return below closes it.
    std::unique_ptr<ChangeNotification> handle(new ChangeNotification(fd, subtree, filters));
    const QByteArray path = QFile::encodeName(folder);
    if (!handle->AddWatch(path)) return nullptr;
    if (subtree) handle->AddTree(path);
    return handle;
}

ChangeNotification::ChangeNotification(int fd, bool subtree, ChangeFilters filters)
    : fd_(fd), subtree_(subtree), filters_(filters) {}

ChangeNotification::~ChangeNotification() { close(fd_); }

bool ChangeNotification::AddWatch(const QByteArray& folder) {
    // A folder already watched yields the same descriptor, so its entry is overwritten, not
    // doubled.
    const int wd = inotify_add_watch(fd_, folder.constData(), WatchMask(filters_, subtree_));
    if (wd < 0) return false;
    folders_[wd] = folder;
    return true;
}

// Folders below folder, without following links; one that cannot be read or watched is left out.
void ChangeNotification::AddTree(const QByteArray& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::recursive_directory_iterator it(folder.toStdString(), fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        std::error_code entryError;
        if (it->is_directory(entryError) && !it->is_symlink(entryError))
            AddWatch(QByteArray::fromStdString(it->path().native()));
    }
}

// A folder that left the tree: its watches would report changes made outside it.
void ChangeNotification::RemoveTree(const QByteArray& folder) {
    // The slash keeps "/a/bc" from being taken for a folder below "/a/b".
    const QByteArray below = folder + '/';
    for (auto it = folders_.begin(); it != folders_.end();) {
        if (it->second == folder || it->second.startsWith(below)) {
            inotify_rm_watch(fd_, it->first);
            it = folders_.erase(it);
        } else {
            ++it;
        }
    }
}

bool ChangeNotification::Signalled() {
    ReadEvents();
    return signalled_;
}

// Clears the flag alone; events still queued are read by the next Signalled and can set it again.
void ChangeNotification::Rearm() { signalled_ = false; }

void ChangeNotification::ReadEvents() {
    alignas(inotify_event) char buffer[EventBufferSize];
    for (;;) {
        const ssize_t length = read(fd_, buffer, sizeof buffer);
        // The descriptor is non-blocking, so an empty queue makes read return -1 and ends the
        // loop.
        if (length <= 0) return;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Records vary in length: len covers the name and its null padding, so a 16-byte
            // header with a len of 16 puts the next record 32 bytes on.
            const ssize_t size = static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (at + size > length) break;
            TakeEvent(event->wd, event->mask, event->len ? QByteArray(event->name) : QByteArray());
            at += size;
        }
    }
}

void ChangeNotification::TakeEvent(int wd, uint32_t mask, const QByteArray& name) {
    // Lost events may have been of any kind.
    if (mask & IN_Q_OVERFLOW) signalled_ = true;
    // Erased before the lookup below, so an ended watch stops at the return.
    if (mask & IN_IGNORED) folders_.erase(wd);
    if (EventKinds(mask) & filters_) signalled_ = true;
    const auto folder = folders_.find(wd);
    if (!subtree_ || !(mask & IN_ISDIR) || folder == folders_.end() || name.isEmpty()) return;
    const QByteArray path = folder->second + '/' + name;
    // A rename within the tree arrives as both moves: the old paths are dropped, then the folder
    // is added under its new one.
    if (mask & IN_MOVED_FROM) RemoveTree(path);
    // Watching before scanning means a subfolder made meanwhile is met by the scan or reported as
    // an event.
    if ((mask & NewFolderEvents) && AddWatch(path)) AddTree(path);
}
