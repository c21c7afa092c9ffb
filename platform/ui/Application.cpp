/*
 * Extends the Qt application with hint filtering, a message box for exceptions that leave an event
 * handler, and orderly termination. A termination signal takes two paths out of its handler: a
 * flag that can be polled at once, and a byte in a socket pair that wakes either a wait or the
 * event loop. The flag, the pair and the process-wide mark are file-level state, so signals can be
 * caught before an application object exists. Tool tips, status tips and exceptions all pass
 * through the one override of notify.
 */
#include "platform/ui/Application.h"

#include "platform/text/Errors.h"
#include "platform/ui/MessageService.h"

#include <QLibraryInfo>
#include <QSocketNotifier>
#include <QStatusTipEvent>
#include <QTranslator>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const char* const FormShowHintProperty = "quimboShowHint";
const int TerminationSignals[] = {SIGTERM, SIGINT};

// The signal handler only sets the request and writes a byte; the notifier reads it on the
// user-interface thread.
int signalPipe[2] = {-1, -1};
// This type can be written in a signal handler and read outside it without a torn value.
volatile sig_atomic_t terminationRequested = 0;
bool caughtForProcess = false;

// A full channel fails the write; the interrupted code must not see that in errno.
void OnSignal(int) {
    const int savedErrno = errno;
    terminationRequested = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

bool OpenSignalPipe() {
    // A pair that is already open is kept, so bytes written before a handler was installed are
    // still there for the notifier.
    if (signalPipe[0] >= 0) return true;
    return ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalPipe) == 0;
}

void DrainSignalPipe() {
    char bytes[16];
    // Ends only because the socket is non-blocking: with 20 bytes waiting, the reads give 16, then
    // 4, then fail.
    while (signalPipe[0] >= 0 && ::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
}

void UnblockTerminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : TerminationSignals) sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void SetSignalAction(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // System calls that can be restarted go on after the signal instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : TerminationSignals) sigaction(signal, &action, nullptr);
}

QString MessageOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

bool HintsAllowedFor(QObject* receiver) {
    const QWidget* widget = qobject_cast<QWidget*>(receiver);
    if (!widget) return true;
    const QVariant allowed = widget->window()->property(FormShowHintProperty);
    // A window that never set the property yields an invalid value, which counts as allowed.
    return !allowed.isValid() || allowed.toBool();
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Qt's own dialogs (files, folders, colours, fonts, the printer) speak the program's language;
    // without the translation installed they stay in English.
    auto* qtTranslation = new QTranslator(this);
    if (qtTranslation->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTranslation);
}

TApplication::~TApplication() { HandleTerminationSignals(nullptr); }

TApplication* TApplication::Instance() { return qobject_cast<TApplication*>(QCoreApplication::instance()); }

void TApplication::SetFormShowHint(QWidget& form, bool on) { form.setProperty(FormShowHintProperty, on); }

void TApplication::ShowException(std::exception_ptr error) {
    Messages().Show(MsgKind::Error, Title(), ExceptionMessage(error), MsgButtons::Ok);
}

QString TApplication::ExceptionMessage(std::exception_ptr error) { return MessageOf(error); }

void TApplication::CatchTerminationSignals() {
    if (!OpenSignalPipe()) return;
    caughtForProcess = true;
    SetSignalAction(OnSignal);
    // Comes last, because a signal that was pending while blocked is delivered here and must meet
    // OnSignal, not the default action that ends the process.
    UnblockTerminationSignals();
}

bool TApplication::TerminationRequested() { return terminationRequested != 0; }

void TApplication::WaitUnlessTerminated(int ms) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    while (!TerminationRequested()) {
        // The cast drops fractions, so with 0.4 ms left this is 0 and the wait ends. Recomputing
        // it each round keeps the total right when poll returns early.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return;
        if (signalPipe[0] < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(left));
            return;
        }
        // The signal's byte wakes the wait; it stays in the channel for the notifier.
        pollfd channel{signalPipe[0], POLLIN, 0};
        ::poll(&channel, 1, int(left));
    }
}

void TApplication::HandleTerminationSignals(std::function<void()> handler) {
    onTerminationSignal_ = std::move(handler);
    if (!onTerminationSignal_) {
        signalNotifier_.reset();
        DrainSignalPipe();
        terminationRequested = 0;
        // Signals caught for the whole process keep their action and the pair; without a pair
        // there is nothing to undo.
        if (caughtForProcess || signalPipe[0] < 0) return;
        // The default actions return before the descriptors close, so OnSignal can't write to a
        // closed or reused number.
        SetSignalAction(SIG_DFL);
        for (int& fd : signalPipe) ::close(std::exchange(fd, -1));
        return;
    }
    // A new handler needs no new notifier, since the lambda below reads the member each time it
    // fires.
    if (signalNotifier_) return;
    if (!OpenSignalPipe()) return;
    signalNotifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(signalNotifier_.get(), &QSocketNotifier::activated, this, [this] {
        // Emptying the channel first turns several quick signals into one call and stops the
        // notifier from firing again for the same bytes.
        DrainSignalPipe();
        if (onTerminationSignal_) onTerminationSignal_();
    });
    SetSignalAction(OnSignal);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    switch (event->type()) {
    case QEvent::ToolTip:
        // Returning true reports the event as handled without delivering it, so the receiver shows
        // no tool tip.
        if (!showHint_ || !HintsAllowedFor(receiver)) return true;
        break;
    case QEvent::StatusTip: SetHint(static_cast<QStatusTipEvent*>(event)->tip()); break;
    default: break;
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        return true;
    }
}

void TApplication::SetHint(const QString& hint) {
    if (hint == hint_) return;
    hint_ = hint;
    if (OnHint) OnHint(this);
}
