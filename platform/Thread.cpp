// A worker thread's life: its start, its end, the wait for it and the exception it
// may end with. How its calls reach the interface thread is SyncQueue.cpp's.
#include "platform/Thread.h"

#include <cstdio>
#include <cstdlib>

namespace {

thread_local const TThread* tRunningThread = nullptr; // the TThread whose Execute runs here

} // namespace

TThread::~TThread()
{
    if (!thread_.joinable()) return;
    if (!end_.Marked()) {
        std::fputs("A running TThread is being destroyed: its class must wait for it (WaitFor) in its own "
                   "destructor.\n",
                   stderr);
        std::abort();
    }
    thread_.join();
}

void TThread::Resume()
{
    if (thread_.joinable()) return;
    PrepareEventLoopServer();
    thread_ = std::thread(&TThread::Run, this);
}

// An exception leaving Execute is queued for the event loop, not synchronized: the
// worker ends at once, and the handler runs from the event loop, never inside a
// WaitFor that serves this thread's calls.
void TThread::Run()
{
    tRunningThread = this;
    if (!Terminated()) {
        try {
            Execute();
        } catch (...) {
            HandOverError(std::move(errorRoute_), std::current_exception());
        }
    }
    end_.Mark();
}

void TThread::OnException(QObject* context, ExceptionHandler handler)
{
    errorRoute_ = {context, std::move(handler)};
}

void TThread::WaitFor()
{
    if (!thread_.joinable()) return;
    end_.ServeCallsUntilMarked();
    thread_.join();
}

void TThread::Synchronize(std::function<void()> method)
{
    if (tRunningThread != this) {
        method();
        return;
    }
    SynchronizeCall(std::move(method));
}
