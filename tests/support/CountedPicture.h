#pragma once
// A picture class that counts its loads and can be slowed down or held, for tests that register it under an
// extension in the picture-format table in place of the class it derives from. The delay follows
// the real load (so the picture's decode memory is held meanwhile) and passes the thread's load gate
// every millisecond, as a decoder does between row batches.
#include "platform/pictures/Graphic.h"
#include "platform/pictures/LoadScope.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

template <class Base>
class CountedPicture : public Base {
public:
    static inline std::atomic<int> Loads{0};
    static inline std::atomic<int> DelayMs{0};
    // While Held, loads wait at their start; Waiting counts the loads standing there.
    static inline std::atomic<bool> Held{false};
    static inline std::atomic<int> Waiting{0};
    static inline std::atomic<int> Active{0};      // loads inside their delay now
    static inline std::atomic<int> MostActive{0};  // the most that were at once
    static inline std::atomic<int> GatePasses{0};  // looks at the gate during the delays

    static void ResetCounts() { Loads = Waiting = Active = MostActive = GatePasses = 0; }

    static const GraphicClass& StaticClass() {
        static const GraphicClass c{"CountedPicture", [] { return std::unique_ptr<Graphic>(new CountedPicture); },
                                    &Base::StaticClass()};
        return c;
    }
    const GraphicClass& ClassType() const override { return StaticClass(); }
    void LoadFromStream(Stream& stream) override {
        ++Waiting;
        while (Held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --Waiting;
        ++Loads;
        Base::LoadFromStream(stream);
        const int now = ++Active;
        int most = MostActive;
        while (now > most && !MostActive.compare_exchange_weak(most, now)) {
        }
        struct Leave {
            ~Leave() { --Active; }
        } leave;
        for (int ms = 0; ms < DelayMs; ++ms) {
            ++GatePasses;
            LoadScope::Checkpoint();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};
