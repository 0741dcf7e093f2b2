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
// polls a bounded number of times (tPolls, adapted to what its sleeps showed), then
// sleeps on a futex: the worker until its call is done, the event loop's server
// until the next request comes or kServerStay has passed. Polling pays only while
// both threads have a core of their own; where they share one, each poll burns the
// slice the other needs. So a side whose partner was last seen on its own processor
// does not poll at all, the polls are bounded by a count of some microseconds
// rather than by reading the clock, and a side never yields (a yield hands the core
// to whatever else is runnable, for a whole slice). A futex costs a system call on
// each side, cheaper than the event loop's wake-up and its poll, so the server
// stays in one for a while before it gives the thread back to the event loop. It
// gives it back after kRoundsPerVisit rounds of requests in any case, so that input
// (a Stop) is never held up by a stream of finds.
#include "platform/Thread.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <mutex>

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

// What the interface thread reads of a request, and the flag it sets when done, fill
// its first cache line, so that serving it moves one line from the worker; the rest
// is written only for a sleeping worker or a failed call.
struct alignas(kCacheLine) TThread::SyncRequest {
    std::function<void()> method;
    TThread* caller;
    SyncRequest* next = nullptr;
    int callerCpu; // the processor the worker asked from
    std::atomic<bool> done{false};
    // When the call was served, recorded only if the worker was asleep by then.
    std::chrono::steady_clock::time_point servedAt{};
    std::exception_ptr error;
};

