/*
 * Maps a stored setting to the stay-on-top or stay-at-bottom hint and sets it on the window,
 * leaving its other flags alone.
 */
#include "platform/ui/WindowZOrder.h"

#include <QWidget>

void ApplyZOrderSetting(QWidget& window, int setting) {
    bool onTop = false;
    bool atBottom = false;
    switch (static_cast<ZOrderSetting>(setting)) {
    case ZOrderSetting::Normal: break;
    case ZOrderSetting::OnTop: onTop = true; break;
    case ZOrderSetting::Bottom:
    case ZOrderSetting::BottomAlt: atBottom = true; break;
    default: return;
    }
    // Read before setWindowFlags hides the window; read afterwards, it would no longer tell
    // whether to show it again.
    const bool visible = window.isVisible();
    Qt::WindowFlags flags = window.windowFlags() & ~(Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint);
    if (onTop) flags |= Qt::WindowStaysOnTopHint;
    if (atBottom) flags |= Qt::WindowStaysOnBottomHint;
    if (flags == window.windowFlags()) return;
    window.setWindowFlags(flags);
    if (visible) window.show();
}
