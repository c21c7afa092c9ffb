// The host's local-memory table, under an allocator that a test can make run out.
#include "plugins/LocalMemory.h"
#include "plugins/spi_abi.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <new>

namespace {
// The allocation of this thread that fails: 0 the next one, 1 the one after, -1 none.
thread_local int allocationsBeforeFailure = -1;
}  // namespace

void* operator new(std::size_t size) {
    if (allocationsBeforeFailure == 0) {
        allocationsBeforeFailure = -1;
        throw std::bad_alloc();
    }
    if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// LocalAlloc is called from plug-in code: running out of memory for the table's own entry gives
// no block instead of an exception that would unwind through the plug-in.
TEST(LocalMemory, OutOfMemoryForTheTableEntryGivesNoBlock) {
    const size_t before = LocalBlockCount();
    SpiHandle handle = 1;
    allocationsBeforeFailure = 1;  // the block's bytes are allocated, the table's entry is not
    EXPECT_NO_THROW(handle = LocalAlloc(0, 16));
    allocationsBeforeFailure = -1;
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(LocalBlockCount(), before);

    handle = LocalAlloc(0, 16);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(LocalFree(handle), 0u);
}
