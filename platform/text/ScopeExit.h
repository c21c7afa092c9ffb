#pragma once
// Runs a call when the scope ends, on every path out of it (return or exception).
#include <utility>

template <class F>
class ScopeExit {
public:
    explicit ScopeExit(F call) : call_(std::move(call)) {}
    ~ScopeExit() { call_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F call_;
};
