#pragma once
// Runs a call when the scope ends, on every way out: the undoing of a temporary change.
#include <utility>

template <class Call>
class ScopeExit {
public:
    explicit ScopeExit(Call call) : call_(std::move(call)) {}
    ~ScopeExit() { call_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Call call_;
};
