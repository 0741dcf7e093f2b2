// A worker thread that meets the interface thread only through Synchronize: its
// life, from start to the exception it may end with.
//
// A TThread is created suspended: its OS thread starts at Resume. Terminate only
// requests the thread's stop, which Execute may test (Terminated) and every wait of
// Execute listens to (StopToken), so that none outlasts it. Synchronize hands a routine to the
// interface thread and blocks the worker, without time-out, until it has run; an
// exception thrown by the routine is rethrown in the worker (SyncQueue.h). An
// exception leaving Execute ends the thread and is handed to the interface thread:
// to the handler given with OnException, or else rethrown from the event loop,
// where the application's exception display shows it. It never ends a thread unseen.
//
// Nothing may wait forever: WaitFor, called on the interface thread, keeps running
// the synchronized calls of every worker while it waits, so a worker blocked in
// Synchronize can always finish; the event loop runs them as well.
//
// By the time ~TThread runs, the derived class's members are gone, and a thread
// still in Execute would use them: a derived class waits for its thread in its own
// destructor (WaitFor). ~TThread ends the program, in every build, if the thread
// still runs then, rather than let it run on over destroyed members.
#pragma once

#include "platform/SyncQueue.h"

#include <atomic>
#include <exception>
#include <functional>
#include <stop_token>
#include <thread>

class QObject;

class TThread {
public:
    TThread() = default;
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Resume();
    void Terminate() { stop_.request_stop(); }
    bool Terminated() const { return stop_.stop_requested(); }
    std::stop_token StopToken() const { return stop_.get_token(); }

    // Waits until the thread has ended, serving synchronized calls meanwhile.
    void WaitFor();
    // Whether the thread has ended: Execute has returned, and all it wrote before is
    // seen by whoever sees this true.
    bool Finished() const { return end_.Marked(); }

    // The handler runs on the interface thread, from its event loop, with the
    // exception that ended Execute; it is not run once context is gone. Set before
    // Resume.
    using ExceptionHandler = std::function<void(const std::exception_ptr&)>;
    void OnException(QObject* context, ExceptionHandler handler);

protected:
    virtual void Execute() = 0;
    void Synchronize(std::function<void()> method);

private:
    void Run();

    std::thread thread_;
    std::stop_source stop_;
    ThreadEnd end_;
    // Set before Resume; the worker takes it when Execute throws.
    ErrorRoute errorRoute_;
};
