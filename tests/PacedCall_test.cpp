#include "platform/ui/PacedCall.h"
#include "support/MessageLoop.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

TEST(PacedCall, ABurstIsCalledAtOnceAndOnceMoreAtTheIntervalsEnd) {
    QObject owner;
    int calls = 0;
    PacedCall paced([&] { ++calls; }, std::chrono::milliseconds(20), &owner);
    for (int i = 0; i < 5; ++i) paced.Request();
    EXPECT_EQ(calls, 1);
    ProcessMessagesUntil([&] { return calls == 2; });
    // Nothing was asked since: the next interval ends without a call, and a request after it is served at once.
    QElapsedTimer quiet;
    quiet.start();
    ProcessMessagesUntil([&] { return quiet.elapsed() > 60; });
    EXPECT_EQ(calls, 2);
    paced.Request();
    EXPECT_EQ(calls, 3);
}

TEST(PacedCall, ACancelledRequestIsNotCalled) {
    QObject owner;
    int calls = 0;
    PacedCall paced([&] { ++calls; }, std::chrono::milliseconds(20), &owner);
    paced.Request();
    paced.Request();
    paced.Cancel();
    QElapsedTimer quiet;
    quiet.start();
    ProcessMessagesUntil([&] { return quiet.elapsed() > 60; });
    EXPECT_EQ(calls, 1);
}
