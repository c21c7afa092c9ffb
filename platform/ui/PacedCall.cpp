/*
 * A single-shot timer marks the running interval, and one flag folds its requests together.
 */
#include "platform/ui/PacedCall.h"

PacedCall::PacedCall(std::function<void()> call, std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), call_(std::move(call)) {
    timer_.setSingleShot(true);
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, [this] { IntervalEnded(); });
}

void PacedCall::Request() {
    if (timer_.isActive()) {
        pending_ = true;
        return;
    }
    // Started before the call, so a Request made inside call_ waits instead of recursing.
    timer_.start();
    call_();
}

void PacedCall::IntervalEnded() {
    if (!pending_) return;
    pending_ = false;
    timer_.start();
    call_();
}
