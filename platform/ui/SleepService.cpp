/*
 * Passes waits to TApplication::WaitUnlessTerminated through a replaceable service; a zero or
 * negative time returns at once without calling it.
 */
#include "platform/ui/SleepService.h"

#include "platform/ui/Application.h"

namespace {

class RealSleepService : public SleepService {
public:
    void Sleep(int ms) override {
        if (ms > 0) TApplication::WaitUnlessTerminated(ms);
    }
};

RealSleepService realService;
SleepService* current = &realService;

}  // namespace

SleepService& Sleeper() { return *current; }

void SetSleepService(SleepService* service) { current = service ? service : &realService; }
