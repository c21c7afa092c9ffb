/*
 * Each thread's innermost scope sits in a thread-local pointer that the static calls read; a scope
 * saves the one before it and puts it back when it ends, so scopes must end in reverse order.
 */
#include "platform/pictures/LoadScope.h"

#include "platform/text/Errors.h"

namespace {
constexpr int64_t DefaultMemoryBytes = 2LL << 30;
thread_local const LoadScope* current = nullptr;
}  // namespace

LoadScope::LoadScope(LoadGate* gate, int64_t memoryBytes) : gate_(gate), memoryBytes_(memoryBytes), outer_(current) {
    current = this;
}

LoadScope::~LoadScope() { current = outer_; }

bool LoadScope::Pass() { return current == nullptr || current->gate_ == nullptr || current->gate_->Pass(); }

void LoadScope::Checkpoint() {
    if (!Pass()) throw EAbort(QStringLiteral("stopped"));
}

int64_t LoadScope::MemoryBytes() { return current != nullptr ? current->memoryBytes_ : DefaultMemoryBytes; }
