#pragma once
// Starts the writeback of what is appended to a file on a thread of its own, a step at a time, so
// that the appending thread never waits for the disk's queue and a later flush finds little left.
// The thread starts with the first step and otherwise only waits.
#include "platform/files/Streams.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class FileWriteback {
public:
    // Writes back file's data from start on, in steps of step bytes; file must outlive this.
    FileWriteback(const FileStream& file, int64_t start, int64_t step);
    // Waits for the step in progress, if any.
    ~FileWriteback();
    FileWriteback(const FileWriteback&) = delete;
    FileWriteback& operator=(const FileWriteback&) = delete;

    // The file's data now ends at end. Called by one thread, the appending one.
    void Appended(int64_t end);

private:
    void Run(int64_t from);

    const FileStream& file_;
    const int64_t step_;
    int64_t told_;  // the end last passed to the thread; the appending thread's own
    std::mutex mutex_;
    std::condition_variable wake_;
    int64_t end_;
    bool stopping_ = false;
    std::thread thread_;
};
