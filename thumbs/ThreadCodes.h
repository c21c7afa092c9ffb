#pragma once
// The codes of the builder's status and command slots.
#include <cstdint>

enum class TThreadStatus : uint8_t {
    tsNone = 0,
    tsHandled = 1,
    tsStop = 3,
    tsReady = 4,
    tsTotalCount = 5,
    tsOpenProgress = 6,
    tsProgressThumb = 7,
    tsCloseProgress = 8,
    tsShownCount = 9,
    tsCellSize = 10,
};

enum class TThreadCommand : uint8_t {
    tcNone = 0,
    tcDone = 1,
    tcRereadFile = 2,
    tcRereadList = 3,
    tcSaveIndex = 4,  // writes the cache index now, while the window can still tell its failure
};
