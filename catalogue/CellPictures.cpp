/*
 * Decodes a page's pictures ahead on worker threads: the constructor starts the first jobs, and
 * each Take starts more, up to its index plus ahead_, before it waits for its own result. The
 * workers share one gate and one decode memory, both members, so the destructor has to wait for
 * every worker before they go.
 */
#include "catalogue/CellPictures.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr std::chrono::milliseconds IdleEvery{20};

BuiltThumb Decode(const CellPictures::Job& job, LoadGate* gate, DecodeBudget* memory) {
    const LoadScope scope(gate, memory->Whole());
    return DrawCellPicture(job.Path, job.Size, memory);
}

}  // namespace

BuiltThumb DrawCellPicture(const QString& path, QSize size, DecodeBudget* budget) {
    ThumbJob job;
    job.Width = size.width();
    job.Height = size.height();
    job.val_nitviw = 0;  // a file that is no picture has none to print
    return DrawThumbnail(path, job, budget);
}

CellPictures::CellPictures(std::vector<Job> jobs, int ahead, DecodeMemory::Limits memory)
    : jobs_(std::move(jobs)), results_(jobs_.size()), ahead_(size_t(std::max(ahead, 1))),
      memory_(memory, [this] { return bool(gate_.stopped); }) {
    StartUpTo(ahead_);
}

CellPictures::~CellPictures() {
    // Set before Wake, so that a decode woken from its wait for memory finds the stop.
    gate_.stopped = true;
    memory_.Wake();
    for (std::future<BuiltThumb>& result : results_)
        if (result.valid()) result.wait();
}

void CellPictures::StartUpTo(size_t end) {
    // started_ only grows, so no job starts twice: with ahead 4 the constructor starts jobs 0 to
    // 3, and Take(2) then raises end to 6 and starts 4 and 5.
    for (end = std::min(end, jobs_.size()); started_ < end; ++started_) {
        const Job& job = jobs_[started_];
        // A skipped job leaves its future invalid, which Take answers with an empty result.
        if (job.Path.isEmpty() || job.Size.isEmpty()) continue;
        results_[started_] = std::async(std::launch::async, Decode, job, &gate_, &memory_);
    }
}

BuiltThumb CellPictures::Take(size_t i, const std::function<void()>& idle) {
    StartUpTo(i + ahead_);
    if (i >= results_.size() || !results_[i].valid()) return {};
    std::future<BuiltThumb>& result = results_[i];
    while (result.wait_for(IdleEvery) != std::future_status::ready) idle();
    // get() empties the future and rethrows what the decode threw; a second Take of the same index
    // returns an empty result.
    return result.get();
}
