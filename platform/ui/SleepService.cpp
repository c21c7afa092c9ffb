#include "platform/ui/SleepService.h"

#include <chrono>
#include <thread>

namespace {

class RealSleepService : public SleepService {
public:
    void Sleep(int ms) override {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

RealSleepService realService;
SleepService* current = &realService;

}  // namespace

SleepService& Sleeper() { return *current; }

void SetSleepService(SleepService* service) { current = service ? service : &realService; }
