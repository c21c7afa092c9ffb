/*
 * Brings the stored window settings into range, puts them on the windows, and reads the windows'
 * bounds back into the same variables. ApplyWindowPlacement sends both windows through
 * PlaceClamped, which corrects the setting variables in place before it moves anything;
 * StoreWindowPlacement goes the other way and writes the variables only, not the registry. The
 * z-order setting and the version texts are handled separately from this.
 */
#include "settings/WindowPlacement.h"

#include "platform/text/Convert.h"
#include "platform/ui/WindowStacking.h"
#include "settings/ProgramGlobals.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

int32_t ZOrderBusy = 0;

namespace {

// The program's own version block; the box reads its values from here.
const VersionInfoBlock OwnVersionInfo{
    {QStringLiteral("InternalName"), QStringLiteral("Quimbo")},
    {QStringLiteral("LegalCopyright"), QStringLiteral("QUIMBO Copyright(C) ostrel")},
    {QStringLiteral("FileVersion"), QStringLiteral("1.08")},
    {QStringLiteral("FileDescription"), QStringLiteral("Quimbo for win32")},
};

// What windows may cover: the primary screen's area without the desktop's panels.
QSize AvailableArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize(ScreenWidth, ScreenHeight);
}

void PlaceClamped(QWidget& window, int32_t& top, int32_t& left, int32_t& width, int32_t& height) {
    // The size comes first, because both origins are clamped against the size that results.
    ClampWindowSize(width, height, AvailableArea());
    ClampWindowOrigin(top, height, ScreenHeight);
    ClampWindowOrigin(left, width, ScreenWidth);
    SetWindowBounds(window, top, left, width, height);
}

}  // namespace

void ClampWindowOrigin(int32_t& origin, int32_t extent, int32_t screen) {
    if (origin < 0) origin = 0;
    // Computed in 64 bits, since a negative extent could overflow the 32-bit difference. On a
    // screen of 1080, extent 300 and origin 900 give high 780, so the origin becomes 780; extent
    // 1200 gives -120.
    const int64_t high = int64_t(screen) - extent;
    if (high < origin) origin = int32_t(std::max<int64_t>(high, INT32_MIN));
}

void ClampWindowSize(int32_t& width, int32_t& height, QSize available) {
    // The inner max keeps std::clamp's bounds in order: an available width of 0 still gives a
    // width of 1.
    width = std::clamp<int32_t>(width, 1, std::max(1, available.width()));
    height = std::clamp<int32_t>(height, 1, std::max(1, available.height()));
}

void SetWindowBounds(QWidget& window, int32_t top, int32_t left, int32_t width, int32_t height) {
    window.move(left, top);
    window.resize(width, height);
}

void ApplyWindowPlacement(QWidget& mainWindow, QWidget& folderView, const std::function<void()>& markSortMenu) {
    if (val_titlewait > MaxTitleWait) val_titlewait = MaxTitleWait;
    PlaceClamped(mainWindow, main_top, main_left, main_width, main_height);
    PlaceClamped(folderView, trv_top, trv_left, trv_width, trv_height);
    // The progress window opens later at these values; the thumbnail size is still the start size here.
    ClampWindowOrigin(prv_top, ThumbHeight, ScreenHeight);
    ClampWindowOrigin(prv_left, ThumbWidth, ScreenWidth);
    ThumbWidth = val_cSizeX;
    ThumbHeight = val_cSizeY;
    EnsureDataFolder(true);
    markSortMenu();
}

// QWidget's x and y include the frame while width and height leave it out, which is what move and
// resize take in SetWindowBounds.
void StoreWindowPlacement(const QWidget& mainWindow, const QWidget& folderView) {
    main_top = mainWindow.y();
    main_left = mainWindow.x();
    main_width = mainWindow.width();
    main_height = mainWindow.height();
    trv_top = folderView.y();
    trv_left = folderView.x();
    trv_width = folderView.width();
    trv_height = folderView.height();
}

void ApplyWindowZOrder(QWidget& appWindow) {
    ZOrderBusy = 1;
    // Values 2 and 3 act alike; a value outside 0 to 3 leaves the window's place as it is.
    switch (pos) {
    case 0: Stacking().SetWindowPos(appWindow, ZOrderPlace::HWND_NOTOPMOST, SWP_NOMOVE | SWP_NOSIZE); break;
    case 1: Stacking().SetWindowPos(appWindow, ZOrderPlace::HWND_TOPMOST, SWP_NOMOVE | SWP_NOSIZE); break;
    case 2:
    case 3:
        Stacking().SetWindowPos(appWindow, ZOrderPlace::HWND_BOTTOM, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        break;
    default: break;
    }
    ZOrderBusy = 0;
}

VersionInfoBlock ProgramVersionInfo() { return OwnVersionInfo; }

VersionBoxFields ReadVersionBoxFields(const VersionInfoBlock& info) {
    VersionBoxFields fields;
    fields.InternalNameText = info.value(QStringLiteral("InternalName"));
    const QString copyright = info.value(QStringLiteral("LegalCopyright"));
    const qsizetype blank = copyright.indexOf(u' ');
    // Only the first word is kept, here "QUIMBO"; a text without a blank gives an empty field.
    fields.CopyrightText = blank < 0 ? QString() : copyright.left(blank);
    const QString version = info.value(QStringLiteral("FileVersion"));
    const qsizetype point = version.indexOf(u'.');
    // "1.08" gives major 1 and minor 8. Without a point the major text is empty, and StrToInt
    // raises.
    fields.MajorVersion = StrToInt(point < 0 ? QString() : version.left(point));
    fields.MinorVersion = StrToInt(version.mid(point + 1));
    const QString description = info.value(QStringLiteral("FileDescription"));
    const qsizetype forAt = description.indexOf(QStringLiteral("for "));
    // "Quimbo for win32" has "for " at 7, so the text from 11 on, "win32", is taken.
    fields.PlatformText = description.mid(forAt < 0 ? 3 : forAt + 4);
    return fields;
}
