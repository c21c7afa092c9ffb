#include "thumbs/ThumbPipeline.h"

#include <algorithm>

namespace {
constexpr int MaxWorkers = 6;        // each holds one full-size picture while it decodes
constexpr size_t AheadPerWorker = 2;
}  // namespace

int ThumbPipeline::DefaultWorkers() {
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 0, MaxWorkers);
}

ThumbPipeline::ThumbPipeline(std::vector<QString> paths, ThumbJob job, int workers)
    : paths_(std::move(paths)), job_(job), ahead_(std::max<size_t>(1, size_t(workers) * AheadPerWorker)),
      done_(paths_.size()) {
    const int count = std::min<int>(workers, int(paths_.size()));
    for (int i = 0; i < count; ++i) workers_.emplace_back([this] { Work(); });
}

ThumbPipeline::~ThumbPipeline() { Cancel(); }

void ThumbPipeline::Cancel() {
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : workers_)
        if (t.joinable()) t.join();
}

void ThumbPipeline::Work() {
    for (;;) {
        size_t index;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] {
                return cancelled_ || nextToBuild_ >= paths_.size() || nextToBuild_ < nextToTake_ + ahead_;
            });
            if (cancelled_ || nextToBuild_ >= paths_.size()) return;
            index = nextToBuild_++;
        }
        BuiltThumb built;
        try {
            built = BuildThumbnail(paths_[index], job_);
        } catch (...) {
            built = BuiltThumb{};  // out of memory or the like: this file gets no thumbnail
        }
        {
            std::lock_guard lock(mutex_);
            done_[index] = std::move(built);
        }
        changed_.notify_all();
    }
}

BuiltThumb ThumbPipeline::TakeNext() {
    std::unique_lock lock(mutex_);
    const size_t index = nextToTake_++;
    if (workers_.empty()) {
        lock.unlock();
        return BuildThumbnail(paths_[index], job_);
    }
    changed_.notify_all();
    changed_.wait(lock, [&] { return done_[index].has_value(); });
    BuiltThumb built = std::move(*done_[index]);
    done_[index].reset();
    return built;
}
