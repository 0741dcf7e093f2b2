// One queue of synchronized calls for all workers, guarded by one mutex. A request
// lives on its worker's stack and is linked into the queue, so a call allocates
// nothing of its own. A worker appends its request, wakes the interface thread (the
// condition WaitFor sleeps on, and a queued call to CheckSynchronize on the
// application object unless one is already pending) and sleeps on its own
// condition until its request is marked done, so serving a call wakes only the
// worker that made it. Thread ends signal the interface condition as well, so
// WaitFor sleeps on exactly the two things it must react to.
//
// A search can report finds back to back: the worker lists its next find in a few
// microseconds while the interface thread shows the last one. Each side then waits
// briefly, polling, before it sleeps (kLinger): the worker for its call to be done,
// the event loop's server for the next request, and a worker never posts a wake-up
// to a server that is still there. A hand-over through the kernel (a condition's
// wake-up, the event loop's wake-up and its poll) costs several microseconds of
// processor time on each side; polling for a few microseconds costs less.
#include "platform/Thread.h"

#include <QCoreApplication>

#include <chrono>
#include <exception>
#include <mutex>

struct TThread::SyncRequest {
    const std::function<void()>* method;
    TThread* caller;
    SyncRequest* next = nullptr;
    std::exception_ptr error;
    std::atomic<bool> done{false};
};

namespace {

std::mutex gMutex;
std::condition_variable gInterfaceWake; // a request is queued or a thread has ended
TThread::SyncRequest* gQueueHead = nullptr;
TThread::SyncRequest* gQueueTail = nullptr;
// A CheckSynchronize is queued on the event loop and has not begun yet; until it
// does, it will serve whatever is queued meanwhile, so no further one is needed.
bool gEventLoopWakePending = false;
// The event loop's server is running or lingering for the next request, and will
// look at the queue once more before it leaves. Guarded by gMutex.
bool gServerPresent = false;
// Requests in the queue, for polling without the mutex.
std::atomic<int> gQueued{0};

// How long a side polls before it sleeps: longer than showing a find's reports or
// listing the next find takes (a few microseconds each), far shorter than any
// pause a person could notice when nothing follows.
constexpr std::chrono::microseconds kLinger{25};

// Polls until ready() or kLinger has passed; true when ready() was seen.
template <class Ready>
bool lingerUntil(Ready ready)
{
    const auto end = std::chrono::steady_clock::now() + kLinger;
    do {
        if (ready()) return true;
        __builtin_ia32_pause();
    } while (std::chrono::steady_clock::now() < end);
    return ready();
}

thread_local const TThread* tRunningThread = nullptr; // the TThread whose Execute runs here

// Serves the queue, lingers for a next request, and leaves only once the queue was
// seen empty under the mutex: a request made after that posts a new wake-up.
void serveFromEventLoop()
{
    {
        std::lock_guard lock(gMutex);
        gEventLoopWakePending = false;
        gServerPresent = true;
    }
    for (;;) {
        CheckSynchronize();
        if (lingerUntil([] { return gQueued.load(std::memory_order_relaxed) > 0; })) continue;
        std::lock_guard lock(gMutex);
        if (gQueueHead) continue;
        gServerPresent = false;
        return;
    }
}

// Called with gMutex held; true when the caller must post the wake-up.
bool claimEventLoopWake()
{
    if (gEventLoopWakePending || gServerPresent || !QCoreApplication::instance()) return false;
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
        gQueued.fetch_sub(1, std::memory_order_relaxed);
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
            request->done.store(true, std::memory_order_release);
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
    SyncRequest request{&method, this, nullptr, nullptr};
    bool postWake;
    {
        std::lock_guard lock(gMutex);
        (gQueueTail ? gQueueTail->next : gQueueHead) = &request;
        gQueueTail = &request;
        gQueued.fetch_add(1, std::memory_order_relaxed);
        postWake = claimEventLoopWake();
    }
    gInterfaceWake.notify_all();
    if (postWake) wakeEventLoop();
    if (!lingerUntil([&] { return request.done.load(std::memory_order_acquire); })) {
        std::unique_lock lock(gMutex);
        syncDone_.wait(lock, [&] { return request.done.load(std::memory_order_relaxed); });
    }
    if (request.error) std::rethrow_exception(request.error);
}
