/*
 * Takes the place of the window stacking service while an instance lives: each SetWindowPos call
 * lands in one list in call order, and destruction sets the registered service to null.
 */
#pragma once
// A z-order service that records every request and changes nothing.
#include "platform/ui/WindowStacking.h"

#include <vector>

class RecordingStacking : public WindowStacking {
public:
    struct Call {
        QWidget* window;
        ZOrderPlace insertAfter;
        unsigned flags;
    };

    RecordingStacking() { SetWindowStacking(this); }
    ~RecordingStacking() override { SetWindowStacking(nullptr); }

    void SetWindowPos(QWidget& window, ZOrderPlace insertAfter, unsigned flags) override {
        calls.push_back({&window, insertAfter, flags});
    }

    std::vector<Call> calls;
};
