#pragma once
// A picture class that counts its loads and can be slowed down or held, for tests that register it under an
// extension in the picture-format table in place of the class it derives from.
#include "platform/pictures/Graphic.h"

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
        std::this_thread::sleep_for(std::chrono::milliseconds(DelayMs.load()));
        Base::LoadFromStream(stream);
    }
};
