#pragma once
// What bounds the picture loads of one thread while a scope lives: a gate that decoders pass between
// row batches (it may hold them while their owner pauses, and ends them when it stops), and the
// working memory one decode may take.
#include <cstdint>

class LoadGate {
public:
    virtual ~LoadGate() = default;
    // Blocks while the loads are to wait; false once they are to stop.
    virtual bool Pass() = 0;
};

class LoadScope {
public:
    // gate may be nullptr: the loads never stop. The scopes of one thread nest.
    LoadScope(LoadGate* gate, int64_t memoryBytes);
    ~LoadScope();
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;

    // Passes the gate of this thread's scope: false once the load is to stop.
    static bool Pass();
    // Passes the gate; raises EAbort once the load is to stop.
    static void Checkpoint();
    // The working memory one decode may take on this thread.
    static int64_t MemoryBytes();

private:
    LoadGate* gate_;
    int64_t memoryBytes_;
    const LoadScope* outer_;
};
