#pragma once
// A short busy wait, for a condition that another thread makes true within microseconds: cheaper
// than falling asleep and being woken, as long as it stays brief.
#include <chrono>

// One turn of a busy wait: gives the processor to another thread that waits for it, such as the one
// that is to make the condition true.
void CpuRelax();

// Checks ready() until it holds or limit has passed; returns its last answer.
template <class Ready>
bool SpinUntil(std::chrono::nanoseconds limit, const Ready& ready) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= end) return ready();
        CpuRelax();
    }
    return true;
}
