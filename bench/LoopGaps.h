#pragma once
// Measures the longest the event loop goes without serving a timer that asks to run every tick.
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>

class LoopGaps {
public:
    using Clock = std::chrono::steady_clock;

    explicit LoopGaps(int tickMs) : tickMs_(tickMs) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            worst_ = std::max(worst_, now - last_);
            last_ = now;
        });
    }
    void Start() {
        last_ = Clock::now();
        worst_ = {};
        timer_.start(tickMs_);
    }
    // The longest gap since Start, the one up to now included.
    Clock::duration Stop() {
        timer_.stop();
        return worst_ = std::max(worst_, Clock::now() - last_);
    }

private:
    int tickMs_;
    QTimer timer_;
    Clock::time_point last_;
    Clock::duration worst_{};
};
