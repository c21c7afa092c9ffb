/*
 * Checks how window messages travel between threads: posts are queued and return at once, sends
 * and Synchronize wait for the user-interface thread to do the work. Each test body plays that
 * thread, so nothing from a worker reaches a handler until the body serves it, through
 * ProcessMessages, a wait with a condition or a Qt event loop. A worker that waits for an answer
 * must therefore be served before it is joined, or both threads would wait for ever. The
 * exceptions are sends to a handle that is dead or dies meanwhile, which have to return without
 * being served.
 */
#include "platform/text/Errors.h"
#include "platform/ui/WindowMessages.h"
#include "support/MessageLoop.h"

#include <QEventLoop>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// A registered window that records what reached it and on which thread.
class RecordingWindow {
public:
    // The handler keeps this, so the object must stay where it was built. An empty reply answers
    // 0.
    explicit RecordingWindow(MessageHandler reply = {})
        : handle_(RegisterWindow([this, reply](unsigned msg, intptr_t w, intptr_t l) {
              offUiThread_ = offUiThread_ || !IsUiThread();
              // Recorded before reply runs, so a message whose reply throws still counts as
              // received.
              received_.push_back(w);
              return reply ? reply(msg, w, l) : 0;
          })) {}
    // Tests that unregister the window themselves come here with a handle that is already dead.
    ~RecordingWindow() { UnregisterWindow(handle_); }
    WindowHandle Handle() const { return handle_; }
    // There is no lock: the tests read this on the thread that is to run the handler.
    const std::vector<intptr_t>& Received() const { return received_; }
    bool OffUiThread() const { return offUiThread_; }

private:
    WindowHandle handle_;
    std::vector<intptr_t> received_;
    bool offUiThread_ = false;
};

}  // namespace

TEST(WindowMessages, MessageNumbersKeepTheirValues) {
    EXPECT_EQ(WM_APP, 0x8000u);
    // The same number as WM_APP, so a handler cannot tell the two apart.
    EXPECT_EQ(WM_MOUSENOTIFY, 0x8000u);
    EXPECT_EQ(WM_CALLRESULT, 0x8001u);
    EXPECT_EQ(WM_THUMBREADY, 0x8803u);
    EXPECT_EQ(WM_THREADSTATUS, 0x8804u);
    EXPECT_EQ(WM_STOPSLIDESHOW, 0x8805u);
    EXPECT_EQ(WM_REFRESHFOLDER, 0x8806u);
}

TEST(WindowMessages, HandlesAreDistinctNonZeroAnd32Bit) {
    RecordingWindow a, b;
    EXPECT_NE(a.Handle(), 0);
    EXPECT_NE(a.Handle(), b.Handle());
    EXPECT_GT(a.Handle(), 0);
    EXPECT_LE(a.Handle(), intptr_t{0xFFFFFFFF});
}

