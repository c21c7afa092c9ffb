#pragma once
// Builds the thumbnails of a list of files on worker threads, ahead of the walk that takes them
// in order; the walk keeps the order of appends, records and reports.
#include "thumbs/ThumbBuilder.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class ThumbPipeline {
public:
    // The worker count a builder uses on this machine.
    static int DefaultWorkers();

    // With 0 workers every file is built by Take on the caller's thread.
    ThumbPipeline(std::vector<QString> paths, ThumbJob job, int workers);
    ~ThumbPipeline();
    ThumbPipeline(const ThumbPipeline&) = delete;
    ThumbPipeline& operator=(const ThumbPipeline&) = delete;

    // The thumbnail of the next file in list order; blocks until it is built.
    BuiltThumb TakeNext();
    // Stops the workers after the files they are building; Take must not be called afterwards.
    void Cancel();

private:
    void Work();

    const std::vector<QString> paths_;
    const ThumbJob job_;
    const size_t ahead_;  // files built beyond the one taken, which bounds the memory in use

    std::mutex mutex_;
    std::condition_variable changed_;
    size_t nextToBuild_ = 0;
    size_t nextToTake_ = 0;
    bool cancelled_ = false;
    std::vector<std::optional<BuiltThumb>> done_;
    std::vector<std::thread> workers_;
};
