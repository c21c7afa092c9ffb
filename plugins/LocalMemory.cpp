/*
 * Keeps zero-filled heap blocks under numeric ids, for callers that know them only by handle. The
 * exported C calls forward to one process-wide Table, whose mutex guards the map, the last id and
 * the lock counts. A block lives until LocalFree, which does not look at the lock count, so a
 * pointer from LocalLock must not be used after it.
 */
#include "plugins/LocalMemory.h"

#include "plugins/spi_abi.h"

#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

struct Block {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = 0;
    uint32_t locks = 0;
};

// Ids count up and skip 0 and live ids, so a freed handle stays stale for 2^32 allocations.
class Table {
public:
    SpiHandle Alloc(uint32_t bytes) {
        if (bytes > MaxLocalBlockSize) return 0;
        Block block;
        // A request for 0 bytes still gets one byte of storage, while Size reports 0.
        block.bytes.reset(new (std::nothrow) uint8_t[bytes == 0 ? 1 : bytes]());
        if (!block.bytes) return 0;
        block.size = bytes;
        std::lock_guard lock(mutex_);
        // After 4294967295 the counter wraps to 0, which callers read as failure, so it moves on
        // to 1, or further if 1 is still live.
        do {
            ++last_;
        } while (last_ == 0 || blocks_.contains(last_));
        // The caller is plug-in code: running out of memory gives no block, never an exception.
        try {
            blocks_.emplace(last_, std::move(block));
        } catch (const std::bad_alloc&) {
            return 0;
        }
        return last_;
    }

    void* Lock(SpiHandle id) {
        std::lock_guard lock(mutex_);
        Block* b = Find(id);
        if (!b) return nullptr;
        ++b->locks;
        return b->bytes.get();
    }

    int32_t Unlock(SpiHandle id) {
        std::lock_guard lock(mutex_);
        Block* b = Find(id);
        if (!b || b->locks == 0) return 0;
        // After two Locks the first Unlock returns 1 and the second 0.
        return --b->locks > 0 ? 1 : 0;
    }

    uint32_t Size(SpiHandle id) {
        std::lock_guard lock(mutex_);
        Block* b = Find(id);
        return b ? b->size : 0;
    }

    SpiHandle Free(SpiHandle id) {
        std::lock_guard lock(mutex_);
        // 0 means freed; an unknown or already freed id comes back unchanged.
        return blocks_.erase(id) ? 0 : id;
    }

    size_t Count() {
        std::lock_guard lock(mutex_);
        return blocks_.size();
    }

private:
    Block* Find(SpiHandle id) {
        const auto it = blocks_.find(id);
        return it == blocks_.end() ? nullptr : &it->second;
    }

    std::mutex mutex_;
    std::unordered_map<SpiHandle, Block> blocks_;
    SpiHandle last_ = 0;
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace

size_t LocalBlockCount() { return table().Count(); }

extern "C" {

SpiHandle LocalAlloc(uint32_t, uint32_t bytes) { return table().Alloc(bytes); }
void* LocalLock(SpiHandle mem) { return table().Lock(mem); }
int32_t LocalUnlock(SpiHandle mem) { return table().Unlock(mem); }
uint32_t LocalSize(SpiHandle mem) { return table().Size(mem); }
SpiHandle LocalFree(SpiHandle mem) { return table().Free(mem); }

}