TEST(WindowMessages, PostsArriveLaterInOrderFromEveryThread) {
    RecordingWindow w;
    for (intptr_t i = 0; i < 3; ++i) EXPECT_TRUE(PostMessage(w.Handle(), WM_THUMBREADY, i, 0));
    std::thread worker([&] {
        for (intptr_t i = 3; i < 6; ++i) PostMessage(w.Handle(), WM_THUMBREADY, i, 0);
    });
    // The worker ends although nobody has served the queue, which shows that a post does not wait.
    // It started after the first three posts, so the order 0 to 5 is fixed.
    worker.join();
    EXPECT_TRUE(w.Received().empty());
    ProcessMessages();
    EXPECT_EQ(w.Received(), (std::vector<intptr_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(w.OffUiThread());
}

TEST(WindowMessages, WideParametersTravelWhole) {
    intptr_t seenL = 0;
    RecordingWindow w([&](unsigned, intptr_t, intptr_t l) { return seenL = l; });
    // Minus 4886718345 needs more than 32 bits, so a parameter cut on its way would come out
    // different.
    const intptr_t wide = intptr_t{0x123456789} * -1;
    PostMessage(w.Handle(), WM_APP, -1, wide);
    ProcessMessages();
    EXPECT_EQ(w.Received(), (std::vector<intptr_t>{-1}));
    EXPECT_EQ(seenL, wide);
}

TEST(WindowMessages, UnregisteringDropsQueuedAndLaterMessages) {
    auto w = std::make_unique<RecordingWindow>();
    const WindowHandle h = w->Handle();
    PostMessage(h, WM_APP, 1, 0);
    // The object outlives its registration, so a message delivered by mistake would show in
    // Received().
    UnregisterWindow(h);
    EXPECT_FALSE(PostMessage(h, WM_APP, 2, 0));
    EXPECT_EQ(SendMessage(h, WM_APP, 3, 0), 0);  // from the user-interface thread
    ProcessMessages();
    EXPECT_TRUE(w->Received().empty());
    EXPECT_FALSE(PostMessage(0, WM_APP, 0, 0));
}

TEST(WindowMessages, SendFromWorkerBlocksUntilTheHandlerReturned) {
    // The reply depends on both number and parameter: 20 * 2 + 1 = 41 only if both arrived.
    RecordingWindow w([](unsigned msg, intptr_t wParam, intptr_t) { return wParam * 2 + (msg == WM_THREADSTATUS); });
    std::atomic<intptr_t> result{-1};
    std::thread worker([&] { result = SendMessage(w.Handle(), WM_THREADSTATUS, 20, 0); });
    // The wait has to come before the join, since the worker ends only once its send is answered.
    // -1 stands for no answer yet.
    ProcessMessagesUntil([&] { return result != -1; });
    worker.join();
    EXPECT_EQ(result, 41);
    EXPECT_FALSE(w.OffUiThread());
}

TEST(WindowMessages, SendToADeadHandleReturnsAtOnce) {
    WindowHandle dead;
    {
        RecordingWindow w;
        dead = w.Handle();
    }
    // Nobody serves the queue here: a send that waited would never return.
    std::thread worker([&] { EXPECT_EQ(SendMessage(dead, WM_APP, 1, 0), 0); });
    worker.join();
}

TEST(WindowMessages, UnregisteringReleasesAWaitingSender) {
    // The handler would answer 5, so a result of 0 shows that the sender was released without it.
    auto w = std::make_unique<RecordingWindow>([](unsigned, intptr_t, intptr_t) { return 5; });
    std::atomic<intptr_t> result{-1};
    std::thread worker([&] { result = SendMessage(w->Handle(), WM_APP, 1, 0); });
    // Should the send come later than this, it meets a dead handle and gives 0 too, so the test
    // passes either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // mostly lets the send queue first
    UnregisterWindow(w->Handle());
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(w->Received().empty());
}

TEST(WindowMessages, TheEventLoopServesSendsAndPosts) {
    RecordingWindow w([](unsigned, intptr_t wParam, intptr_t) { return wParam + 1; });
    QEventLoop loop;
    std::atomic<intptr_t> result{-1};
    std::thread worker([&] {
        PostMessage(w.Handle(), WM_APP, 1, 0);
        result = SendMessage(w.Handle(), WM_APP, 2, 0);
        // Queued to the loop's thread, so the quit takes effect inside exec() even if the worker
        // gets here before it has begun.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    EXPECT_EQ(result, 3);
    std::vector<intptr_t> got = w.Received();
    // Whether the post or the send is served first is left open, so only the set of values is
    // compared.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<intptr_t>{1, 2}));
}

TEST(WindowMessages, SynchronizeRunsOnTheUiThreadAndPassesExceptionsBack) {
    std::atomic<bool> done{false};
    bool ranOnUi = false;
    bool caught = false;
    std::thread worker([&] {
        Synchronize([&] { ranOnUi = IsUiThread(); });
        try {
            Synchronize([] { throw Exception(QStringLiteral("failed")); });
        } catch (const Exception& e) {
            caught = e.Message() == QStringLiteral("failed");
        }
        // Set before the wake, so that the wait finds the condition true when it looks again.
        done = true;
        WakeMessageWaits();
    });
    ServeSentMessagesUntil([&] { return done.load(); });
    worker.join();
    EXPECT_TRUE(ranOnUi);
    EXPECT_TRUE(caught);
}

// The outer call sends from within its own handler: 4 becomes 40 in the inner call and 41 on
// return. No message is processed here, so a call that was queued instead of made directly would
// never finish.
TEST(WindowMessages, UiThreadSendAndSynchronizeCallDirectlyAndReentrantly) {
    int depth = 0, deepest = 0;
    WindowHandle self = 0;
    RecordingWindow w([&](unsigned msg, intptr_t wParam, intptr_t) -> intptr_t {
        deepest = std::max(deepest, ++depth);
        const intptr_t r = msg == WM_APP ? SendMessage(self, WM_APP + 2, wParam, 0) + 1 : wParam * 10;
        --depth;
        return r;
    });
    // The handler reads self by reference, since the handle exists only after the window is built.
    self = w.Handle();
    EXPECT_EQ(SendMessage(self, WM_APP, 4, 0), 41);
    EXPECT_EQ(deepest, 2);
    bool ran = false;
    Synchronize([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(WindowMessages, AThrowingPostedHandlerDoesNotStopTheOthers) {
    RecordingWindow w([](unsigned msg, intptr_t, intptr_t) -> intptr_t {
        if (msg == WM_STOPSLIDESHOW) throw Exception(QStringLiteral("bad"));
        return 0;
    });
    QString reported;
    SetMessageErrorHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const Exception& ex) {
            reported = ex.Message();
        }
    });
    PostMessage(w.Handle(), WM_STOPSLIDESHOW, 1, 0);
    PostMessage(w.Handle(), WM_REFRESHFOLDER, 2, 0);
    ProcessMessages();
    // The error handler refers to a local variable, so it is removed before that goes.
    SetMessageErrorHandler(nullptr);
    EXPECT_EQ(w.Received(), (std::vector<intptr_t>{1, 2}));
    EXPECT_EQ(reported, QStringLiteral("bad"));
}

// Of the numbers 0 to 999 every hundredth is sent, as its negative, and the rest are posted: 10
// sends and 990 posts. The sends overtake the posts, which keep their own order.
TEST(WindowMessages, ServingSentMessagesLeavesPostsQueued) {
    RecordingWindow w([](unsigned, intptr_t wParam, intptr_t) { return wParam; });
    constexpr int Count = 1000;
    constexpr int SendEvery = 100;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < Count; ++i) {
            if (i % SendEvery == 0)
                SendMessage(w.Handle(), WM_THREADSTATUS, -i, 0);
            else
                PostMessage(w.Handle(), WM_THUMBREADY, i, 0);
        }
        done = true;
        WakeMessageWaits();
    });
    ServeSentMessagesUntil([&] { return done.load(); });
    worker.join();
    std::vector<intptr_t> sends;
    for (int i = 0; i < Count; i += SendEvery) sends.push_back(-i);
    EXPECT_EQ(w.Received(), sends);
    ProcessMessages();
    ASSERT_EQ(w.Received().size(), size_t{Count});
    // The ten sends fill places 0 to 9, so the posts are compared from place 10 on.
    for (int i = 1, k = int(sends.size()); i < Count; ++i) {
        if (i % SendEvery != 0) {
            EXPECT_EQ(w.Received()[k++], i);
        }
    }
}

// A send that follows the last one closely is served in the same turn of the event loop, before what
// the loop queued meanwhile: the window thread looks for it before it returns to its poll. A sender
// may miss the turn when it is held up (on a busy machine), so it gets many rounds.
TEST(WindowMessages, ATurnOfTheEventLoopServesTheSendsThatFollowClosely) {
    constexpr int Rounds = 500;
    bool sameTurn = false;
    for (int round = 0; round < Rounds && !sameTurn; ++round) {
        std::vector<int> order;
        QEventLoop loop;
        RecordingWindow w([&](unsigned, intptr_t wParam, intptr_t) -> intptr_t {
            order.push_back(int(wParam));
            // The 0 marks when the loop gets to its own queue: 1, 2, 0 means the second send was
            // served in the first one's turn, 1, 0, 2 that it missed it.
            if (wParam == 1) QMetaObject::invokeMethod(&loop, [&] { order.push_back(0); }, Qt::QueuedConnection);
            return 0;
        });
        std::thread sender([&] {
            SendMessage(w.Handle(), WM_APP, 1, 0);
            SendMessage(w.Handle(), WM_APP, 2, 0);
        });
        while (order.size() < 3) loop.processEvents(QEventLoop::WaitForMoreEvents);
        sender.join();
        sameTurn = order == std::vector<int>{1, 2, 0};
    }
    EXPECT_TRUE(sameTurn);
}

// The first send queues a call on the event loop; the sender goes on until that call ran.
TEST(WindowMessages, ASenderThatNeverPausesDoesNotStarveTheEventLoop) {
    QEventLoop loop;
    std::atomic<bool> loopRan{false};
    RecordingWindow w([&](unsigned, intptr_t wParam, intptr_t) -> intptr_t {
        if (wParam == 0) QMetaObject::invokeMethod(&loop, [&] { loopRan = true; }, Qt::QueuedConnection);
        return 0;
    });
    std::atomic<bool> senderDone{false};
    std::thread sender([&] {
        // Were sends served without end in one turn, the queued call would never run and this loop
        // would not stop.
        for (intptr_t i = 0; !loopRan; ++i) SendMessage(w.Handle(), WM_APP, i, 0);
        senderDone = true;
    });
    while (!loopRan) loop.processEvents(QEventLoop::WaitForMoreEvents);
    // The sender may have begun one more send before it saw loopRan, and that send must be
    // answered before the join.
    ProcessMessagesUntil([&] { return senderDone.load(); });
    sender.join();
}
