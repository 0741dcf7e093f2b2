// One queue of synchronized calls for all workers, guarded by one mutex. A request
// lives on its worker's stack and is linked into the queue, so a call allocates
// nothing of its own. A worker appends its request, wakes the interface thread (the
// condition WaitFor sleeps on, the event loop's server if it is waiting for a next
// request, and otherwise a queued call to CheckSynchronize on the application
// object unless one is already pending) and waits until its request is marked
// done; serving a call wakes only the worker that made it. Thread ends signal the
// interface condition as well, so WaitFor sleeps on exactly the two things it must
// react to.
//
// A search can report finds back to back: the worker lists its next find in about
// a microsecond while the interface thread shows the last one. So each side first
// polls a bounded number of times (tPolls, adapted to how often it paid), then
// sleeps on a futex: the worker
// until its call is done, the event loop's server until the next request comes or
// kServerStay has passed. Polling pays only while both threads have a core of
// their own; where they share one, each poll burns the slice the other needs, so
// it is bounded by a count of a few microseconds rather than by reading the clock,
// and never yields (a yield hands the core to whatever else is runnable, for a
// whole slice). A futex costs a system call on each side, cheaper than the event
// loop's wake-up and its poll, so the server stays in one for a while before it
// gives the thread back to the event loop. It gives it back after
// kRoundsPerVisit rounds of requests in any case, so that input (a Stop) is never held up
// by a stream of finds.
#include "platform/Thread.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <mutex>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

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
// Counts requests made; the event loop's server sleeps on it (a futex) while it
// waits for the next one, and says so in gServerSleeping.
std::atomic<std::uint32_t> gRequestsMade{0};
std::atomic<bool> gServerSleeping{false};

// How many times a side polls before it sleeps, adapted on each thread to how often
// polling paid off: doubled when the awaited thing came while polling, halved when
// it did not. Both threads on cores of their own, a find is listed or shown in a
// microsecond or two and the polls keep paying; on a shared core they do not, and
// the budget falls to a few polls. A poll (the processor's pause) took 20 to 260 ns
// on the 2-core virtual machine measured (the hypervisor may stop a pausing
// processor), so the most polls cover a few to some tens of microseconds; the
// fewest keep probing whether polling pays again.
constexpr int kFewestPolls = 4;
constexpr int kMostPolls = 256;
thread_local int tPolls = kMostPolls;

// How long the event loop's server sleeps for a next request before it returns to
// the event loop: a worker preempted by other work comes back within a few
// milliseconds; sleeping costs no processor time; a person notices nothing.
constexpr timespec kServerStay{0, 2'000'000};
// Rounds of requests the server serves before it lets the event loop run once
// more: at a few microseconds a round, the window reacts within a fraction of a
// millisecond when idle, and within kRoundsPerVisit server stays (an eighth of a
// second) at worst when loaded; returning costs the event loop's wake-up, a few
// microseconds, once per 64 finds.
constexpr int kRoundsPerVisit = 64;

// Polls ready() up to this thread's budget of polls; true when it was seen.
template <class Ready>
bool pollBriefly(Ready ready)
{
    for (int poll = 0; poll < tPolls; ++poll) {
        if (ready()) {
            tPolls = std::min(2 * tPolls, kMostPolls);
            return true;
        }
        __builtin_ia32_pause();
    }
    if (ready()) return true;
    tPolls = std::max(tPolls / 2, kFewestPolls);
    return false;
}

// Sleeps while word still holds seen (or until timeout); returns at once otherwise.
void futexWait(std::atomic<std::uint32_t>& word, std::uint32_t seen, const timespec* timeout)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, timeout, nullptr, 0);
}

void futexWake(std::atomic<std::uint32_t>& word)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

// The server's wait for a next request: polls, then sleeps for it up to kServerStay.
// True when a request is queued. A worker that queues one after gServerSleeping is
// set wakes the futex; one that queued before is seen by the check after it.
bool awaitNextRequest()
{
    const auto queued = [] { return gQueued.load() > 0; };
    if (pollBriefly(queued)) return true;
    gServerSleeping.store(true);
    const std::uint32_t seen = gRequestsMade.load();
    if (!queued()) futexWait(gRequestsMade, seen, &kServerStay);
    gServerSleeping.store(false);
    return queued();
}

thread_local const TThread* tRunningThread = nullptr; // the TThread whose Execute runs here

// Called with gMutex held; true when the caller must post the wake-up.
bool claimEventLoopWake()
{
    if (gEventLoopWakePending || gServerPresent || !QCoreApplication::instance()) return false;
    gEventLoopWakePending = true;
    return true;
}

void serveFromEventLoop();

void wakeEventLoop()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &serveFromEventLoop, Qt::QueuedConnection);
}

// Serves the queue and waits for a next request; leaves once the queue was seen
// empty under the mutex (a request made after that posts a new wake-up), or after
// kRoundsPerVisit rounds, posting its own next visit if any is still queued.
void serveFromEventLoop()
{
    {
        std::lock_guard lock(gMutex);
        gEventLoopWakePending = false;
        gServerPresent = true;
    }
    for (int round = 1;; ++round) {
        CheckSynchronize();
        const bool more = awaitNextRequest();
        if (more && round < kRoundsPerVisit) continue;
        bool postWake = false;
        {
            std::lock_guard lock(gMutex);
            if (gQueueHead && round < kRoundsPerVisit) continue;
            gServerPresent = false;
            if (gQueueHead) postWake = claimEventLoopWake();
        }
        if (postWake) wakeEventLoop();
        return;
    }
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
        // futex, is disposed of only on this thread, so it outlives the wake.
        TThread* caller = request->caller;
        request->done.store(true);
        caller->syncServed_.fetch_add(1);
        if (caller->syncSleeping_.load()) futexWake(caller->syncServed_);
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
            HandOver(std::current_exception());
        }
    }
    {
        std::lock_guard lock(gMutex);
        finished_ = true;
    }
    gInterfaceWake.notify_all();
}

void TThread::OnException(QObject* context, ExceptionHandler handler)
{
    exceptionContext_ = context;
    exceptionHandler_ = std::move(handler);
}

// Posted, not synchronized: the worker ends at once, and the handler runs from the
// event loop, never inside a WaitFor that serves this thread's calls.
void TThread::HandOver(const std::exception_ptr& error)
{
    if (exceptionHandler_) {
        QMetaObject::invokeMethod(exceptionContext_, [handler = exceptionHandler_, error] { handler(error); },
                                  Qt::QueuedConnection);
    } else if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, [error] { std::rethrow_exception(error); }, Qt::QueuedConnection);
    }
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
        gQueued.fetch_add(1);
        gRequestsMade.fetch_add(1);
        postWake = claimEventLoopWake();
    }
    gInterfaceWake.notify_all();
    if (gServerSleeping.load()) futexWake(gRequestsMade);
    if (postWake) wakeEventLoop();
    AwaitServed(request);
    if (request.error) std::rethrow_exception(request.error);
}

// Polls, then sleeps on syncServed_ until the request is done. The server marks it
// done before it counts and reads syncSleeping_; this side sets syncSleeping_
// before it reads the count and done, so one of the two sees the other.
void TThread::AwaitServed(const SyncRequest& request)
{
    const auto done = [&] { return request.done.load(); };
    if (pollBriefly(done)) return;
    syncSleeping_.store(true);
    for (;;) {
        const std::uint32_t seen = syncServed_.load();
        if (done()) break;
        futexWait(syncServed_, seen, nullptr);
    }
    syncSleeping_.store(false);
}
