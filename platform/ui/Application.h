#pragma once
// The application object: title, hints, Qt's own texts in Japanese, the shown message of a command
// that failed while the event loop runs, and the termination signals.
#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

class QSocketNotifier;

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // The running application object, or nullptr when there is none of this class.
    static TApplication* Instance();

    // The title is the application name.
    static QString Title() { return applicationName(); }

    // Tool tips for the whole application; a window can switch its own off with SetFormShowHint.
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool on) { showHint_ = on; }
    static void SetFormShowHint(QWidget& form, bool on);
    // The hint of the control under the pointer, empty when it has none; OnHint fires on each change.
    const QString& Hint() const { return hint_; }
    std::function<void(QObject* sender)> OnHint;

    // Shows the message of a failure as for a command that failed: an error box titled with the title.
    static void ShowException(std::exception_ptr error);
    // The message that box shows.
    static QString ExceptionMessage(std::exception_ptr error);

    // From now to the end of the process SIGTERM and SIGINT only leave a request: called first thing,
    // before the application object, so that no signal of the start-up can kill the process. Also
    // lets through the two signals if the starting process had blocked them.
    static void CatchTerminationSignals();
    // A termination signal came since the signals were caught or the last handler was dropped.
    static bool TerminationRequested();
    // Waits up to ms milliseconds; returns at once when a termination signal came or comes meanwhile.
    static void WaitUnlessTerminated(int ms);

    // SIGTERM and SIGINT then call handler on the user-interface thread from the event loop, even
    // when they arrive before it runs; nullptr forgets the request and, unless the signals are caught
    // for the whole process, gives both signals their default actions back.
    void HandleTerminationSignals(std::function<void()> handler);

    // Delivers every event; an exception that a handler lets out is shown and the loop goes on.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void SetHint(const QString& hint);

    bool showHint_ = true;
    QString hint_;
    std::function<void()> onTerminationSignal_;
    std::unique_ptr<QSocketNotifier> signalNotifier_;
};
