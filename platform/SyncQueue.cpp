// The queue of synchronized calls, the event loop's visits that empty it, and the
// wake-ups between them (see SyncQueue.h).
//
// One mutex guards the queue, the requests' done flags, the pending visit and the
// errors; a worker sleeps on one condition variable until its request is done,
// and a WaitFor on another until a request is queued or a thread has ended. Every
// flag a sleeper waits on is changed under the mutex, so no wake-up is lost.
//
// The event loop is woken by a posted QEvent to a receiver of ours. The event is
// made by the worker and deleted inside Qt, and our code never reads it, so the
// hand-over inside Qt, under Qt's own lock, carries nothing of ours: a request goes
// through this file's mutex alone.
#include "platform/SyncQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace {

struct SyncRequest {
    explicit SyncRequest(std::function<void()> call) : method(std::move(call)) {}

    std::function<void()> method;
    bool done = false; // guarded by the hub's mutex
    std::exception_ptr error; // written before done, read after it
};

// An exception that ended a worker, on its way to the event loop.
struct HandedOverError {
    ErrorRoute route;
    std::exception_ptr error;
};

// The hand-over's whole state, one object made at the first call.
struct SyncHub {
    std::mutex mutex;
    // Guarded by mutex: the requests waiting to run, in the order they came; whether
    // a visit of the event loop's server is posted or armed and has not begun yet
    // (it will serve whatever is queued meanwhile); the errors on their way.
    std::deque<SyncRequest*> requests;
    bool visitPending = false;
    std::deque<HandedOverError> errors;
    std::condition_variable served;  // a request is done
    std::condition_variable changed; // a request is queued, or a thread has ended
};

SyncHub& Hub()
{
    static SyncHub* const hub = new SyncHub;
    return *hub;
}

void serveVisit();

// The receiver of the event loop's wake-ups, living on the interface thread. A
// wake-up only arms a zero-interval timer, and the visit runs from the timer's
// tick: among the event loop's timers, in the order they fell due, never ahead of
// them.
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

// Under the hub's mutex: true when the caller must wake the event loop, having
// claimed the pending visit; false when one is pending already or no application
// stands to run it.
bool claimVisit(SyncHub& hub)
{
    if (hub.visitPending || !QCoreApplication::instance()) return false;
    hub.visitPending = true;
    return true;
}

void wakeEventLoop()
{
    if (QCoreApplication::instance()) QCoreApplication::postEvent(eventLoopServer(), new QEvent(QEvent::User));
}

void deliver(const HandedOverError& handedOver)
{
    if (!handedOver.route.handler) std::rethrow_exception(handedOver.error);
    if (handedOver.route.context) handedOver.route.handler(handedOver.error);
}

// One visit: the requests queued when it began, then at most one worker's
// exception; its next visit is armed first if anything still waits, so a handler
// that throws leaves nothing behind.
void serveVisit()
{
    SyncHub& hub = Hub();
    {
        std::lock_guard lock(hub.mutex);
        hub.visitPending = false;
    }
    CheckSynchronize();
    std::optional<HandedOverError> error;
    bool nextVisit;
    {
        std::lock_guard lock(hub.mutex);
        if (!hub.errors.empty()) {
            error.emplace(std::move(hub.errors.front()));
            hub.errors.pop_front();
        }
        nextVisit = (!hub.requests.empty() || !hub.errors.empty()) && claimVisit(hub);
    }
    if (nextVisit) eventLoopServer()->ScheduleVisit(); // this is the interface thread
    if (error) deliver(*error);
}

} // namespace

void PrepareEventLoopServer()
{
    if (QCoreApplication::instance()) eventLoopServer();
}

void SynchronizeCall(std::function<void()> method)
{
    SyncHub& hub = Hub();
    SyncRequest request(std::move(method));
    bool wake;
    {
        std::lock_guard lock(hub.mutex);
        hub.requests.push_back(&request);
        wake = claimVisit(hub);
    }
    hub.changed.notify_all();
    if (wake) wakeEventLoop();
    {
        std::unique_lock lock(hub.mutex);
        hub.served.wait(lock, [&request] { return request.done; });
    }
    if (request.error) std::rethrow_exception(request.error);
}

// Each request runs outside the lock, so a worker may queue its next call while
// the last one runs; the request may vanish once it is marked done.
void CheckSynchronize()
{
    SyncHub& hub = Hub();
    std::deque<SyncRequest*> queued;
    {
        std::lock_guard lock(hub.mutex);
        queued.swap(hub.requests);
    }
    for (SyncRequest* request : queued) {
        try {
            request->method();
        } catch (...) {
            request->error = std::current_exception();
        }
        {
            std::lock_guard lock(hub.mutex);
            request->done = true;
        }
        hub.served.notify_all();
    }
}

void HandOverError(ErrorRoute route, std::exception_ptr error)
{
    SyncHub& hub = Hub();
    bool wake;
    {
        std::lock_guard lock(hub.mutex);
        if (!QCoreApplication::instance()) return;
        hub.errors.push_back({std::move(route), std::move(error)});
        wake = claimVisit(hub);
    }
    if (wake) wakeEventLoop();
}

void ThreadEnd::Mark()
{
    SyncHub& hub = Hub();
    {
        std::lock_guard lock(hub.mutex);
        marked_.store(true);
    }
    hub.changed.notify_all();
}

bool ThreadEnd::Marked() const
{
    return marked_.load();
}

void ThreadEnd::ServeCallsUntilMarked() const
{
    SyncHub& hub = Hub();
    for (;;) {
        {
            std::unique_lock lock(hub.mutex);
            hub.changed.wait(lock, [&] { return marked_.load() || !hub.requests.empty(); });
            if (marked_.load()) return;
        }
        CheckSynchronize();
    }
}
