#include "platform/ui/WindowMessages.h"

#include "platform/text/Errors.h"
#include "platform/ui/SpinWait.h"

#include <QCoreApplication>
#include <QThread>

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace {

// A handle is the process id above a per-process counter: unique among the user's processes (whose
// windows are addressed by handle) and within the 32 bits a call record carries. Linux process ids
// stay below 2^22.
constexpr int HandleCounterBits = 10;
constexpr intptr_t HandleCounterMask = (intptr_t{1} << HandleCounterBits) - 1;

// A sender spins this long for its reply before it sleeps: enough for a window thread that is serving
// already, and short enough not to matter when it has to be woken.
constexpr auto SenderSpin = std::chrono::microseconds(20);
// After a sent call the window thread looks this long for the next before it returns to its poll,
// and it goes on so for at most a turn, so that a busy sender cannot starve the event loop.
constexpr auto ServerSpin = std::chrono::microseconds(50);
constexpr auto TurnLength = std::chrono::milliseconds(5);

struct PostedMessage {
    WindowHandle handle;
    unsigned msg;
    intptr_t wParam;
    intptr_t lParam;
};

// A sent message or a synchronised call; lives on the blocked caller's stack until done.
struct SentCall {
    const std::function<void()>* call = nullptr;  // a synchronised call, or else a message:
    WindowHandle handle = 0;
    unsigned msg = 0;
    intptr_t wParam = 0;
    intptr_t lParam = 0;
    intptr_t result = 0;
    std::exception_ptr error;
    int cpu = -1;  // where the caller runs
    std::atomic<bool> done{false};  // set under the queue's lock; the caller may spin on it
};

class MessageQueue {
public:
    WindowHandle Register(MessageHandler handler);
    void Unregister(WindowHandle handle);
    MessageHandler HandlerOf(WindowHandle handle);
    bool Post(const PostedMessage& m);
    // Queues the call, wakes the user-interface thread and blocks until the call was served.
    void SendAndWait(SentCall& c);
    // Serves the sent calls pending now; calls queued meanwhile wait for the next turn.
    void ServeSent();
    // The event loop's turn: serves the sent calls pending now and those that follow them closely.
    void ServeTurn();
    void ServeSentUntil(const std::function<bool()>& done);
    void DispatchPosted();
    void WakeWaits();
    void OnWake();
    void SetErrorHandler(std::function<void(std::exception_ptr)> handler);

private:
    // Serves the first sent call; called and returns with the lock held.
    void ServeOne(std::unique_lock<std::mutex>& lock);
    void PopSent();
    void Complete(SentCall& c);
    void RequestWake();
    void ReportError(std::exception_ptr error);

    std::mutex mutex_;
    std::condition_variable uiWake_;    // a sent call arrived or a wait's condition may hold now
    std::condition_variable callDone_;  // a sent call was served
    std::unordered_map<WindowHandle, MessageHandler> windows_;
    std::deque<PostedMessage> posted_;
    std::deque<SentCall*> sent_;
    std::atomic<bool> sentPending_{false};  // !sent_.empty(), for a look without the lock
    bool serving_ = false;  // the event loop's turn runs and looks at sent_ again before it ends
    // Where the turn and the last sender run: a wait for a thread on the same processor cannot spin.
    std::atomic<int> servingCpu_{-1};
    std::atomic<int> senderCpu_{-1};
    intptr_t counter_ = 0;
    std::atomic<bool> wakeQueued_{false};
    std::function<void(std::exception_ptr)> errorHandler_;
};

MessageQueue& Queue() {
    static MessageQueue queue;
    return queue;
}

WindowHandle MessageQueue::Register(MessageHandler handler) {
    std::lock_guard lock(mutex_);
    const intptr_t base = static_cast<intptr_t>(getpid()) << HandleCounterBits;
    for (intptr_t tries = 0; tries < HandleCounterMask; ++tries) {
        counter_ = counter_ % HandleCounterMask + 1;  // 1..mask, so a handle is never 0
        const WindowHandle handle = base | counter_;
        if (!windows_.contains(handle)) {
            windows_.emplace(handle, std::move(handler));
            return handle;
        }
    }
    throw Exception(QStringLiteral("too many windows"));
}

void MessageQueue::Unregister(WindowHandle handle) {
    std::lock_guard lock(mutex_);
    if (windows_.erase(handle) == 0) return;
    std::erase_if(posted_, [handle](const PostedMessage& m) { return m.handle == handle; });
    std::erase_if(sent_, [handle](SentCall* c) {
        if (c->call || c->handle != handle) return false;
        c->done = true;
        return true;
    });
    sentPending_ = !sent_.empty();
    callDone_.notify_all();
}

MessageHandler MessageQueue::HandlerOf(WindowHandle handle) {
    std::lock_guard lock(mutex_);
    const auto it = windows_.find(handle);
    return it == windows_.end() ? MessageHandler() : it->second;
}

// A turn that runs dispatches the posts after its sent calls: a post made meanwhile needs no wake-up.
bool MessageQueue::Post(const PostedMessage& m) {
    bool wake;
    {
        std::lock_guard lock(mutex_);
        if (!windows_.contains(m.handle)) return false;
        posted_.push_back(m);
        wake = !serving_;
    }
    if (wake) RequestWake();
    return true;
}

void MessageQueue::SendAndWait(SentCall& c) {
    bool wake;
    c.cpu = sched_getcpu();
    {
        std::lock_guard lock(mutex_);
        if (!c.call && !windows_.contains(c.handle)) return;
        sent_.push_back(&c);
        sentPending_ = true;
        wake = !serving_;
    }
    uiWake_.notify_all();
    if (wake) RequestWake();
    // Only a turn that runs on another processor answers within a spin.
    const bool spin = !wake && servingCpu_.load(std::memory_order_relaxed) != c.cpu;
    if (spin && SpinUntil(SenderSpin, [&c] { return c.done.load(std::memory_order_acquire); })) return;
    std::unique_lock lock(mutex_);
    callDone_.wait(lock, [&c] { return c.done.load(); });
}

void MessageQueue::PopSent() {
    sent_.pop_front();
    sentPending_ = !sent_.empty();
}

// The caller's call may end as soon as done is set, so nothing touches it afterwards.
void MessageQueue::ServeOne(std::unique_lock<std::mutex>& lock) {
    SentCall& c = *sent_.front();
    PopSent();
    senderCpu_.store(c.cpu, std::memory_order_relaxed);
    MessageHandler handler;
    if (!c.call) {
        const auto it = windows_.find(c.handle);
        if (it != windows_.end()) handler = it->second;
    }
    lock.unlock();
    intptr_t result = 0;
    std::exception_ptr error;
    try {
        if (c.call)
            (*c.call)();
        else if (handler)
            result = handler(c.msg, c.wParam, c.lParam);
    } catch (...) {
        error = std::current_exception();
    }
    c.result = result;
    c.error = error;
    lock.lock();
    c.done.store(true, std::memory_order_release);
    lock.unlock();
    callDone_.notify_all();
    lock.lock();
}

void MessageQueue::ServeSent() {
    std::unique_lock lock(mutex_);
    for (size_t n = sent_.size(); n > 0 && !sent_.empty(); --n) ServeOne(lock);
}

void MessageQueue::ServeTurn() {
    const auto end = std::chrono::steady_clock::now() + TurnLength;
    std::unique_lock lock(mutex_);
    serving_ = true;
    servingCpu_ = sched_getcpu();
    for (size_t n = sent_.size(); n > 0 && !sent_.empty(); --n) ServeOne(lock);
    while (std::chrono::steady_clock::now() < end) {
        if (sent_.empty()) {
            // A sender on this processor cannot send before the turn gives the processor up.
            servingCpu_ = sched_getcpu();
            if (senderCpu_.load(std::memory_order_relaxed) == servingCpu_) break;
            lock.unlock();
            const bool more = SpinUntil(ServerSpin, [this] { return sentPending_.load(std::memory_order_acquire); });
            lock.lock();
            if (!more) break;
        }
        if (!sent_.empty()) ServeOne(lock);
    }
    serving_ = false;
    const bool left = !sent_.empty();
    lock.unlock();
    if (left) RequestWake();
}

void MessageQueue::ServeSentUntil(const std::function<bool()>& done) {
    const bool serve = IsUiThread();
    std::unique_lock lock(mutex_);
    while (true) {
        while (serve && !sent_.empty()) ServeOne(lock);
        if (done()) return;
        uiWake_.wait(lock);
    }
}

void MessageQueue::WakeWaits() {
    std::lock_guard lock(mutex_);
    uiWake_.notify_all();
}

void MessageQueue::DispatchPosted() {
    size_t n;
    {
        std::lock_guard lock(mutex_);
        n = posted_.size();
    }
    // Only what was pending at the start: a handler that posts again must not hold the loop.
    for (; n > 0; --n) {
        PostedMessage m;
        MessageHandler handler;
        {
            std::lock_guard lock(mutex_);
            if (posted_.empty()) return;
            m = posted_.front();
            posted_.pop_front();
            const auto it = windows_.find(m.handle);
            if (it == windows_.end()) continue;
            handler = it->second;
        }
        try {
            handler(m.msg, m.wParam, m.lParam);
        } catch (...) {
            ReportError(std::current_exception());
        }
    }
}

// One queued wake-up serves everything queued before it ran; whatever is queued later asks for
// another.
void MessageQueue::RequestWake() {
    if (wakeQueued_.exchange(true)) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        wakeQueued_ = false;
        return;
    }
    QMetaObject::invokeMethod(app, [this] { OnWake(); }, Qt::QueuedConnection);
}

