#pragma once
// The z-order of top-level windows, behind an interface so that tests can record the requests.
//
// A window manager decides the stacking; the program can only ask through window hints. A hint the
// window manager ignores is left as it is: the request is not repeated.
#include <QWidget>
#include <cstdint>

// Where a window goes in the z-order, with the stored values of the requests.
enum class ZOrderPlace : intptr_t { HWND_TOP = 0, HWND_BOTTOM = 1, HWND_TOPMOST = -1, HWND_NOTOPMOST = -2 };

// Flags of a placement request.
enum SetWindowPosFlag : unsigned { SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_NOZORDER = 0x4, SWP_NOACTIVATE = 0x10 };

class WindowStacking {
public:
    virtual ~WindowStacking() = default;
    // Places window after insertAfter; only the z-order is acted on (SWP_NOZORDER: nothing).
    virtual void SetWindowPos(QWidget& window, ZOrderPlace insertAfter, unsigned flags) = 0;
};

// The service in use: the real one unless a test installed another.
WindowStacking& Stacking();
// Installs a service (nullptr restores the real one); the caller keeps ownership.
void SetWindowStacking(WindowStacking* service);
