/*
 * Checks how stored window bounds are applied and read back, how the stacking setting turns into
 * requests, and which fields the version box shows. ApplyWindowPlacement takes the bounds from
 * global settings, corrects them there and places both windows; StoreWindowPlacement copies the
 * windows' bounds back. The globals outlive a test, so the Placement fixture resets the shared
 * ones and the tests set the rest before each call. BusyWatch stands in for the window stacking
 * and records its requests.
 */
#include "platform/text/Convert.h"
#include "platform/ui/WindowStacking.h"
#include "settings/ProgramGlobals.h"
#include "settings/WindowPlacement.h"
#include "support/TestFolder.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The origin is first raised to 0 and then lowered to screen minus extent, so the second bound
// wins. With 300 on 768, 2000 becomes 468; with 1000 on 768, even -50 ends at -232.
TEST(WindowPlacement, OriginsClampLowBoundFirst) {
    const struct {
        int32_t origin, extent, screen, expected;
    } cases[] = {
        {-50, 300, 768, 0},     {2000, 300, 768, 468}, {100, 1000, 768, -232}, {-50, 1000, 768, -232},
        {5000, 128, 1024, 896}, {10, 300, 768, 10},    {468, 300, 768, 468},
    };
    for (const auto& c : cases) {
        int32_t origin = c.origin;
        ClampWindowOrigin(origin, c.extent, c.screen);
        EXPECT_EQ(origin, c.expected) << c.origin << " " << c.extent << " " << c.screen;
    }
}

class Placement : public ::testing::Test {
protected:
    Placement() {
        // Origins are clamped against these two globals, whatever the real screen is; sizes are
        // limited by the real screen's available area.
        ScreenWidth = 1024;
        ScreenHeight = 768;
        ExeDir = dir.Path();
        ThumbWidth = StartThumbSize;
        ThumbHeight = StartThumbSize;
        // With no folder set, the placement fills in DATA.QMB under ExeDir.
        val_fir.clear();
    }
    TestFolder dir;
    QWidget mainWindow, folderView;
};

// No stored size makes a window larger than the screen's area for windows.
TEST_F(Placement, SizesAreBroughtIntoTheAvailableArea) {
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    // Both -5 and 0 become 1, so a window never ends up without an area. A width one pixel too
    // large is cut without changing the height.
    const struct {
        int32_t width, height, expectedWidth, expectedHeight;
    } cases[] = {
        {2147483647, 2147483647, available.width(), available.height()},
        {-5, 0, 1, 1},
        {available.width() + 1, 300, available.width(), 300},
        {400, 300, 400, 300},
    };
    for (const auto& c : cases) {
        main_width = trv_width = c.width;
        main_height = trv_height = c.height;
        main_top = main_left = trv_top = trv_left = 0;
        ApplyWindowPlacement(mainWindow, folderView, [] {});
        EXPECT_EQ(QSize(main_width, main_height), QSize(c.expectedWidth, c.expectedHeight)) << c.width << " " << c.height;
        EXPECT_EQ(QSize(trv_width, trv_height), QSize(c.expectedWidth, c.expectedHeight));
        EXPECT_EQ(mainWindow.size(), QSize(c.expectedWidth, c.expectedHeight));
        EXPECT_EQ(folderView.size(), QSize(c.expectedWidth, c.expectedHeight));
    }
}

TEST_F(Placement, ApplyClampsBothWindowsAndTheProgressPosition) {
    // Heights within the available area, so that only the origins are clamped.
    const int32_t tall = std::min(QGuiApplication::primaryScreen()->availableGeometry().height(), 1000);
    val_titlewait = 20000;
    // The top becomes 768 - 300 = 468 and the left 0.
    main_top = 2000, main_left = -50, main_width = 500, main_height = 300;
    // The left becomes 1024 - 200 = 824. The top stays 100 while the height is at most 668; a
    // height of 1000 moves it to -232.
    trv_top = 100, trv_left = 1000, trv_width = 200, trv_height = tall;
    prv_top = -5, prv_left = 5000;
    val_cSizeX = 300, val_cSizeY = 96;
    int marked = 0;
    // By the time the callback runs, the data folder must exist.
    ApplyWindowPlacement(mainWindow, folderView, [&] {
        ++marked;
        EXPECT_TRUE(QFileInfo(DataDir).isDir());
    });
    EXPECT_EQ(val_titlewait, MaxTitleWait);
    EXPECT_EQ((QRect(mainWindow.pos(), mainWindow.size())), QRect(0, 468, 500, 300));
    EXPECT_EQ((QRect(folderView.pos(), folderView.size())), QRect(824, std::min(100, 768 - tall), 200, tall));
    EXPECT_EQ(main_top, 468);
    EXPECT_EQ(main_left, 0);
    EXPECT_EQ(trv_top, std::min(100, 768 - tall));
    EXPECT_EQ(trv_left, 824);
    // The progress window is clamped with the start size, whatever the setting.
    EXPECT_EQ(prv_top, 0);
    // 1024 - 128 = 896. The width of 300 set above would have given 724, so the new thumbnail size
    // may take effect only after this clamp.
    EXPECT_EQ(prv_left, 896);
    EXPECT_EQ(ThumbWidth, 300);
    EXPECT_EQ(ThumbHeight, 96);
    EXPECT_EQ(val_fir, dir.FilePath("DATA.QMB"));
    EXPECT_EQ(marked, 1);
}

