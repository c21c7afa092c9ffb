/*
 * Drives the thread class through its life as a caller sees it: created suspended, resumed,
 * paused, stopped, waited for. TestThread runs a body given by the test, and a Gate or an atomic
 * brings both threads to a known point before a check. The test's own thread acts as the UI
 * thread, so WaitFor has to serve the calls a body sends to it, or both sides would block.
 */
#include "platform/text/Errors.h"
#include "platform/ui/Thread.h"
#include "platform/ui/WindowMessages.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

namespace {

// A thread whose body is given by the test; waited for before its members go.
class TestThread : public TThread {
public:
    explicit TestThread(std::function<void(TestThread&)> body) : body_(std::move(body)) {}
    ~TestThread() override {
        // Done here rather than left to the base class because Execute is virtual and uses body_,
        // which is destroyed as soon as this destructor's body ends; Terminate first lets a paused
        // or resting body get out.
        Terminate();
        WaitFor();
    }
    using TThread::CheckPause;
    using TThread::Rest;

protected:
    void Execute() override { body_(*this); }

private:
    std::function<void(TestThread&)> body_;
};

// A one-way gate a test opens for a thread.
class Gate {
public:
    void Open() {
        std::lock_guard lock(m_);
        open_ = true;
        cv_.notify_all();
    }
    void Pass() {
        std::unique_lock lock(m_);
        // The predicate covers an Open that came before this wait as well as a spurious wake-up;
        // open_ is never cleared, so later passes go straight through.
        cv_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

}  // namespace

TEST(Thread, CreatedSuspendedAndNeverStartedEndsAtOnce) {
    std::atomic<bool> ran{false};
    {
        TestThread t([&](TestThread&) { ran = true; });
        EXPECT_TRUE(t.Suspended());
        EXPECT_FALSE(t.Finished());
        t.WaitFor();  // nothing to wait for
        EXPECT_EQ(t.Priority(), TThreadPriority::tpNormal);
    }
    EXPECT_FALSE(ran);
}

TEST(Thread, ResumeRunsAndWaitForSeesTheEndHandler) {
    std::vector<std::string> order;
    std::atomic<bool> handlerOnUi{false};
    TestThread t([&](TestThread&) { order.push_back("execute"); });
    t.SetOnTerminate([&] {
        handlerOnUi = IsUiThread();
        order.push_back("end handler");
    });
    t.Resume();
    EXPECT_FALSE(t.Suspended());
    // No message loop runs in this test, so the wait itself must run the end handler on the UI
    // thread.
    t.WaitFor();
    EXPECT_TRUE(t.Finished());
    EXPECT_EQ(order, (std::vector<std::string>{"execute", "end handler"}));
    EXPECT_TRUE(handlerOnUi);
    EXPECT_EQ(t.FatalException(), nullptr);
}

TEST(Thread, WaitForServesARunBlockedInASendOrASynchronizedCall) {
    const WindowHandle w = RegisterWindow([](unsigned, intptr_t wParam, intptr_t) { return wParam + 1; });
    intptr_t sent = 0;
    bool synced = false;
    Gate started;
    TestThread t([&](TestThread& self) {
        started.Open();
        while (!self.Terminated()) std::this_thread::yield();  // the stop arrives before the reports
        // By now the caller is in WaitFor or about to enter it; the window returns wParam + 1, so
        // 6 comes back as 7.
        sent = SendMessage(w, WM_THREADSTATUS, 6, 0);
        Synchronize([&] { synced = IsUiThread(); });
    });
    t.Resume();
    started.Pass();
    t.Terminate();
    t.WaitFor();
    UnregisterWindow(w);
    EXPECT_EQ(sent, 7);
    EXPECT_TRUE(synced);
}

TEST(Thread, WaitForServesManySendsAndKeepsPostsInOrder) {
    constexpr int Count = 2000;
    constexpr int SendEvery = 50;
    std::vector<intptr_t> posted;
    int sends = 0;
    const WindowHandle w = RegisterWindow([&](unsigned msg, intptr_t wParam, intptr_t) -> intptr_t {
        if (msg == WM_THREADSTATUS) return ++sends;
        posted.push_back(wParam);
        return 0;
    });
    TestThread t([&](TestThread&) {
        for (int i = 0; i < Count; ++i) {
            // Every 50th turn from 0 to 1950 sends, which makes 40 sends and 1960 posts.
            if (i % SendEvery == 0)
                SendMessage(w, WM_THREADSTATUS, 0, 0);
            else
                PostMessage(w, WM_THUMBREADY, i, 0);
        }
    });
    t.Resume();
    t.WaitFor();
    EXPECT_EQ(sends, Count / SendEvery);
    EXPECT_TRUE(posted.empty());  // the wait serves sends only
    ProcessMessages();
    UnregisterWindow(w);
    ASSERT_EQ(posted.size(), size_t{Count - Count / SendEvery});
    // Strictly rising values rule out both a swap and a post delivered twice.
    for (size_t k = 1; k < posted.size(); ++k) EXPECT_LT(posted[k - 1], posted[k]);
}

TEST(Thread, APausedRunWaitsAtItsSafePointUntilResumed) {
    Gate reached;
    std::atomic<bool> passed{false};
    std::atomic<bool> goOn{false};
    TestThread t([&](TestThread& self) {
        reached.Pass();
        goOn = self.CheckPause();
        passed = true;
    });
    t.Resume();
    // The pause is requested while the body is still held at the gate, so CheckPause is sure to
    // find it.
    t.Suspend();
    EXPECT_TRUE(t.Suspended());
    reached.Open();
    // A thread that is merely slow cannot fail the next check; the sleep only gives a body that
    // slips through time to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(passed);
    t.Resume();
    t.WaitFor();
    EXPECT_TRUE(passed);
    EXPECT_TRUE(goOn);
}

TEST(Thread, TerminateReleasesAPausedRun) {
    Gate reached;
    // Starts true so that the false expected below can only come from CheckPause.
    std::atomic<bool> goOn{true};
    TestThread t([&](TestThread& self) {
        reached.Pass();
        goOn = self.CheckPause();
    });
    t.Resume();
    t.Suspend();
    reached.Open();
    t.Terminate();
    t.WaitFor();
    EXPECT_FALSE(goOn);
    EXPECT_TRUE(t.Suspended());  // the pause request stays until lifted
}

TEST(Thread, AnExceptionFromExecuteIsKeptAndTheEndHandlerStillRuns) {
    bool handlerRan = false;
    TestThread t([](TestThread&) { throw EReadError(); });
    t.SetOnTerminate([&] { handlerRan = true; });
    t.Resume();
    t.WaitFor();
    ASSERT_NE(t.FatalException(), nullptr);
    EXPECT_THROW(std::rethrow_exception(t.FatalException()), EReadError);
    EXPECT_TRUE(handlerRan);
}

TEST(Thread, PriorityIsAStoredHint) {
    std::atomic<TThreadPriority> seen{TThreadPriority::tpIdle};
    TestThread t([&](TestThread& self) { seen = self.Priority(); });
    t.SetPriority(TThreadPriority::tpHighest);
    t.Resume();
    t.WaitFor();
    EXPECT_EQ(seen, TThreadPriority::tpHighest);
    t.SetPriority(TThreadPriority::tpLowest);
    EXPECT_EQ(static_cast<int>(t.Priority()), 1);
    EXPECT_EQ(static_cast<int>(TThreadPriority::tpTimeCritical), 6);
}

TEST(Thread, StopReleasesALoopPausedAtItsSafePoint) {
    std::atomic<int> turns{0};
    TestThread t([&](TestThread& self) {
        while (self.CheckPause()) ++turns;
    });
    t.Resume();
    while (turns == 0) std::this_thread::yield();
    // At least one turn has passed, so the loop is past its first check when the pause arrives.
    t.Suspend();
    t.Terminate();
    t.WaitFor();
    EXPECT_TRUE(t.Finished());
}

TEST(Thread, TerminateEndsARestAtOnce) {
    std::atomic<bool> goOn{true};
    TestThread t([&](TestThread& self) { goOn = self.Rest(std::chrono::hours(1)); });
    t.Resume();
    t.Terminate();
    t.WaitFor();  // a rest that a stop did not end would hold the test for an hour
    EXPECT_FALSE(goOn);
}
