#pragma once
// The decode memory that several builds share: what they take at once, and what one picture may take
// alone. A picture that needs more than the shared amount waits until it is alone, and then keeps the
// others out; one that needs more than its own limit is refused.
#include "thumbs/ThumbBuilder.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class DecodeMemory : public DecodeBudget {
public:
    struct Limits {
        int64_t AtOnce;
        int64_t OnePicture;
    };

    // The limits on this machine: a share of its memory.
    static Limits Default();

    // stopped may be empty (never); it is looked at while a decode waits for memory: at each Wake,
    // and every few milliseconds unless woken says that every stop is followed by a Wake.
    explicit DecodeMemory(Limits limits, std::function<bool()> stopped = {}, bool woken = false);

    void Acquire(int64_t bytes) override;
    void Release(int64_t bytes) override;
    int64_t Whole() const override { return limits_.OnePicture; }
    // Wakes the decodes waiting for memory, to look at stopped at once.
    void Wake();

private:
    const Limits limits_;
    const std::function<bool()> stopped_;
    const bool woken_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int64_t inUse_ = 0;
    int waiters_ = 0;  // decodes waiting for memory
};
