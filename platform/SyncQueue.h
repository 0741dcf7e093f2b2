// The queue of synchronized calls and the wake-up protocol between the workers and
// the interface thread.
//
// One queue, first in first out, for all workers, which a worker appends to with
// one atomic compare-and-swap and takes no lock. A request lives on its worker's
// stack and is linked into the queue, so a call allocates nothing of its own; a
// worker has at most one request queued, and each worker's calls run in the order
// it made them. A worker appends its request, wakes the
// interface thread (a WaitFor sleeping for a call or its thread's end, the event
// loop's server if it is sleeping for a next request, and otherwise a visit of the
// server posted to the event loop unless one is already pending) and waits until its
// request is marked done; serving a call wakes only the worker that made it.
//
// The event loop's server serves for a bounded time per visit (kVisit), then gives
// the thread back to the event loop, arming its next visit if a call still waits.
// A visit always runs from a zero-interval timer of the interface thread (a
// worker's wake-up, a posted event, only arms it), so it takes its turn among the
// event loop's timers in the order they fell due and never ahead of posted events
// such as a Stop:
// however many workers stream calls, timers, input, a Stop and painting get a turn
// at least once a visit, and a waiting call is served at the next.
//
// A worker's last act, the exception that ended it, travels beside the calls: a
// record queued under a mutex of its own and taken out by the event loop's server,
// which runs its handler there, never inside a WaitFor. All of this state is one
// object of SyncQueue.cpp's, which lives as long as the process.
#pragma once

#include "platform/CacheLine.h"
#include "platform/SpinThenSleep.h"

#include <QPointer>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>

// A worker's side of the hand-over: the count of its calls served, on which it
// sleeps (a futex) once it has stopped polling, and the flag that says it sleeps.
// The interface thread writes the count at every call served to a sleeper, so the
// pair has a line of its own, apart from what the worker reads at every step. The
// worker's waits, and the interface thread's for the worker's next call, follow
// its settings.
struct alignas(kCacheLine) SyncCaller {
    explicit SyncCaller(const SpinThenSleepSettings& settings) : waiting(settings) {}

    std::atomic<std::uint32_t> served{0};
    std::atomic<bool> sleeping{false};
    const SpinThenSleepSettings waiting;
};

// Hands method to the interface thread and blocks, without time-out, until it has
// run there; an exception it threw is rethrown here. From a worker only.
void SynchronizeCall(SyncCaller& caller, std::function<void()> method);

// Makes the receiver of the event loop's wake-ups on the calling thread, which must
// be the interface thread, if an application stands and it is not made yet. Called
// as a worker starts; a receiver first needed by a worker is moved to the interface
// thread.
void PrepareEventLoopServer();

// Runs the synchronized calls queued when it began, in order, and returns: it is
// bounded by the number of workers however fast they queue more. Interface thread
// only. It runs no exception handler.
void CheckSynchronize();

// Where an exception that ended a worker goes: to handler, while context lives;
// with no handler, it is rethrown from the event loop, where the application's
// exception display shows it.
struct ErrorRoute {
    QPointer<QObject> context;
    std::function<void(const std::exception_ptr&)> handler;
};

// Queues error for the event loop of the interface thread, which delivers it along
// route; it is dropped when there is no application to deliver it.
void HandOverError(ErrorRoute route, std::exception_ptr error);

// Whether a thread has ended. Its mark wakes a WaitFor sleeping for a call or the
// end, through the same wake as a call, but it takes nothing of the queue.
class ThreadEnd {
public:
    void Mark();
    bool Marked() const;
    // Serves every worker's calls, on the calling (interface) thread, until Mark.
    void ServeCallsUntilMarked() const;

private:
    std::atomic<bool> marked_{false};
};