TEST_F(Placement, ShortWaitsStayAndStoreReadsTheActualBounds) {
    // The wait has an upper limit only: even -5 is left as it is.
    for (int32_t wait : {0, -5, 10000}) {
        val_titlewait = wait;
        ApplyWindowPlacement(mainWindow, folderView, [] {});
        EXPECT_EQ(val_titlewait, wait);
    }
    mainWindow.move(30, 40);
    mainWindow.resize(350, 250);
    // Storing does not clamp, so a left of -10 and a height of 2000 are kept as they are.
    folderView.move(-10, 5);
    folderView.resize(180, 2000);
    StoreWindowPlacement(mainWindow, folderView);
    // The lists start with the top, so move(30, 40) appears as 40, 30.
    EXPECT_EQ((std::vector<int32_t>{main_top, main_left, main_width, main_height}), (std::vector<int32_t>{40, 30, 350, 250}));
    EXPECT_EQ((std::vector<int32_t>{trv_top, trv_left, trv_width, trv_height}), (std::vector<int32_t>{5, -10, 180, 2000}));
}

TEST_F(Placement, BareDataFolderNameEndsThePlacement) {
    // The folder cannot be created from this bare name, and the exception leaves before the
    // callback is reached.
    val_fir = QStringLiteral("no-such-thumbs-folder");
    int marked = 0;
    try {
        ApplyWindowPlacement(mainWindow, folderView, [&] { ++marked; });
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ﾃﾞｨﾚｸﾄﾘを作成することができません"));
    }
    EXPECT_EQ(marked, 0);
}

// Records each request with the value of ZOrderBusy at that moment.
class BusyWatch : public WindowStacking {
public:
    // The watch is installed for its own lifetime; passing nullptr at the end keeps later requests
    // from reaching a destroyed object.
    BusyWatch() { SetWindowStacking(this); }
    ~BusyWatch() override { SetWindowStacking(nullptr); }
    void SetWindowPos(QWidget&, ZOrderPlace after, unsigned flags) override {
        EXPECT_EQ(ZOrderBusy, 1);
        calls.emplace_back(after, flags);
    }
    std::vector<std::pair<ZOrderPlace, unsigned>> calls;
};

// Values 0 and 1 ask for normal and topmost placement, 2 and 3 both for the bottom without
// activation, and 7 and -1 for nothing. The busy mark is 1 during a request and 0 again
// afterwards.
TEST(WindowZOrder, PosChoosesThePlacementWhileBusyIsSet) {
    const struct {
        int32_t pos;
        std::vector<std::pair<ZOrderPlace, unsigned>> calls;
    } cases[] = {
        {0, {{ZOrderPlace::HWND_NOTOPMOST, SWP_NOMOVE | SWP_NOSIZE}}},
        {1, {{ZOrderPlace::HWND_TOPMOST, SWP_NOMOVE | SWP_NOSIZE}}},
        {2, {{ZOrderPlace::HWND_BOTTOM, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE}}},
        {3, {{ZOrderPlace::HWND_BOTTOM, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE}}},
        {7, {}},
        {-1, {}},
    };
    QWidget window;
    for (const auto& c : cases) {
        BusyWatch watch;
        pos = c.pos;
        ApplyWindowZOrder(window);
        EXPECT_EQ(watch.calls, c.calls) << c.pos;
        EXPECT_EQ(ZOrderBusy, 0);
    }
}

TEST(WindowZOrder, HintsFollowThePlacementAndKeepTheWindowShown) {
    QWidget window;
    window.show();
    Stacking().SetWindowPos(window, ZOrderPlace::HWND_TOPMOST, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    // Qt hides a window when its flags change, so it has to be shown again after the hint is set.
    EXPECT_TRUE(window.isVisible());
    Stacking().SetWindowPos(window, ZOrderPlace::HWND_BOTTOM, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The hint for the top must go when the one for the bottom is set, as they contradict each
    // other.
    EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnBottomHint);
    EXPECT_TRUE(window.isVisible());
    Stacking().SetWindowPos(window, ZOrderPlace::HWND_NOTOPMOST, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_FALSE(window.windowFlags() & (Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint));
}

TEST(VersionBox, FieldsComeFromTheVersionBlock) {
    const VersionBoxFields own = ReadVersionBoxFields(ProgramVersionInfo());
    // The minor number is padded to two digits, so 8 appears as "1.08".
    const QString line = own.InternalNameText + " for " + own.PlatformText + "  Ver " + QString::number(own.MajorVersion) +
                         "." + QString::asprintf("%.2d", own.MinorVersion);
    EXPECT_EQ(line, "Quimbo for win32  Ver 1.08");
    EXPECT_EQ(own.CopyrightText, "QUIMBO");

    const VersionBoxFields odd = ReadVersionBoxFields({{"LegalCopyright", "NoBlank"},
                                                       {"FileVersion", "12.5"},
                                                       {"FileDescription", "Quimbo on linux"}});
    EXPECT_TRUE(odd.InternalNameText.isEmpty());
    EXPECT_TRUE(odd.CopyrightText.isEmpty());
    EXPECT_EQ(odd.MajorVersion, 12);
    EXPECT_EQ(odd.MinorVersion, 5);
    EXPECT_EQ(odd.PlatformText, "mbo on linux");

    // A version needs exactly two numeric parts; these have one, three, a word and none.
    for (const char* version : {"1", "1.0.8", "one.08", ""}) {
        EXPECT_THROW(ReadVersionBoxFields({{"FileVersion", version}}), EConvertError) << version;
    }
}

}  // namespace
