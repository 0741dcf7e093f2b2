// One queue of synchronized calls for all workers, guarded by one mutex. A request
// lives on its worker's stack and is linked into the queue, so a call allocates
// nothing of its own. A worker appends its request, wakes the interface thread (the
// condition WaitFor sleeps on, and a queued call to CheckSynchronize on the
// application object unless one is already pending) and sleeps on its own
// condition until its request is marked done, so serving a call wakes only the
// worker that made it. Thread ends signal the interface condition as well, so
// WaitFor sleeps on exactly the two things it must react to.
#include "Thread.h"

#include <QCoreApplication>

#include <exception>
#include <mutex>

struct TThread::SyncRequest {
    const std::function<void()>* method;
    TThread* caller;
    SyncRequest* next = nullptr;
    std::exception_ptr error;
    bool done = false;
};

namespace {

std::mutex gMutex;
std::condition_variable gInterfaceWake; // a request is queued or a thread has ended
TThread::SyncRequest* gQueueHead = nullptr;
TThread::SyncRequest* gQueueTail = nullptr;
// A CheckSynchronize is queued on the event loop and has not begun yet; until it
// does, it will serve whatever is queued meanwhile, so no further one is needed.
bool gEventLoopWakePending = false;

thread_local const TThread* tRunningThread = nullptr; // the TThread whose Execute runs here

void serveFromEventLoop()
{
    {
        std::lock_guard lock(gMutex);
        gEventLoopWakePending = false;
    }
    CheckSynchronize();
}

// Called with gMutex held; true when the caller must post the wake-up.
bool claimEventLoopWake()
{
    if (gEventLoopWakePending || !QCoreApplication::instance()) return false;
    gEventLoopWakePending = true;
    return true;
}

void wakeEventLoop()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &serveFromEventLoop, Qt::QueuedConnection);
}

TThread::SyncRequest* popRequest()
{
    std::lock_guard lock(gMutex);
    TThread::SyncRequest* request = gQueueHead;
    if (request) {
        gQueueHead = request->next;
        if (!gQueueHead) gQueueTail = nullptr;
    }
    return request;
}

} // namespace

void CheckSynchronize()
{
    while (TThread::SyncRequest* request = popRequest()) {
        try {
            (*request->method)();
        } catch (...) {
            request->error = std::current_exception();
        }
        // The request may vanish once done is seen; its caller, which owns the
        // condition, is disposed of only on this thread, so it outlives the notify.
        TThread* caller = request->caller;
        {
            std::lock_guard lock(gMutex);
            request->done = true;
        }
        caller->syncDone_.notify_one();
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
        if (!gQueueHead) {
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
    SyncRequest request{&method, this, nullptr, nullptr, false};
    bool postWake;
    {
        std::lock_guard lock(gMutex);
        (gQueueTail ? gQueueTail->next : gQueueHead) = &request;
        gQueueTail = &request;
        postWake = claimEventLoopWake();
    }
    gInterfaceWake.notify_all();
    if (postWake) wakeEventLoop();
    {
        std::unique_lock lock(gMutex);
        syncDone_.wait(lock, [&] { return request.done; });
    }
    if (request.error) std::rethrow_exception(request.error);
}
