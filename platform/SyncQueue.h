// The queue of synchronized calls and how the interface thread comes to serve it.
//
// A worker hands a call over only for what changes the window's state (a verdict,
// a word about its pass), a few times a pass, so the hand-over is the plainest
// that keeps its promises: one queue, first in first out, for all workers, under
// one mutex. A request lives on its worker's stack; the worker queues it, wakes
// whoever serves (a WaitFor sleeping for a call or its thread's end, and the event
// loop, through one posted event unless a visit is already pending), and sleeps on
// a condition variable until its request is marked done. A worker has at most one
// request queued, so each worker's calls run in the order it made them.
//
// The event loop serves the queue in visits, each from a zero-interval timer of the
// interface thread (the posted event only arms it), so a visit takes its turn
// among the event loop's timers and behind posted events such as a Stop. A visit
// runs the requests queued when it began and no more, at most one a worker, then
// gives the thread back to the event loop, arming its next visit if a call still
// waits: however many workers call, timers, input, a Stop and painting get a turn
// between any two visits.
//
// A worker's last act, the exception that ended it, travels beside the calls to
// the event loop, which runs its handler there, never inside a WaitFor. All of
// this state is one object of SyncQueue.cpp's, which lives as long as the process,
// as a worker may hand over its last call while the program ends.
#pragma once

#include <QPointer>

#include <atomic>
#include <exception>
#include <functional>

// Hands method to the interface thread and blocks, without time-out, until it has
// run there; an exception it threw is rethrown here. From a worker only.
void SynchronizeCall(std::function<void()> method);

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
// end, as a call does, but it takes nothing of the queue.
class ThreadEnd {
public:
    void Mark();
    // Once true, everything the thread wrote before its mark is seen.
    bool Marked() const;
    // Serves every worker's calls, on the calling (interface) thread, until Mark.
    void ServeCallsUntilMarked() const;

private:
    std::atomic<bool> marked_{false};
};
