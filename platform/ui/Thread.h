#pragma once
// A worker thread that its owner starts, pauses, stops and waits for.
//
// The thread is created suspended and starts on the first Resume. Pausing is a request that the run
// honours only where it calls CheckPause, its safe points. Terminate is a request too: the run looks
// at Terminated() and ends itself. The owner waits with WaitFor and then destroys the object; the
// thread never frees itself.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// The seven priority levels, lowest first. The value is only stored: the run reads it as a throttle
// hint, since Linux does not let a normal user raise a thread's priority again.
enum class TThreadPriority : uint8_t {
    tpIdle = 0,
    tpLowest = 1,
    tpLower = 2,
    tpNormal = 3,
    tpHigher = 4,
    tpHighest = 5,
    tpTimeCritical = 6,
};

class TThread {
public:
    TThread() = default;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    // A started run is asked to stop and waited for. A subclass whose Execute uses its own members
    // must have been waited for before its destructor runs, as every owner does.
    virtual ~TThread();

    // Starts the run the first time; afterwards lifts a pause request.
    void Resume();
    // Asks the run to pause at its next safe point.
    void Suspend();
    // True before the start and while a pause is requested.
    bool Suspended() const;
    // Asks the run to stop; also releases a run paused at a safe point.
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Returns once the run and its end handler are over; at once when the thread was never started.
    // On the user-interface thread it serves sent messages and synchronised calls meanwhile, so a
    // run blocked in one of them can finish.
    void WaitFor();
    // True once the run and its end handler are over.
    bool Finished() const { return finished_; }

    // Called after each lifted pause and each stop request, on the thread that makes them, until it is
    // set to nullptr: for the run's own waits that have to see them at once.
    void SetOnWake(std::function<void()> wake);

    TThreadPriority Priority() const { return priority_; }
    void SetPriority(TThreadPriority priority) { priority_ = priority; }

    // The exception that escaped Execute (or the end handler), or null; read it after WaitFor.
    std::exception_ptr FatalException() const;
    // The end handler, run on the user-interface thread (a synchronised call) after Execute; set it
    // before Resume.
    void SetOnTerminate(std::function<void()> handler) { onTerminate_ = std::move(handler); }

protected:
    // The thread body.
    virtual void Execute() = 0;
    // A safe point: blocks while a pause is requested; returns !Terminated().
    bool CheckPause();
    // Waits for the given time, or less once the run is asked to stop; returns !Terminated().
    bool Rest(std::chrono::milliseconds time);

private:
    void Run();

    std::mutex mutex_;  // guards the start and the pause request's changes
    std::condition_variable pauseChanged_;
    std::mutex joinMutex_;
    std::thread thread_;
    std::atomic<bool> started_{false};
    std::atomic<bool> pauseRequested_{false};
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::atomic<TThreadPriority> priority_{TThreadPriority::tpNormal};
    std::exception_ptr fatal_;  // written by the run before finished_
    std::function<void()> onTerminate_;
    std::function<void()> onWake_;  // guarded by mutex_
};
