#pragma once
// Putting the saved window settings into effect and back, the z-order setting, and the version
// information handed to the version box.
#include <QHash>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

// 1 while ApplyWindowZOrder runs.
extern int32_t ZOrderBusy;

constexpr int32_t MaxTitleWait = 10000;  // milliseconds; a longer start-up wait is cut to this

// Moves origin into 0 .. screen - extent, the low bound first: a window larger than the screen ends
// with a negative origin.
void ClampWindowOrigin(int32_t& origin, int32_t extent, int32_t screen);

// Brings a stored size into 1 .. the available area, so that no setting makes a window larger
// than what can be shown.
void ClampWindowSize(int32_t& width, int32_t& height, QSize available);

// Caps val_titlewait; clamps and applies the bounds of the main window and the folder view window;
// clamps the progress window's position; sets the thumbnail size in use from the settings; makes the
// central data folder; then markSortMenu.
void ApplyWindowPlacement(QWidget& mainWindow, QWidget& folderView, const std::function<void()>& markSortMenu);
// The current bounds of both windows into main_top .. main_height and trv_top .. trv_height.
void StoreWindowPlacement(const QWidget& mainWindow, const QWidget& folderView);

// Top, left, width and height as the settings keep them: the window's origin and its client size.
void SetWindowBounds(QWidget& window, int32_t top, int32_t left, int32_t width, int32_t height);

// Places the application's window in the z-order that pos asks for.
void ApplyWindowZOrder(QWidget& appWindow);

// The version information of the program, by value name ("InternalName", "FileVersion", ...).
using VersionInfoBlock = QHash<QString, QString>;
VersionInfoBlock ProgramVersionInfo();

// What the version box is handed.
struct VersionBoxFields {
    QString InternalNameText;
    QString CopyrightText;
    int32_t MajorVersion = 0;
    int32_t MinorVersion = 0;
    QString PlatformText;
};
// Raises EConvertError when "FileVersion" is not two decimal integers joined by a point.
VersionBoxFields ReadVersionBoxFields(const VersionInfoBlock& info);
