// One queue of synchronized calls for all workers, guarded by one mutex. A worker
// enqueues its request, wakes the interface thread (a queued call to
// CheckSynchronize on the application object, and the condition WaitFor sleeps on)
// and sleeps until its request is marked done. Thread ends signal the same
// condition, so WaitFor sleeps on exactly the two things it must react to.
#include "Thread.h"

#include <QCoreApplication>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace {

struct SyncRequest {
    const std::function<void()>* method;
    std::exception_ptr error;
    bool done = false;
};

std::mutex gMutex;
std::condition_variable gInterfaceWake; // a request is queued or a thread has ended
std::condition_variable gRequestDone;
std::deque<SyncRequest*> gQueue;

thread_local const TThread* tRunningThread = nullptr; // the TThread whose Execute runs here

void wakeEventLoop()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &CheckSynchronize, Qt::QueuedConnection);
}

} // namespace

void CheckSynchronize()
{
    for (;;) {
        SyncRequest* request;
        {
            std::lock_guard lock(gMutex);
            if (gQueue.empty()) return;
            request = gQueue.front();
            gQueue.pop_front();
        }
        try {
            (*request->method)();
        } catch (...) {
            request->error = std::current_exception();
        }
        {
            std::lock_guard lock(gMutex);
            request->done = true;
        }
        gRequestDone.notify_all();
    }
}

TThread::TThread() = default;

TThread::~TThread()
{
    WaitFor();
}

void TThread::Resume()
{
    if (!thread_.joinable()) thread_ = std::thread(&TThread::Run, this);
}

void TThread::Run()
{
    tRunningThread = this;
    if (!Terminated()) {
        try {
            Execute();
        } catch (...) {
            // An exception ends the worker quietly; its pass simply gets no verdict.
        }
    }
    {
        std::lock_guard lock(gMutex);
        finished_ = true;
    }
    gInterfaceWake.notify_all();
}

void TThread::WaitFor()
{
    if (!thread_.joinable()) return;
    std::unique_lock lock(gMutex);
    while (!finished_) {
        if (gQueue.empty()) {
            gInterfaceWake.wait(lock);
            continue;
        }
        lock.unlock();
        CheckSynchronize();
        lock.lock();
    }
    lock.unlock();
    thread_.join();
}

void TThread::Synchronize(const std::function<void()>& method)
{
    if (tRunningThread != this) {
        method();
        return;
    }
    SyncRequest request{&method, nullptr, false};
    {
        std::lock_guard lock(gMutex);
        gQueue.push_back(&request);
    }
    gInterfaceWake.notify_all();
    wakeEventLoop();
    {
        std::unique_lock lock(gMutex);
        gRequestDone.wait(lock, [&] { return request.done; });
    }
    if (request.error) std::rethrow_exception(request.error);
}
