// The progress window of a file operation: it opens after a second of work, also for one file, and
// its cancel stops the work in the middle of a file; a box keeps it closed.
#include "platform/files/FileOpProgress.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

QWidget* ShownWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "FileOpProgress" && w->isVisible()) return w;
    return nullptr;
}

TEST(FileOpProgress, OneLongFileGetsTheWindowAndItsCancelStopsTheFile) {
    FileOpProgress progress("ファイルの複写", 1);
    ASSERT_TRUE(progress.At(0, "/pics/big.jpg"));
    int ticks = 0;
    bool shown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ++ticks;
        if (QWidget* w = ShownWindow()) {
            shown = true;
            EXPECT_TRUE(w->isModal());
            w->findChild<QPushButton*>("bt_cancel")->click();
        }
    });
    watch.start(20);
    // A copy that would go on for ever.
    const int result = progress.Run([](const CopyTicker& ticker) {
        while (ticker(1, 2)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return ECANCELED;
    });
    EXPECT_EQ(result, ECANCELED);
    EXPECT_TRUE(shown);
    EXPECT_GT(ticks, 1);
    EXPECT_TRUE(progress.Cancelled());
    EXPECT_FALSE(progress.At(0, "/pics/next.jpg"));
    EXPECT_EQ(ShownWindow(), nullptr);
}

TEST(FileOpProgress, ABoxHidesTheWindowAndItOpensOnlyASecondAfterTheAnswer) {
    FileOpProgress progress("ファイルの複写", 2);
    bool seenDuringBox = false, seenAfter = false;
    bool inBox = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        (inBox ? seenDuringBox : seenAfter) |= ShownWindow() != nullptr;
    });
    watch.start(20);
    std::atomic<bool> stop{false};
    auto longWork = [&](const CopyTicker& ticker) {
        while (!stop && ticker(1, 2)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 0;
    };
    // The window is open when a box comes; the box's own loop then runs for longer than a second.
    QTimer::singleShot(1500, [&] { stop = true; });
    progress.Run(longWork);
    ASSERT_TRUE(seenAfter);
    {
        FileOpProgress::Box box(progress);
        inBox = true;
        EXPECT_EQ(ShownWindow(), nullptr);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1300);
        while (std::chrono::steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(progress.At(1, "/pics/b.jpg"));
    }
    inBox = false;
    EXPECT_FALSE(seenDuringBox);
    EXPECT_EQ(ShownWindow(), nullptr);  // the second starts again after the answer
}

}  // namespace
