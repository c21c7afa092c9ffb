#pragma once
// Builds the thumbnails of a list of files on worker threads, ahead of the walk that takes them
// in order; the walk keeps the order of appends, records and reports.
//
// Every hardware thread gets a worker. What is decoded at once is bounded by a memory budget, each
// picture's share known from its header; a picture that needs more than the budget is decoded alone,
// and one that needs more than the picture limit is refused. The owner's stop reaches the decodes
// between row batches and wakes the walk; its pause holds every worker, decodes included.
#include "platform/pictures/LoadScope.h"
#include "thumbs/DecodeMemory.h"
#include "thumbs/ThumbBuilder.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class ThumbPipeline : private LoadGate {
public:
    // What the pipeline asks its owner, from any of its threads; either may be empty (never).
    struct Owner {
        std::function<bool()> Stopped;
        std::function<bool()> Paused;
        // Takes a call for each lifted pause and stop request, and nullptr when it is to be dropped;
        // without it the pipeline looks at the owner every few milliseconds while it waits.
        std::function<void(std::function<void()>)> Watch;
    };

    // The decode memory of the builds: what they take at once, and what one picture may take alone.
    using Memory = DecodeMemory::Limits;

    // The worker count a builder uses on this machine: its hardware threads.
    static int DefaultWorkers();
    // The decode memory a builder uses on this machine.
    static Memory DefaultMemory();

    // With 0 workers every file is built by TakeNext on the caller's thread.
    ThumbPipeline(std::vector<QString> paths, ThumbJob job, int workers, Owner owner = {},
                  Memory memory = DefaultMemory());
    // sizes are the files' sizes in bytes, in list order: of the files within the look-ahead the
    // workers start the largest first, as those take the longest, unless the walk waits for one.
    ThumbPipeline(std::vector<QString> paths, std::vector<int64_t> sizes, ThumbJob job, int workers,
                  Owner owner = {}, Memory memory = DefaultMemory());
    ~ThumbPipeline() override;
    ThumbPipeline(const ThumbPipeline&) = delete;
    ThumbPipeline& operator=(const ThumbPipeline&) = delete;

    // The thumbnail of the next file in list order; blocks until it is built. None once the owner
    // stops, at once, without waiting for the file.
    std::optional<BuiltThumb> TakeNext();
    // Ends the workers at their next row batch; TakeNext must not be called afterwards.
    void Cancel();

private:
    void Work();
    // Marks the file to build next as started; called with mutex_ held.
    size_t StartNext();
    // How many more files the workers may start now; called with mutex_ held.
    size_t Room() const;
    std::optional<BuiltThumb> Build(size_t index);
    bool Stopping() const;
    void WakeAll();
    // Waits on wake until ready() or a stop, looking at the owner meanwhile; false on a stop.
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                   const std::function<bool()>& ready);

    bool Pass() override;

    const std::vector<QString> paths_;
    std::vector<int64_t> sizes_;
    const ThumbJob job_;
    const Owner owner_;
    const size_t ahead_;  // files built beyond the one taken

    static constexpr size_t NoFile = SIZE_MAX;

    // Each wait has its own wake-up, given only when its condition may hold now.
    std::mutex mutex_;
    std::condition_variable slotFree_;    // workers waiting for a file within the look-ahead
    std::condition_variable builtWaited_;  // the walk waiting for its next file
    std::condition_variable pauseEnds_;   // decodes held by a pause (only the owner poll ends it)
    size_t walkWaitsFor_ = NoFile;
    std::vector<bool> started_;
    size_t firstUnstarted_ = 0;
    size_t nextToTake_ = 0;
    std::atomic<bool> cancelled_{false};
    std::vector<std::optional<BuiltThumb>> done_;
    DecodeMemory memory_;
    std::vector<std::thread> workers_;
};
