#include "thumbs/DecodeMemory.h"

#include "platform/text/Errors.h"

#include <algorithm>
#include <chrono>
#include <unistd.h>

namespace {
constexpr auto StopPoll = std::chrono::milliseconds(10);  // how soon a stop is seen by a waiting decode
constexpr int64_t MinMemory = 64LL << 20;
constexpr int64_t MaxAtOnce = 200LL << 20;
constexpr int64_t MaxOnePicture = 1LL << 30;
constexpr int64_t MemoryShare = 4;  // the decodes take at most this part of the machine's memory

const QString MsgOverBudget = QStringLiteral("画像の展開に要するメモリが多すぎます");
}  // namespace

DecodeMemory::Limits DecodeMemory::Default() {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    const int64_t share = pages > 0 && pageSize > 0 ? int64_t(pages) * pageSize / MemoryShare : MinMemory;
    return {std::clamp(share, MinMemory, MaxAtOnce), std::clamp(share, MinMemory, MaxOnePicture)};
}

DecodeMemory::DecodeMemory(Limits limits, std::function<bool()> stopped, bool woken)
    : limits_(limits), stopped_(std::move(stopped)), woken_(woken) {}

void DecodeMemory::Acquire(int64_t bytes) {
    if (bytes > limits_.OnePicture) throw EInvalidGraphic(MsgOverBudget);
    std::unique_lock lock(mutex_);
    ++waiters_;
    for (;;) {
        if (stopped_ && stopped_()) {
            --waiters_;
            throw EAbort(QStringLiteral("stopped"));
        }
        if (inUse_ == 0 || inUse_ + bytes <= limits_.AtOnce) break;
        if (woken_)
            changed_.wait(lock);
        else
            changed_.wait_for(lock, StopPoll);
    }
    --waiters_;
    inUse_ += bytes;
}

void DecodeMemory::Release(int64_t bytes) {
    bool waited;
    {
        std::lock_guard lock(mutex_);
        inUse_ -= bytes;
        waited = waiters_ > 0;
    }
    if (waited) changed_.notify_all();  // only a decode waiting for memory is woken
}

void DecodeMemory::Wake() {
    {
        std::lock_guard lock(mutex_);  // no decode is between its look at stopped and its wait
    }
    changed_.notify_all();
}
