// The pipeline of thumbnail builds: list order on any number of workers, the owner's stop and pause
// reaching decodes in progress, and the memory budget bounding what is decoded at once, also for the
// pictures of a printed page.
#include "catalogue/CellPictures.h"
#include "platform/pictures/Bitmap.h"
#include "platform/pictures/JPEGImage.h"
#include "platform/pictures/PictureFormats.h"
#include "support/CountedPicture.h"
#include "support/PictureFixtures.h"
#include "support/TestFolder.h"
#include "thumbs/ThumbPipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <sys/resource.h>
#include <thread>

namespace {

using SlowBitmap = CountedPicture<Bitmap>;  // ".slw"
using SlowJpeg = CountedPicture<JPEGImage>;  // ".sjp"

constexpr int Forever = 1000000;  // a delay in milliseconds that only a stop ends
// Well below Forever (1000 seconds), so a wait that needs a stop fails here before the delay could
// run out by itself.
const auto HangBound = std::chrono::seconds(30);

template <class Condition>
void WaitUntil(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + HangBound;
    while (!condition()) {
        // ASSERT_LT returns from WaitUntil alone; the failure is recorded, but the calling test
        // goes on with its next line.
        ASSERT_LT(std::chrono::steady_clock::now(), end) << "condition never came";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

class PipelineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        PictureFormats::Instance().RegisterBuiltIns();
        PictureFormats::Instance().Register("slw", "slow", SlowBitmap::StaticClass());
        PictureFormats::Instance().Register("sjp", "slow JPEG", SlowJpeg::StaticClass());
    }
    void SetUp() override {
        SlowBitmap::ResetCounts();
        SlowJpeg::ResetCounts();
        SlowBitmap::DelayMs = 0;
        SlowJpeg::DelayMs = 0;
    }
    // Runs after the test body and its local pipelines are gone; SetUp does not clear Held, so
    // without this a test that ended early could leave later loads blocked.
    void TearDown() override {
        SlowBitmap::DelayMs = 0;
        SlowJpeg::DelayMs = 0;
        SlowBitmap::Held = false;
        SlowJpeg::Held = false;
    }

    // Writes BMP data under the .slw extension, which SetUpTestSuite ties to SlowBitmap, so each
    // load is counted and can be delayed.
    std::vector<QString> SlowFiles(int count) {
        std::vector<QString> paths;
        for (int i = 0; i < count; ++i)
            paths.push_back(folder.Write(QStringLiteral("s%1.slw").arg(i), EncodeWithQt(RampImage(30, 20, i), "BMP")));
        return paths;
    }

    // Pipeline workers ask these from their own threads, hence the atomic flags; the callbacks
    // capture the fixture, which outlives a pipeline local to a test.
    ThumbPipeline::Owner Owned() {
        return {[this] { return stopped.load(); }, [this] { return paused.load(); }};
    }

    TestFolder folder;
    std::atomic<bool> stopped{false}, paused{false};
    const ThumbJob job{64, 64, 0, 0};
};

TEST_F(PipelineTest, GivesEveryFileInListOrderOnAnyNumberOfWorkers) {
    std::vector<QString> paths;
    for (int i = 0; i < 24; ++i) {
        const QImage picture = RampImage(40 + 7 * i, 30 + 3 * i, i);
        paths.push_back(i % 3 == 0 ? folder.Write(QStringLiteral("%1.bmp").arg(i), EncodeWithQt(picture, "BMP"))
                                   : folder.Write(QStringLiteral("%1.jpg").arg(i), EncodeJpeg(picture, JpegKind::Baseline)));
    }
    paths.push_back(folder.FilePath("missing.jpg"));
    // With 0 workers no background thread is asked for, and TakeNext must still hand out each
    // file.
    for (const int workers : {0, 1, 8}) {
        ThumbPipeline pipeline(paths, job, workers, Owned());
        for (const QString& path : paths) {
            const std::optional<BuiltThumb> built = pipeline.TakeNext();
            ASSERT_TRUE(built.has_value());
            EXPECT_EQ(built->Built, !path.endsWith("missing.jpg")) << workers;
            // The thumbnail built alone is the yardstick, so a result given for the wrong path
            // shows, as each picture has its own size and ramp.
            EXPECT_TRUE(built->Stored == BuildThumbnail(path, job).Stored) << workers << " " << path.toStdString();
        }
    }
}

TEST_F(PipelineTest, TheLargestFileWithinReachIsStartedFirst) {
    std::vector<QString> paths = SlowFiles(4);
    paths[2] = folder.Write("large.sjp", EncodeJpeg(RampImage(40, 30, 2), JpegKind::Baseline));
    SlowBitmap::Held = true;
    SlowJpeg::Held = true;
    // The second argument gives one size per path: 1000 stands at index 2, the .sjp file. Held
    // keeps the first load from finishing, so the one worker's choice can be seen.
    ThumbPipeline pipeline(paths, {10, 10, 1000, 10}, job, 1, Owned());
    WaitUntil([] { return SlowBitmap::Waiting + SlowJpeg::Waiting == 1; });
    EXPECT_EQ(SlowJpeg::Waiting, 1);  // the one worker took the large file, not the first
    SlowBitmap::Held = false;
    SlowJpeg::Held = false;
    for (size_t i = 0; i < paths.size(); ++i) EXPECT_TRUE(pipeline.TakeNext()->Built) << i;
}

TEST_F(PipelineTest, AStopWakesTheTakerAndEndsTheDecodesInProgress) {
    SlowBitmap::DelayMs = Forever;
    constexpr int Workers = 4;
    ThumbPipeline pipeline(SlowFiles(20), job, Workers, Owned());
    auto taken = std::async(std::launch::async, [&] { return pipeline.TakeNext(); });
    WaitUntil([] { return SlowBitmap::Active == Workers; });
    stopped = true;
    ASSERT_EQ(taken.wait_for(HangBound), std::future_status::ready);
    EXPECT_FALSE(taken.get().has_value());
    pipeline.Cancel();  // returns once every decode has seen the stop
    EXPECT_EQ(SlowBitmap::Active, 0);
    EXPECT_EQ(SlowBitmap::Loads, Workers);  // no queued file was started
}

TEST_F(PipelineTest, CancelEndsTheDecodesWithoutWaitingForTheQueuedFiles) {
    SlowBitmap::DelayMs = Forever;
    ThumbPipeline pipeline(SlowFiles(20), job, 3, Owned());
    WaitUntil([] { return SlowBitmap::Active == 3; });
    // stopped stays false here, so Cancel has to reach the three decodes by itself.
    pipeline.Cancel();
    EXPECT_EQ(SlowBitmap::Active, 0);
    EXPECT_EQ(SlowBitmap::Loads, 3);
}

TEST_F(PipelineTest, APauseHoldsEveryWorkerDecodesIncludedUntilItIsLifted) {
    paused = true;
    SlowBitmap::DelayMs = Forever;
    ThumbPipeline pipeline(SlowFiles(6), job, 3, Owned());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(SlowBitmap::Loads, 0);  // nothing starts while paused

    paused = false;
    WaitUntil([] { return SlowBitmap::Active == 3; });
    paused = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // each decode reaches its next gate
    // Read after the short sleep, so passes made before the pause took hold are already counted.
    const int passes = SlowBitmap::GatePasses;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(SlowBitmap::GatePasses, passes);  // no worker goes on decoding

    // The delay goes before the pause is lifted: three decodes are still under way with it, and
    // TakeNext needs them to end.
    SlowBitmap::DelayMs = 0;
    paused = false;
    for (int i = 0; i < 6; ++i) {
        const std::optional<BuiltThumb> built = pipeline.TakeNext();
        ASSERT_TRUE(built.has_value());
        EXPECT_TRUE(built->Built);
    }
}

long VoluntarySwitches() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_nvcsw;
}

