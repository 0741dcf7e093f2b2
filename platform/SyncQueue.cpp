// The queue of synchronized calls, the event loop's server that empties it in
// bounded visits, and the wake-ups between them (see SyncQueue.h).
//
// Each side of a hand-over waits by the spin-then-sleep policy (SpinThenSleep.h):
// the worker for its call to be done, the server for a next request. A futex costs
// a system call on each side, cheaper than a wake-up of the event loop, so the
// server sleeps for a next request for a while (kServerStay) before it gives the
// thread back to the event loop; it does so at the end of its visit in any case.
//
// The event loop is woken by a posted QEvent to a receiver of ours. The event is
// made by the worker and deleted inside Qt, and our code never reads it, so the
// hand-over inside Qt, under Qt's own lock, carries nothing of ours: a request goes
// through this file's queue of atomics alone, an exception under its mutex.
#include "platform/SyncQueue.h"
#include "platform/SpinThenSleep.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

// What the interface thread reads of a request, and the flag it sets when done, fill
// its first cache line, so that serving it moves one line from the worker; the rest
// is written only for a failed call.
struct alignas(kCacheLine) SyncRequest {
    SyncRequest(std::function<void()> call, SyncCaller& from) : method(std::move(call)), caller(&from) {}

    std::function<void()> method;
    SyncCaller* caller;
    SyncRequest* next = nullptr; // the request behind it
    int callerCpu = CurrentCpu(); // the processor the worker asked from
    std::atomic<bool> done{false};
    std::exception_ptr error;
};

// The requests, first in first out, and whether the event loop's server will look
// at them. A worker pushes its request onto a stack of arrivals with one atomic
// compare-and-swap, and only the interface thread takes requests out: it takes the
// whole stack at once, turns it into their order of arrival behind the requests it
// holds already, and serves those in order. So no worker ever waits for a lock to
// hand a call over, however many stream calls, and a call moves the stack's line
// once each way.
class RequestQueue {
public:
    // From any thread.
    void Append(SyncRequest& request)
    {
        SyncRequest* top = arrivals_.load();
        do request.next = top;
        while (!arrivals_.compare_exchange_weak(top, &request));
    }

    // The rest are for the interface thread only.
    bool Empty() const { return !first_ && !arrivals_.load(); }

    // The first request, or none.
    SyncRequest* Take()
    {
        if (!first_) TakeArrivals();
        SyncRequest* request = first_;
        if (request) {
            first_ = request->next;
            if (!first_) last_ = nullptr;
        }
        return request;
    }

    // The request last appended, or none.
    const SyncRequest* Last()
    {
        TakeArrivals();
        return last_;
    }

    // A visit of the server is posted to the event loop and has not begun yet; it
    // will serve whatever is queued meanwhile, so no further one is needed.
    static constexpr unsigned kVisitPending = 1;
    // The event loop's server is serving or sleeping for the next request, and will
    // look at the queue once more before it leaves.
    static constexpr unsigned kServerPresent = 2;
    // Read by a worker after each append; written twice a visit.
    std::atomic<unsigned>& VisitState() { return visitState_; }

private:
    // The stack of arrivals, newest first, turned and put behind last_.
    void TakeArrivals()
    {
        if (!arrivals_.load()) return;
        SyncRequest* newest = arrivals_.exchange(nullptr);
        SyncRequest* oldest = nullptr;
        for (SyncRequest* request = newest; request;) {
            SyncRequest* older = request->next;
            request->next = oldest;
            oldest = request;
            request = older;
        }
        if (last_) last_->next = oldest;
        else first_ = oldest;
        last_ = newest;
    }

    // Written by every append, so apart from what the interface thread writes.
    alignas(kCacheLine) std::atomic<SyncRequest*> arrivals_{nullptr};
    alignas(kCacheLine) std::atomic<unsigned> visitState_{0};
    alignas(kCacheLine) SyncRequest* first_ = nullptr; // the requests taken, in order
    SyncRequest* last_ = nullptr;
};

