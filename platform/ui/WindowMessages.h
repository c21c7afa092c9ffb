#pragma once
// Window messages between threads: posted messages, sent messages and synchronised calls, all
// handled on the user-interface thread (the thread of the application object).
//
// Posted messages wait in one queue; sent messages from other threads and synchronised calls wait
// in a second one. The user-interface thread serves both from the Qt event loop and from
// ProcessMessages; waits for another thread (TThread::WaitFor) serve only the second, so a thread
// blocked in a send or a synchronised call can always finish.
// The application object must outlive every window and thread that uses this.
#include <cstdint>
#include <exception>
#include <functional>

// A registered window; 0 is no window. Handles fit in 32 bits and are unique among live processes.
using WindowHandle = intptr_t;

// Message numbers keep their Windows values.
constexpr unsigned WM_APP = 0x8000;
constexpr unsigned WM_MOUSENOTIFY = WM_APP;
constexpr unsigned WM_CALLRESULT = WM_APP + 1;
constexpr unsigned WM_THUMBREADY = 0x8803;
constexpr unsigned WM_THREADSTATUS = 0x8804;
constexpr unsigned WM_STOPSLIDESHOW = 0x8805;
constexpr unsigned WM_REFRESHFOLDER = 0x8806;

// A window's message handler; always called on the user-interface thread.
using MessageHandler = std::function<intptr_t(unsigned msg, intptr_t wParam, intptr_t lParam)>;

// Registers a window's handler and returns its new handle (never 0).
WindowHandle RegisterWindow(MessageHandler handler);
// Forgets a window: its queued posts are dropped, sends waiting for it return 0, and later posts
// and sends to the handle do nothing.
void UnregisterWindow(WindowHandle handle);

// Queues a message for the window and returns at once; false when the handle is not registered.
bool PostMessage(WindowHandle handle, unsigned msg, intptr_t wParam, intptr_t lParam);
// On the user-interface thread calls the handler directly (re-entrantly); from another thread queues
// the message and blocks until the handler returned. Returns the handler's result, or 0 at once for
// a handle that is not registered. An exception of the handler reaches the sender.
intptr_t SendMessage(WindowHandle handle, unsigned msg, intptr_t wParam, intptr_t lParam);
// Runs call on the user-interface thread and blocks until it ran; directly when already there.
// An exception of the call reaches the caller.
void Synchronize(const std::function<void()>& call);

// User-interface thread only (elsewhere they do nothing): ProcessMessages handles the sent messages,
// synchronised calls, posted messages and Qt events pending now; ServeSentMessages only the sent
// messages and synchronised calls pending now.
void ProcessMessages();
void ServeSentMessages();

// For waits of the layer. On the user-interface thread: serves sent messages and synchronised calls
// until done() holds; elsewhere only waits for it. done() is checked under the queue's lock, so whoever
// makes it true must call WakeMessageWaits afterwards.
void ServeSentMessagesUntil(const std::function<bool()>& done);
void WakeMessageWaits();

bool IsUiThread();

// Receives the exceptions that escape posted-message handlers (no one waits for those); the default
// writes the message to stderr. nullptr restores the default.
void SetMessageErrorHandler(std::function<void(std::exception_ptr)> handler);
