#pragma once
// What the test plug-ins record of their calls, read by the tests through the export GetTstProbe.
#include <atomic>
#include <cstdint>

struct TstProbe {
    unsigned char head[2048];        // the head the last IsSupported saw
    std::atomic<int32_t> infoLength;     // the length the last GetPictureInfo got
    std::atomic<int32_t> pictureLength;  // the length the last GetPicture got
    std::atomic<int32_t> overlaps;       // GetPicture calls that found another one running
    std::atomic<int32_t> calls;          // GetPicture calls
};

using TstProbeEntry = TstProbe* (*)();