// An exception that ended a worker, on its way to the event loop.
struct HandedOverError {
    ErrorRoute route;
    std::exception_ptr error;
};

// What a WaitFor sleeps for: a request queued, or a thread's end. Its own lock and
// count, apart from the queue's: a worker touches them only while a WaitFor sleeps
// (sleepers), and a thread's end needs nothing of the queue.
struct alignas(kCacheLine) InterfaceWake {
    std::atomic<int> sleepers{0};
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t events = 0; // guarded by mutex

    void Notify()
    {
        if (sleepers.load() == 0) return;
        {
            std::lock_guard lock(mutex);
            ++events;
        }
        changed.notify_all();
    }
};

// The event loop's server sleeping for a next request: it says so in sleeping,
// then sleeps on requestsMade (a futex), which a worker that finds it asleep counts
// up. A worker reads sleeping at each request; both are written only around a
// sleep.
struct alignas(kCacheLine) ServerSleep {
    std::atomic<bool> sleeping{false};
    std::atomic<std::uint32_t> requestsMade{0};
};

// The processors the two sides were last seen on: the event loop's server's (-1
// while it is away) and that of the worker it served last, for the policy's
// same-processor check. The figures may be stale, which costs time, never
// correctness. Each is written only when it changes, so the line stays in both
// sides' caches.
struct alignas(kCacheLine) LastSeen {
    std::atomic<int> serverCpu{-1};
    std::atomic<int> callerCpu{-1};
};

// The hand-over's whole state, one object: the queue, the errors under their mutex,
// the server's sleep, the processors last seen, and the wake of a WaitFor. It is
// made at the first call and lives as long as the process, as a worker may hand
// over its last call while the program ends.
struct SyncHub {
    RequestQueue queue;
    // Apart from the queue's lines, as they change once a worker.
    alignas(kCacheLine) std::mutex errorsMutex;
    std::deque<HandedOverError> errors; // guarded by errorsMutex
    ServerSleep serverSleep;
    LastSeen seen;
    // The settings of the worker served last, by which the server waits for a next
    // call; the interface thread's alone, on a line of its own.
    alignas(kCacheLine) SpinThenSleepSettings callerWaiting;
    InterfaceWake wake;
};

SyncHub& Hub()
{
    static SyncHub* const hub = new SyncHub;
    return *hub;
}

void noteCpu(std::atomic<int>& seen, int cpu)
{
    if (seen.load(std::memory_order_relaxed) != cpu) seen.store(cpu, std::memory_order_relaxed);
}

// How long one visit of the event loop's server may serve before it lets the event
// loop run: a small part of a display frame, so that timers, input and painting get
// a turn every frame; a return to the event loop costs its wake-up, a small part of
// a visit.
constexpr auto kVisit = std::chrono::milliseconds(4);
// Calls served between two readings of the clock within a visit.
constexpr int kCallsBetweenClockReads = 8;
// How long the server sleeps for a next request before it returns to the event
// loop: a worker preempted by other work comes back within a few milliseconds, and
// sleeping costs no processor time.
constexpr auto kServerStay = std::chrono::milliseconds(2);

bool requestQueued()
{
    return !Hub().queue.Empty();
}

// Runs the request's routine and marks it done, waking its worker if it sleeps.
// The request may vanish once done is seen; its caller, which owns the futex, is
// disposed of only on this thread, so it outlives the wake. The worker sets its
// sleeping flag before it reads the count and done; this side sets done before it
// reads the flag: one of the two sees the other.
void serve(SyncRequest& request)
{
    try {
        request.method();
    } catch (...) {
        request.error = std::current_exception();
    }
    SyncCaller& caller = *request.caller;
    noteCpu(Hub().seen.callerCpu, request.callerCpu);
    Hub().callerWaiting = caller.waiting;
    request.done.store(true);
    if (caller.sleeping.load()) {
        caller.served.fetch_add(1);
        FutexWake(caller.served);
    }
}

void serveVisit();

