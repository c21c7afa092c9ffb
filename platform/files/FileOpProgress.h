#pragma once
// The progress window of a file operation. It opens once the work has gone on for a second without
// a question, never while a question or error box of the operation is open, and then keeps the
// program's other windows from input. Before it opens the program's windows keep drawing and their
// timers run, while the user's input waits.
#include "platform/files/FileCopy.h"

#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QDialog;
class QLabel;
class QProgressBar;

class FileOpProgress {
public:
    // Without a widget application there is no window and the work runs where it is called.
    FileOpProgress(const QString& title, int count);
    ~FileOpProgress();
    FileOpProgress(const FileOpProgress&) = delete;
    FileOpProgress& operator=(const FileOpProgress&) = delete;

    // Before the file of that index: serves what is pending. False once the user cancelled.
    bool At(int index, const QString& path);
    // Runs work off the user-interface thread, which meanwhile serves its events. work gets a ticker
    // for the bytes of the current file, which returns false once the user cancelled.
    int Run(const std::function<int(const CopyTicker&)>& work);
    bool Cancelled() const { return cancelled_ || abandoned_; }
    // The program ends: every operation, running or to come, stops as if cancelled.
    static void AbandonAll() { abandoned_ = true; }

    // While one lives, a box of the operation is open: the window is hidden, and opens again only
    // after another second of work.
    class Box {
    public:
        explicit Box(FileOpProgress& progress);
        ~Box();
        Box(const Box&) = delete;
        Box& operator=(const Box&) = delete;

    private:
        FileOpProgress& p_;
    };

private:
    void Serve(bool wait);
    void ShowWhenDue();
    void SetBar(int64_t copied, int64_t total);

    std::unique_ptr<QDialog> window_;
    QLabel* label_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QElapsedTimer since_;  // the work's time since the start or the last box
    int count_;
    int index_ = 0;
    int boxes_ = 0;
    std::atomic<bool> cancelled_{false};
    static inline std::atomic<bool> abandoned_{false};
};
