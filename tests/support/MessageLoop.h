#pragma once
// Runs the user-interface thread's message handling until a condition holds.
#include "platform/ui/WindowMessages.h"

#include <functional>
#include <thread>

inline void ProcessMessagesUntil(const std::function<bool()>& done) {
    while (!done()) {
        ProcessMessages();
        std::this_thread::yield();
    }
}