// The receiver of the event loop's wake-ups, living on the interface thread. A
// wake-up only arms a zero-interval timer, and the visit runs from the timer's
// tick: among the event loop's timers, in the order they fell due, never ahead of
// them, so a stream of calls cannot keep a timer, a Stop or a paint from its turn.
class EventLoopServer : public QObject {
public:
    EventLoopServer()
    {
        visit_.setSingleShot(true);
        visit_.setInterval(0);
        connect(&visit_, &QTimer::timeout, this, [] { serveVisit(); });
    }
    // Interface thread only.
    void ScheduleVisit() { visit_.start(); }

protected:
    void customEvent(QEvent*) override { ScheduleVisit(); }

private:
    QTimer visit_{this};
};

EventLoopServer* eventLoopServer()
{
    static EventLoopServer* const server = [] {
        auto* made = new EventLoopServer;
        QThread* interfaceThread = QCoreApplication::instance()->thread();
        if (made->thread() != interfaceThread) made->moveToThread(interfaceThread);
        return made;
    }();
    return server;
}

} // namespace

void PrepareEventLoopServer()
{
    if (QCoreApplication::instance()) eventLoopServer();
}

namespace {

// True when the caller must post the wake-up: neither a visit is pending nor the
// server present, and the caller has claimed the pending visit.
bool claimEventLoopWake()
{
    std::atomic<unsigned>& state = Hub().queue.VisitState();
    unsigned neither = 0;
    if (state.load() != neither || !QCoreApplication::instance()) return false;
    return state.compare_exchange_strong(neither, RequestQueue::kVisitPending);
}

void wakeEventLoop()
{
    if (QCoreApplication::instance()) QCoreApplication::postEvent(eventLoopServer(), new QEvent(QEvent::User));
}

// The server's wait for a next request, no later than deadline: polls, then sleeps
// for it up to kServerStay. True when a request is queued. A worker that queues one
// and then finds the server's sleeping flag set counts requestsMade up and wakes
// the futex; one that finds it clear queued before the check after it, which sees
// the request.
bool awaitNextRequest(Clock::time_point deadline)
{
    if (PollForPartner(Hub().seen.callerCpu.load(std::memory_order_relaxed), Hub().callerWaiting, requestQueued))
        return true;
    const auto stay = std::min<Clock::duration>(kServerStay, deadline - Clock::now());
    if (stay <= Clock::duration::zero()) return requestQueued();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(stay);
    const timespec timeout{static_cast<time_t>(seconds.count()),
                           static_cast<long>(std::chrono::nanoseconds(stay - seconds).count())};
    Hub().serverSleep.sleeping.store(true);
    const std::uint32_t seen = Hub().serverSleep.requestsMade.load();
    if (!requestQueued()) FutexWait(Hub().serverSleep.requestsMade, seen, &timeout);
    Hub().serverSleep.sleeping.store(false);
    return requestQueued();
}

// Serves requests until none is queued (true) or the deadline has passed (false).
bool serveUntil(Clock::time_point deadline)
{
    for (int served = 1;; ++served) {
        SyncRequest* request = Hub().queue.Take();
        if (!request) return true;
        serve(*request);
        if (served % kCallsBetweenClockReads == 0 && Clock::now() >= deadline) return false;
    }
}

void deliver(const HandedOverError& handedOver)
{
    if (!handedOver.route.handler) std::rethrow_exception(handedOver.error);
    if (handedOver.route.context) handedOver.route.handler(handedOver.error);
}

// One visit: serves requests, and sleeps for more, until none comes or kVisit has
// passed; then leaves, and looks at the queue once more after saying so (a request
// made after that look finds the server gone and posts a new visit), posting its
// own next visit if anything waits, and delivers at most one worker's exception.
void serveVisit()
{
    Hub().queue.VisitState().store(RequestQueue::kServerPresent);
    const auto deadline = Clock::now() + kVisit;
    for (;;) {
        noteCpu(Hub().seen.serverCpu, CurrentCpu());
        // The deadline is read here too: a worker whose next call comes while the
        // server waits keeps the queue from ever holding the calls between two of
        // serveUntil's readings of the clock, and would otherwise hold the visit.
        const bool timeLeft = serveUntil(deadline) && Clock::now() < deadline;
        if (timeLeft && awaitNextRequest(deadline)) continue;
        if (requestQueued() && timeLeft && Clock::now() < deadline) continue;
        // Leaving, then looking at the queue: a worker that appended before the look
        // is seen by it, and one that appended after it sees the server gone and
        // posts its own visit.
        Hub().queue.VisitState().store(0);
        Hub().seen.serverCpu.store(-1, std::memory_order_relaxed);
        std::optional<HandedOverError> error;
        bool errorsLeft;
        {
            std::lock_guard lock(Hub().errorsMutex);
            if (!Hub().errors.empty()) {
                error.emplace(std::move(Hub().errors.front()));
                Hub().errors.pop_front();
            }
            errorsLeft = !Hub().errors.empty();
        }
        const bool postWake = (requestQueued() || errorsLeft) && claimEventLoopWake();
        if (postWake) eventLoopServer()->ScheduleVisit(); // this is the interface thread
        if (error) deliver(*error);
        return;
    }
}

// Waits for the request to be done: polls, then sleeps on the caller's count of
// calls served (see serve for why no wake-up is lost).
void awaitServed(SyncCaller& caller, const SyncRequest& request)
{
    const auto done = [&request] { return request.done.load(); };
    if (PollForPartner(Hub().seen.serverCpu.load(std::memory_order_relaxed), caller.waiting, done)) return;
    caller.sleeping.store(true);
    for (;;) {
        const std::uint32_t seen = caller.served.load();
        if (done()) break;
        FutexWait(caller.served, seen, nullptr);
    }
    caller.sleeping.store(false);
}

} // namespace

