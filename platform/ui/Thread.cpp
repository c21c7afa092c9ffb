/*
 * Runs Execute on a std::thread steered by flags. Pause and stop requests change under mutex_, so
 * a run about to sleep in CheckPause or Rest cannot miss one. After Execute, Run passes the end
 * handler to Synchronize and sets finished_ last, which ends a wait on the user-interface thread.
 */
#include "platform/ui/Thread.h"

#include "platform/ui/WindowMessages.h"

TThread::~TThread() {
    if (!started_) return;
    Terminate();
    WaitFor();
}

void TThread::Resume() {
    std::lock_guard lock(mutex_);
    pauseRequested_ = false;
    pauseChanged_.notify_all();
    // Called with mutex_ held, here and in Terminate: the callback must not call a method that
    // locks it, such as Suspend or SetOnWake.
    if (onWake_) onWake_();
    if (started_) return;
    thread_ = std::thread([this] { Run(); });
    started_ = true;  // after thread_ is set: WaitFor joins only once it reads true
}

void TThread::Suspend() {
    std::lock_guard lock(mutex_);
    pauseRequested_ = true;
}

bool TThread::Suspended() const { return !started_ || pauseRequested_; }

void TThread::Terminate() {
    std::lock_guard lock(mutex_);
    terminated_ = true;
    pauseChanged_.notify_all();
    if (onWake_) onWake_();
}

void TThread::SetOnWake(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    onWake_ = std::move(wake);
}

bool TThread::CheckPause() {
    std::unique_lock lock(mutex_);
    // A stop request outranks a pause.
    pauseChanged_.wait(lock, [this] { return !pauseRequested_ || terminated_; });
    return !terminated_;
}

bool TThread::Rest(std::chrono::milliseconds time) {
    std::unique_lock lock(mutex_);
    pauseChanged_.wait_for(lock, time, [this] { return bool(terminated_); });
    return !terminated_;
}

void TThread::WaitFor() {
    if (!started_) return;
    if (IsUiThread()) ServeSentMessagesUntil([this] { return finished_.load(); });
    // Lets several threads wait: the first joins, later ones find nothing joinable.
    std::lock_guard lock(joinMutex_);
    if (thread_.joinable()) thread_.join();
}

std::exception_ptr TThread::FatalException() const { return finished_ ? fatal_ : nullptr; }

// An exception never leaves the thread: it would end the process.
void TThread::Run() {
    try {
        Execute();
    } catch (...) {
        fatal_ = std::current_exception();
    }
    if (onTerminate_) {
        try {
            Synchronize(onTerminate_);
        } catch (...) {
            if (!fatal_) fatal_ = std::current_exception();
        }
    }
    // Set after fatal_ is final, as FatalException reads fatal_ only once this is true.
    finished_ = true;
    WakeMessageWaits();
}
