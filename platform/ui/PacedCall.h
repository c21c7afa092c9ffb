#pragma once
// Runs a call at most once an interval: the first request at once, the requests made within the
// interval once at its end. Keeps what a window redraws for a fast stream of events to what a
// screen can show.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

class PacedCall : public QObject {
public:
    PacedCall(std::function<void()> call, std::chrono::milliseconds interval, QObject* parent);
    void Request();
    // Drops a request waiting for the interval's end.
    void Cancel() { pending_ = false; }

private:
    void IntervalEnded();

    std::function<void()> call_;
    QTimer timer_;
    bool pending_ = false;
};
