#include "thumbs/ThumbPipeline.h"

#include "platform/text/Errors.h"

#include <algorithm>
#include <chrono>
#include <malloc.h>
#include <mutex>

namespace {
constexpr size_t AheadPerWorker = 8;  // a slow picture does not hold the others up
// A worker that found the look-ahead full waits until this many files fit in again, so that a walk
// slower than its workers wakes one of them every few files rather than for each (the look-ahead
// holds at least this many).
constexpr size_t RefillFiles = AheadPerWorker;
constexpr auto OwnerPoll = std::chrono::milliseconds(10);  // how soon the owner's stop or pause is seen

constexpr int64_t LargeBlockBytes = 256 * 1024;  // larger blocks are mapped from the system

bool Asks(const std::function<bool()>& question) { return question && question(); }

// A decode's large buffers come from the system and go back to it when freed: the allocator would
// otherwise raise its threshold after the first and keep later ones in each worker's arena.
void KeepLargeBlocksMapped() {
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, int(LargeBlockBytes)); });
}
}  // namespace

int ThumbPipeline::DefaultWorkers() { return std::max(1, int(std::thread::hardware_concurrency())); }

ThumbPipeline::Memory ThumbPipeline::DefaultMemory() { return DecodeMemory::Default(); }

ThumbPipeline::ThumbPipeline(std::vector<QString> paths, ThumbJob job, int workers, Owner owner, Memory memory)
    : ThumbPipeline(std::move(paths), {}, job, workers, std::move(owner), memory) {}

ThumbPipeline::ThumbPipeline(std::vector<QString> paths, std::vector<int64_t> sizes, ThumbJob job, int workers,
                             Owner owner, Memory memory)
    : paths_(std::move(paths)), sizes_(std::move(sizes)), job_(job), owner_(std::move(owner)),
      ahead_(std::max<size_t>(1, size_t(std::max(workers, 0)) * AheadPerWorker)), started_(paths_.size()),
      done_(paths_.size()), memory_(memory, [this] { return Stopping(); }, bool(owner_.Watch)) {
    sizes_.resize(paths_.size());
    KeepLargeBlocksMapped();
    if (owner_.Watch) owner_.Watch([this] { WakeAll(); });
    const int count = std::min<int>(workers, int(paths_.size()));
    for (int i = 0; i < count; ++i) workers_.emplace_back([this] { Work(); });
}

ThumbPipeline::~ThumbPipeline() { Cancel(); }

void ThumbPipeline::Cancel() {
    if (owner_.Watch) owner_.Watch(nullptr);
    cancelled_ = true;
    WakeAll();
    for (std::thread& t : workers_)
        if (t.joinable()) t.join();
}

bool ThumbPipeline::Stopping() const { return cancelled_ || Asks(owner_.Stopped); }

void ThumbPipeline::WakeAll() {
    {
        std::lock_guard lock(mutex_);  // no waiter is between its look at the owner and its wait
    }
    for (std::condition_variable* wake : {&slotFree_, &builtWaited_, &pauseEnds_}) wake->notify_all();
    memory_.Wake();
}

bool ThumbPipeline::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                              const std::function<bool()>& ready) {
    while (!Stopping()) {
        if (ready()) return true;
        if (owner_.Watch)
            wake.wait(lock);
        else
            wake.wait_for(lock, OwnerPoll);
    }
    return false;
}

std::optional<BuiltThumb> ThumbPipeline::Build(size_t index) {
    try {
        const LoadScope scope(this, memory_.Whole());
        return BuildThumbnail(paths_[index], job_, &memory_);
    } catch (const EAbort&) {
        if (Stopping()) return std::nullopt;
    } catch (...) {
    }
    return BuiltThumb{};  // out of memory or the like: this file gets no thumbnail
}

size_t ThumbPipeline::Room() const {
    return firstUnstarted_ < nextToTake_ + ahead_ ? nextToTake_ + ahead_ - firstUnstarted_ : 0;
}

size_t ThumbPipeline::StartNext() {
    size_t index = firstUnstarted_;
    // The file the walk waits for goes first; otherwise the largest file in reach, the longest to build.
    if (index >= nextToTake_) {
        const size_t end = std::min(paths_.size(), nextToTake_ + ahead_);
        for (size_t i = firstUnstarted_ + 1; i < end; ++i)
            if (!started_[i] && sizes_[i] > sizes_[index]) index = i;
    }
    started_[index] = true;
    while (firstUnstarted_ < paths_.size() && started_[firstUnstarted_]) ++firstUnstarted_;
    return index;
}

void ThumbPipeline::Work() {
    for (;;) {
        size_t index;
        {
            std::unique_lock lock(mutex_);
            const size_t room = Room() > 0 ? 1 : RefillFiles;
            const bool go = WaitUntil(lock, slotFree_, [&] {
                return firstUnstarted_ >= paths_.size() || (Room() >= room && !Asks(owner_.Paused));
            });
            if (!go || firstUnstarted_ >= paths_.size()) return;
            index = StartNext();
        }
        std::optional<BuiltThumb> built = Build(index);
        if (!built) return;
        bool waited;
        {
            std::lock_guard lock(mutex_);
            done_[index] = std::move(built);
            waited = index == walkWaitsFor_;
        }
        if (waited) builtWaited_.notify_one();
    }
}

std::optional<BuiltThumb> ThumbPipeline::TakeNext() {
    std::unique_lock lock(mutex_);
    const size_t index = nextToTake_++;
    if (workers_.empty()) {
        lock.unlock();
        return Stopping() ? std::nullopt : Build(index);
    }
    // The look-ahead moved on by one file: every few files one waiting worker may go on.
    if (!done_[index]) walkWaitsFor_ = index;
    const size_t room = Room();
    const bool refill = room >= RefillFiles && room % RefillFiles == 0;
    lock.unlock();
    if (refill) slotFree_.notify_one();
    lock.lock();
    const bool built = WaitUntil(lock, builtWaited_, [&] { return done_[index].has_value(); });
    walkWaitsFor_ = NoFile;
    if (!built) return std::nullopt;
    std::optional<BuiltThumb> thumb = std::move(done_[index]);
    done_[index].reset();
    return thumb;
}

bool ThumbPipeline::Pass() {
    if (!Asks(owner_.Paused)) return !Stopping();
    std::unique_lock lock(mutex_);
    return WaitUntil(lock, pauseEnds_, [&] { return !Asks(owner_.Paused); });
}
