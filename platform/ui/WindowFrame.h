#pragma once
// The frame that a window manager puts around a top-level window.
#include <QMargins>
#include <QPoint>
#include <QRect>

class QWidget;

// What the frame adds around the window's client area. A window not framed yet is taken to get the
// frame of like, a framed window of the same kind (nullptr: none).
QMargins FrameMargins(const QWidget& window, const QWidget* like = nullptr);
// Where a frame moves to lie inside area: as near to where it is as it can, its top left corner in
// the area when it is larger.
QPoint KeptInside(const QRect& frame, const QRect& area);