void MessageQueue::OnWake() {
    wakeQueued_ = false;
    ServeTurn();
    DispatchPosted();
}

void MessageQueue::SetErrorHandler(std::function<void(std::exception_ptr)> handler) {
    std::lock_guard lock(mutex_);
    errorHandler_ = std::move(handler);
}

void MessageQueue::ReportError(std::exception_ptr error) {
    std::function<void(std::exception_ptr)> handler;
    {
        std::lock_guard lock(mutex_);
        handler = errorHandler_;
    }
    if (handler) {
        handler(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "unknown exception in a message handler\n");
    }
}

}  // namespace

WindowHandle RegisterWindow(MessageHandler handler) { return Queue().Register(std::move(handler)); }

void UnregisterWindow(WindowHandle handle) { Queue().Unregister(handle); }

bool PostMessage(WindowHandle handle, unsigned msg, intptr_t wParam, intptr_t lParam) {
    return Queue().Post({handle, msg, wParam, lParam});
}

intptr_t SendMessage(WindowHandle handle, unsigned msg, intptr_t wParam, intptr_t lParam) {
    if (IsUiThread()) {
        const MessageHandler handler = Queue().HandlerOf(handle);
        return handler ? handler(msg, wParam, lParam) : 0;
    }
    SentCall c;
    c.handle = handle;
    c.msg = msg;
    c.wParam = wParam;
    c.lParam = lParam;
    Queue().SendAndWait(c);
    if (c.error) std::rethrow_exception(c.error);
    return c.result;
}

void Synchronize(const std::function<void()>& call) {
    if (IsUiThread()) {
        call();
        return;
    }
    SentCall c;
    c.call = &call;
    Queue().SendAndWait(c);
    if (c.error) std::rethrow_exception(c.error);
}

void ProcessMessages() {
    if (!IsUiThread()) return;
    Queue().ServeSent();
    Queue().DispatchPosted();
    QCoreApplication::processEvents();
}

void ServeSentMessages() {
    if (IsUiThread()) Queue().ServeSent();
}

void ServeSentMessagesUntil(const std::function<bool()>& done) { Queue().ServeSentUntil(done); }

void WakeMessageWaits() { Queue().WakeWaits(); }

bool IsUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void SetMessageErrorHandler(std::function<void(std::exception_ptr)> handler) {
    Queue().SetErrorHandler(std::move(handler));
}
