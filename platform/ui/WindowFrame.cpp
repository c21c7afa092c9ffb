/*
 * Measures a window's frame as the gaps between its outer and client rectangles, and clamps a
 * frame's position to an area.
 */
#include "platform/ui/WindowFrame.h"

#include <QWidget>
#include <algorithm>

namespace {

QMargins OwnFrame(const QWidget& window) {
    const QRect frame = window.frameGeometry(), client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

}  // namespace

QMargins FrameMargins(const QWidget& window, const QWidget* like) {
    const QMargins own = OwnFrame(window);
    return own.isNull() && like ? OwnFrame(*like) : own;
}

QPoint KeptInside(const QRect& frame, const QRect& area) {
    // right() is left + width - 1, hence the + 1: with area 0 to 99, a frame 30 wide at 90 moves
    // to 70. The outer max comes last, so an oversized frame starts at area.left().
    return {std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())),
            std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()))};
}
