#pragma once
// Blocking waits of the user-interface thread, behind an interface so that tests do not wait.

class SleepService {
public:
    virtual ~SleepService() = default;
    // Blocks the calling thread for ms milliseconds; no messages are handled meanwhile. A termination
    // signal ends the wait early.
    virtual void Sleep(int ms) = 0;
};

// The service in use: the real one unless a test installed another.
SleepService& Sleeper();
// Installs a service (nullptr restores the real one); the caller keeps ownership.
void SetSleepService(SleepService* service);