namespace {

// The queue of requests and its lock, on one cache line: a hand-over touches them
// together, and nothing else is written there.
struct alignas(kCacheLine) RequestQueue {
    std::mutex mutex;
    // The first request, polled without the mutex; changed only under it.
    std::atomic<TThread::SyncRequest*> head{nullptr};
    TThread::SyncRequest* tail = nullptr;
    // A CheckSynchronize is queued on the event loop and has not begun yet; until
    // it does, it will serve whatever is queued meanwhile, so no further one is
    // needed.
    bool eventLoopWakePending = false;
    // The event loop's server is running or lingering for the next request, and
    // will look at the queue once more before it leaves.
    bool serverPresent = false;
};
RequestQueue gQueue;

// A request is queued or a thread has ended.
alignas(kCacheLine) std::condition_variable gInterfaceWake;

// The event loop's server sleeping for a next request: it says so in sleeping,
// then sleeps on requestsMade (a futex), which a worker that finds it asleep counts
// up, having recorded when its request came in requestAt (steady_clock ticks). A
// worker reads sleeping at each request; the rest is written only around a sleep.
struct alignas(kCacheLine) ServerSleep {
    std::atomic<bool> sleeping{false};
    std::atomic<std::uint32_t> requestsMade{0};
    std::atomic<std::chrono::steady_clock::rep> requestAt{0};
};
ServerSleep gServerSleep;

// The processors the two sides were last seen on: the event loop's server's (-1
// while it is away) and that of the worker it served last. A side whose partner
// shares its processor sleeps at once, since its polls would only keep the
// partner off the processor; the figures may be stale, which costs time, never
// correctness. Each is written only when it changes, so the line stays in both
// sides' caches.
struct alignas(kCacheLine) LastSeen {
    std::atomic<int> serverCpu{-1};
    std::atomic<int> callerCpu{-1};
};
LastSeen gSeen;

// Records cpu in seen unless it holds it already.
void noteCpu(std::atomic<int>& seen, int cpu)
{
    if (seen.load(std::memory_order_relaxed) != cpu) seen.store(cpu, std::memory_order_relaxed);
}

// How many times a side polls before it sleeps, adapted on each thread to what its
// sleeps showed: when the awaited thing came soon after the thread fell asleep
// (within kWorthPolling), polling a little longer would have caught it, and the
// budget doubles; when it came late or not at all, the other side was not running
// (preempted on a busy machine, or simply idle), and the budget halves. "Came" is
// when the other side made the request or served the call, as that side records
// it for a sleeper, not when the sleeper woke up: a thread woken from a futex comes
// back tens of microseconds late on an idle virtual processor, and counting that
// delay would teach both sides to sleep for good, each wake-up making the next one
// late. Judging by the sleep rather than by each poll's outcome keeps one side's
// sleeping from teaching the other to sleep as well. A poll (the processor's
// pause) took about 20 ns on the 2-core virtual machine measured, so the most
// polls cover some 20 us, more than a find takes to be listed or shown; the fewest
// keep probing whether polling pays again. The clock is read only around a sleep,
// where a system call is paid anyway.
constexpr int kFewestPolls = 4;
constexpr int kMostPolls = 1024;
constexpr auto kWorthPolling = std::chrono::microseconds(50);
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

// Polls ready() up to polls times, pausing between; true when it was seen.
template <class Ready>
bool pollUpTo(int polls, Ready ready)
{
    for (int poll = 0; poll < polls; ++poll) {
        if (ready()) return true;
        __builtin_ia32_pause();
    }
    return ready();
}

// Whether polling can pay: not while the partner, last seen on partnerCpu, shares
// this thread's processor.
bool partnerElsewhere(int partnerCpu)
{
    return partnerCpu != sched_getcpu();
}

// Adapts this thread's budget of polls to a sleep begun at sleptAt, after which
// the awaited thing had come (arrived) or not; cameAt is when it came, as the other
// side recorded it, or earlier than sleptAt when that side found no sleeper to
// record it for (it came before the sleep had begun).
void learnFromSleep(std::chrono::steady_clock::time_point sleptAt, bool arrived,
                    std::chrono::steady_clock::time_point cameAt)
{
    const bool soon = arrived && cameAt - sleptAt < kWorthPolling;
    tPolls = soon ? std::min(2 * tPolls, kMostPolls) : std::max(tPolls / 2, kFewestPolls);
}

// Takes the queue's lock. Its holders keep it for a few instructions, and the
// interface thread reaches for it the moment it sees a request, while the worker
// may still hold it: a side that finds it taken tries again for a moment before
// it sleeps on it, since a futex sleep and wake-up would cost microseconds for a
// wait of nanoseconds.
constexpr int kLockAttempts = 128;

std::unique_lock<std::mutex> lockQueue()
{
    std::unique_lock lock(gQueue.mutex, std::defer_lock);
    if (!pollUpTo(kLockAttempts, [&lock] { return lock.try_lock(); })) lock.lock();
    return lock;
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
// True when a request is queued. A worker that queues one and then finds the
// server's sleeping flag set counts requestsMade up and wakes the futex; one that
// finds it clear queued before the check after it, which sees the request.
bool awaitNextRequest()
{
    const auto queued = [] { return gQueue.head.load() != nullptr; };
    const bool polling = partnerElsewhere(gSeen.callerCpu.load(std::memory_order_relaxed));
    if (polling && pollUpTo(tPolls, queued)) return true;
    const auto sleptAt = std::chrono::steady_clock::now();
    gServerSleep.sleeping.store(true);
    const std::uint32_t seen = gServerSleep.requestsMade.load();
    if (!queued()) futexWait(gServerSleep.requestsMade, seen, &kServerStay);
    gServerSleep.sleeping.store(false);
    const bool arrived = queued();
    const std::chrono::steady_clock::time_point cameAt{
        std::chrono::steady_clock::duration(gServerSleep.requestAt.load())};
    if (polling) learnFromSleep(sleptAt, arrived, cameAt);
    return arrived;
}

thread_local const TThread* tRunningThread = nullptr; // the TThread whose Execute runs here

// Called with the queue's mutex held; true when the caller must post the wake-up.
bool claimEventLoopWake()
{
    if (gQueue.eventLoopWakePending || gQueue.serverPresent || !QCoreApplication::instance()) return false;
    gQueue.eventLoopWakePending = true;
    return true;
}

#if defined(__SANITIZE_THREAD__)
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#endif

// Queues call on the event loop of receiver's thread. Qt builds the call's slot
// object on the calling thread, in its template code compiled into this program,
// and hands it to the event loop under a lock inside Qt, which is not instrumented:
// ThreadSanitizer would take the event loop's use of the object for a race with
// its building. So under ThreadSanitizer the writes made while the call is queued
// are left out of its view; the call itself runs on the interface thread in full
// view, as does everything else a worker does. What a call hands over beyond its
// slot object is ordered by a lock of ours (HandedOverError).
template <class Call>
void postToEventLoop(QObject* receiver, Call call)
{
#if defined(__SANITIZE_THREAD__)
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
#endif
    QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
#if defined(__SANITIZE_THREAD__)
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
#endif
}

void serveFromEventLoop();

void wakeEventLoop()
{
    if (QCoreApplication* app = QCoreApplication::instance()) postToEventLoop(app, &serveFromEventLoop);
}

// Serves the queue and waits for a next request; leaves once the queue was seen
// empty under the mutex (a request made after that posts a new wake-up), or after
// kRoundsPerVisit rounds, posting its own next visit if any is still queued.
void serveFromEventLoop()
{
    {
        std::lock_guard lock(gQueue.mutex);
        gQueue.eventLoopWakePending = false;
        gQueue.serverPresent = true;
    }
    for (int round = 1;; ++round) {
        noteCpu(gSeen.serverCpu, sched_getcpu());
        CheckSynchronize();
        const bool more = awaitNextRequest();
        if (more && round < kRoundsPerVisit) continue;
        bool postWake = false;
        {
            std::lock_guard lock(gQueue.mutex);
            const bool queued = gQueue.head.load(std::memory_order_relaxed) != nullptr;
            if (queued && round < kRoundsPerVisit) continue;
            gQueue.serverPresent = false;
            gSeen.serverCpu.store(-1, std::memory_order_relaxed);
            if (queued) postWake = claimEventLoopWake();
        }
        if (postWake) wakeEventLoop();
        return;
    }
}

// A worker's exception on its way to the interface thread, with the handler that
// takes it there (none: it is rethrown into the event loop). The worker wrote the
// exception before it takes and releases the queue's mutex and queues this; the
// interface thread takes that mutex before it touches the exception, whether it runs the handler
// or, the handler's context being gone, destroys it unrun. The hand-over inside Qt
// is then ordered by a lock ThreadSanitizer sees.
class HandedOverError {
public:
    HandedOverError(TThread::ExceptionHandler handler, std::exception_ptr error)
        : handler_(std::move(handler)), error_(std::move(error))
    {
    }
    HandedOverError(HandedOverError&&) = default;
    ~HandedOverError() { std::lock_guard lock(gQueue.mutex); }

    void operator()() const
    {
        { std::lock_guard lock(gQueue.mutex); }
        if (handler_) handler_(error_);
        else std::rethrow_exception(error_);
    }

private:
    TThread::ExceptionHandler handler_;
    std::exception_ptr error_;
};

TThread::SyncRequest* popRequest()
{
    if (!gQueue.head.load()) return nullptr; // only this thread takes requests out
    const auto lock = lockQueue();
    TThread::SyncRequest* request = gQueue.head.load(std::memory_order_relaxed);
    if (request) {
        gQueue.head.store(request->next, std::memory_order_relaxed);
        if (!request->next) gQueue.tail = nullptr;
    }
    return request;
}

} // namespace

void CheckSynchronize()
{
    while (TThread::SyncRequest* request = popRequest()) {
        try {
            request->method();
        } catch (...) {
            request->error = std::current_exception();
        }
        // The request may vanish once done is seen; its caller, which owns the
        // futex, is disposed of only on this thread, so it outlives the wake.
        TThread* caller = request->caller;
        noteCpu(gSeen.callerCpu, request->callerCpu);
        if (caller->syncSleeping_.load()) request->servedAt = std::chrono::steady_clock::now();
        request->done.store(true);
        if (caller->syncSleeping_.load()) {
            caller->syncServed_.fetch_add(1);
            futexWake(caller->syncServed_);
        }
    }
}

TThread::TThread() = default;

TThread::~TThread()
{
    if (!thread_.joinable()) return;
    bool finished;
    {
        std::lock_guard lock(gQueue.mutex);
        finished = finished_;
    }
    if (!finished) {
        std::fputs("A running TThread is being destroyed: its class must wait for it (WaitFor) in its own "
                   "destructor.\n",
                   stderr);
        std::abort();
    }
    thread_.join();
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
        std::lock_guard lock(gQueue.mutex);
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
    QObject* receiver = exceptionHandler_ ? exceptionContext_ : QCoreApplication::instance();
    if (!receiver) return;
    HandedOverError handedOver(exceptionHandler_, error);
    { std::lock_guard lock(gQueue.mutex); } // see HandedOverError
    postToEventLoop(receiver, std::move(handedOver));
}

void TThread::WaitFor()
{
    if (!thread_.joinable()) return;
    std::unique_lock lock(gQueue.mutex);
    while (!finished_) {
        if (!gQueue.head.load(std::memory_order_relaxed)) {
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

void TThread::Synchronize(std::function<void()> method)
{
    if (tRunningThread != this) {
        method();
        return;
    }
    SyncRequest request{std::move(method), this, nullptr, sched_getcpu(), false, {}, nullptr};
    bool postWake;
    {
        const auto lock = lockQueue();
        if (gQueue.tail) gQueue.tail->next = &request;
        else gQueue.head.store(&request);
        gQueue.tail = &request;
        postWake = claimEventLoopWake();
    }
    gInterfaceWake.notify_all();
    if (gServerSleep.sleeping.load()) {
        gServerSleep.requestAt.store(std::chrono::steady_clock::now().time_since_epoch().count());
        gServerSleep.requestsMade.fetch_add(1);
        futexWake(gServerSleep.requestsMade);
    }
    if (postWake) wakeEventLoop();
    AwaitServed(request);
    if (request.error) std::rethrow_exception(request.error);
}

// Polls, then sleeps on syncServed_ until the request is done. The server marks it
// done before it reads syncSleeping_ and, finding it set, counts syncServed_ up;
// this side sets syncSleeping_ before it reads the count and done, so one of the
// two sees the other.
void TThread::AwaitServed(const SyncRequest& request)
{
    const auto done = [&] { return request.done.load(); };
    const bool polling = partnerElsewhere(gSeen.serverCpu.load(std::memory_order_relaxed));
    if (polling && pollUpTo(tPolls, done)) return;
    const auto sleptAt = std::chrono::steady_clock::now();
    syncSleeping_.store(true);
    for (;;) {
        const std::uint32_t seen = syncServed_.load();
        if (done()) break;
        futexWait(syncServed_, seen, nullptr);
    }
    syncSleeping_.store(false);
    if (polling) learnFromSleep(sleptAt, true, request.servedAt);
}