void SynchronizeCall(SyncCaller& caller, std::function<void()> method)
{
    SyncRequest request(std::move(method), caller);
    Hub().queue.Append(request);
    const bool postWake = claimEventLoopWake();
    Hub().wake.Notify();
    if (Hub().serverSleep.sleeping.load()) {
        Hub().serverSleep.requestsMade.fetch_add(1);
        FutexWake(Hub().serverSleep.requestsMade);
    }
    if (postWake) wakeEventLoop();
    awaitServed(caller, request);
    if (request.error) std::rethrow_exception(request.error);
}

void CheckSynchronize()
{
    const SyncRequest* last = Hub().queue.Last();
    if (!last) return;
    while (SyncRequest* request = Hub().queue.Take()) {
        const bool wasLast = request == last; // read before serving: a served request may vanish
        serve(*request);
        if (wasLast) return;
    }
}

void HandOverError(ErrorRoute route, std::exception_ptr error)
{
    bool postWake;
    {
        std::lock_guard lock(Hub().errorsMutex);
        if (!QCoreApplication::instance()) return;
        Hub().errors.push_back({std::move(route), std::move(error)});
        postWake = claimEventLoopWake();
    }
    if (postWake) wakeEventLoop();
}

void ThreadEnd::Mark()
{
    marked_.store(true);
    Hub().wake.Notify();
}

bool ThreadEnd::Marked() const
{
    return marked_.load();
}

// Counted among the wake's sleepers from the first look on, so a worker that queues
// a request or marks its end after that look bumps the wake's events; the events
// are read before each look, so a bump between the look and the sleep ends it.
void ThreadEnd::ServeCallsUntilMarked() const
{
    InterfaceWake& wake = Hub().wake;
    ++wake.sleepers;
    for (;;) {
        std::uint64_t seen;
        {
            std::lock_guard lock(wake.mutex);
            seen = wake.events;
        }
        if (marked_.load()) break;
        if (requestQueued()) {
            CheckSynchronize();
            continue;
        }
        std::unique_lock lock(wake.mutex);
        wake.changed.wait(lock, [&] { return wake.events != seen; });
    }
    --wake.sleepers;
}
