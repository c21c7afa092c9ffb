/*
 * Appended publishes a new end under the mutex and wakes Run, which writes back everything since
 * its previous end, so steps that pile up merge into one call.
 */
#include "platform/files/FileWriteback.h"

FileWriteback::FileWriteback(const FileStream& file, int64_t start, int64_t step)
    : file_(file), step_(step), told_(start), end_(start) {}

FileWriteback::~FileWriteback() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void FileWriteback::Appended(int64_t end) {
    if (end - told_ < step_) return;
    // Run gets the old told_, so its first range begins at start.
    if (!thread_.joinable()) thread_ = std::thread(&FileWriteback::Run, this, told_);
    told_ = end;
    {
        std::lock_guard lock(mutex_);
        end_ = end;
    }
    wake_.notify_one();
}

void FileWriteback::Run(int64_t from) {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || end_ > from; });
        if (stopping_) return;
        const int64_t end = end_;
        // Unlocked during the system call, so Appended can publish meanwhile.
        lock.unlock();
        file_.StartWriteback(from, end - from);
        from = end;
        lock.lock();
    }
}
