/*
 * Turns Win32-style z-order requests into Qt window hints and raise() or lower() calls. Stacking()
 * hands out whatever current points at: the built-in HintStacking, or the service last given to
 * SetWindowStacking.
 */
#include "platform/ui/WindowStacking.h"

namespace {

class HintStacking : public WindowStacking {
public:
    void SetWindowPos(QWidget& window, ZOrderPlace insertAfter, unsigned flags) override {
        if (flags & SWP_NOZORDER) return;
        switch (insertAfter) {
        case ZOrderPlace::HWND_TOPMOST: SetHints(window, true, false); break;
        case ZOrderPlace::HWND_NOTOPMOST: SetHints(window, false, false); break;
        case ZOrderPlace::HWND_BOTTOM:
            SetHints(window, false, true);
            // SetHints returns early when the bottom hint is already set, so this call is what
            // moves the window down on a repeated request.
            window.lower();
            break;
        case ZOrderPlace::HWND_TOP: window.raise(); break;
        }
    }

private:
    // Changing the hints of a shown window hides it; it is shown again, and only on a real change.
    static void SetHints(QWidget& window, bool onTop, bool onBottom) {
        const Qt::WindowFlags old = window.windowFlags();
        // Both hints are cleared first, so the two are never set together.
        Qt::WindowFlags wanted = old & ~(Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint);
        if (onTop) wanted |= Qt::WindowStaysOnTopHint;
        if (onBottom) wanted |= Qt::WindowStaysOnBottomHint;
        if (wanted == old) return;
        const bool visible = window.isVisible();
        window.setWindowFlags(wanted);
        if (visible) window.show();
    }
};

HintStacking realService;
// Not owned, and never null: SetWindowStacking replaces nullptr with realService.
WindowStacking* current = &realService;

}  // namespace

WindowStacking& Stacking() { return *current; }

void SetWindowStacking(WindowStacking* service) { current = service ? service : &realService; }
