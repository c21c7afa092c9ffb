#pragma once
// A sleep service that records every wait and returns at once.
#include "platform/ui/SleepService.h"

#include <functional>
#include <vector>

class RecordingSleep : public SleepService {
public:
    RecordingSleep() { SetSleepService(this); }
    ~RecordingSleep() override { SetSleepService(nullptr); }

    void Sleep(int ms) override {
        waits.push_back(ms);
        if (onSleep) onSleep(ms);
    }

    std::vector<int> waits;
    std::function<void(int)> onSleep;  // lets a test look at the program while it waits
};