// A walk slower than its workers keeps them waiting for room: each file it takes makes room for one
// of them, and only that one is to be woken (not all of them, over and over).
TEST_F(PipelineTest, ASlowWalkWakesOneWaitingWorkerAFile) {
    constexpr int Files = 200, Workers = 8;
    ThumbPipeline pipeline(SlowFiles(Files), job, Workers, Owned());
    const long before = VoluntarySwitches();
    for (int i = 0; i < Files; ++i) {
        ASSERT_TRUE(pipeline.TakeNext()->Built);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const long perFile = (VoluntarySwitches() - before) / Files;
    EXPECT_LT(perFile, 5);  // the walk's own sleep, and one worker that sleeps and is woken
}

// An owner that reports when its pause is lifted leaves the held workers asleep meanwhile.
TEST_F(PipelineTest, AWatchedPauseLetsTheWorkersSleepUntilItIsLifted) {
    std::function<void()> wake;
    ThumbPipeline::Owner owner = Owned();
    owner.Watch = [&](std::function<void()> call) { wake = std::move(call); };
    paused = true;
    constexpr int Files = 16;
    ThumbPipeline pipeline(SlowFiles(Files), job, 8, owner);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the workers reach their wait
    const long before = VoluntarySwitches();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LT(VoluntarySwitches() - before, 20);  // not every few milliseconds
    ASSERT_TRUE(wake);
    paused = false;
    wake();
    for (int i = 0; i < Files; ++i) EXPECT_TRUE(pipeline.TakeNext()->Built);
}

std::vector<QString> LargeProgressiveJpegs(const TestFolder& folder) {
    std::vector<QString> paths;
    for (int i = 0; i < 8; ++i)
        paths.push_back(folder.Write(QStringLiteral("%1.sjp").arg(i),
                                     EncodeJpeg(RampImage(1200, 800, i), JpegKind::Progressive)));
    return paths;
}

TEST_F(PipelineTest, TheBudgetBoundsWhatIsDecodedAtOnce) {
    const std::vector<QString> paths = LargeProgressiveJpegs(folder);
    SlowJpeg::DelayMs = 20;
    constexpr int64_t OnePicture = 6LL << 20;  // each picture takes about 3.6 MB
    ThumbPipeline pipeline(paths, job, 4, Owned(), {OnePicture, 64LL << 20});
    for (size_t i = 0; i < paths.size(); ++i) EXPECT_TRUE(pipeline.TakeNext()->Built);
    EXPECT_EQ(SlowJpeg::MostActive, 1);

    SlowJpeg::ResetCounts();
    ThumbPipeline alone(paths, job, 4, Owned(), {1LL << 20, 64LL << 20});  // each needs more than the budget
    for (size_t i = 0; i < paths.size(); ++i) EXPECT_TRUE(alone.TakeNext()->Built);
    EXPECT_EQ(SlowJpeg::MostActive, 1);

    ThumbPipeline tooSmall(paths, job, 4, Owned(), {1LL << 20, 1LL << 20});
    for (size_t i = 0; i < paths.size(); ++i) EXPECT_FALSE(tooSmall.TakeNext()->Loaded);
}

// The pictures of a printed page, decoded ahead, share decode memory as the builds do.
TEST_F(PipelineTest, APrintedPagesPicturesShareTheBudget) {
    std::vector<CellPictures::Job> jobs;
    for (const QString& path : LargeProgressiveJpegs(folder)) jobs.push_back({path, QSize(300, 200)});
    SlowJpeg::DelayMs = 20;
    const auto drawn = [&](DecodeMemory::Limits memory, bool built) {
        SlowJpeg::ResetCounts();
        CellPictures pictures(jobs, 4, memory);
        for (size_t i = 0; i < jobs.size(); ++i) EXPECT_EQ(pictures.Take(i, [] {}).Built, built) << i;
    };
    drawn({6LL << 20, 64LL << 20}, true);
    EXPECT_EQ(SlowJpeg::MostActive, 1);
    drawn({64LL << 20, 64LL << 20}, true);
    EXPECT_GT(SlowJpeg::MostActive, 1);
    drawn({1LL << 20, 1LL << 20}, false);
}

}  // namespace
