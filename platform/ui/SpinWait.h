#pragma once
// A short busy wait, for a condition that another thread makes true within microseconds: cheaper
// than falling asleep and being woken, as long as it stays brief.
#include <chrono>

// Tells the processor that this is a busy wait (lets its sibling hardware thread run meanwhile).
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
