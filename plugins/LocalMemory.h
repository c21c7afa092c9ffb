#pragma once
// The host's local-memory table: the blocks that plug-ins hand to the host by id (see spi_abi.h,
// which declares the exported calls LocalAlloc, LocalLock, LocalUnlock, LocalSize and LocalFree).
#include <cstddef>
#include <cstdint>

// The largest block a plug-in may ask for: the largest picture the host accepts.
constexpr uint32_t MaxLocalBlockSize = 1u << 30;

// The number of blocks not yet freed.
size_t LocalBlockCount();
