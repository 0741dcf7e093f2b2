// The worker thread base: synchronized calls, waiting without dead-lock, and an
// exception that ends a worker handed to the interface thread.
#include "platform/Thread.h"
#include "Watchdog.h"
#include "tests/support/ZeroTimerDelay.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Runs a given body as its Execute and hands routines to the interface thread.
class ProbeThread : public TThread {
public:
    explicit ProbeThread(std::function<void(ProbeThread&)> body) : body_(std::move(body)) {}
    ~ProbeThread() override { WaitFor(); }

    void Call(const std::function<void()>& method) { Synchronize(method); }
    std::atomic<bool> executed{false};

protected:
    void Execute() override
    {
        executed = true;
        body_(*this);
    }

private:
    std::function<void(ProbeThread&)> body_;
};

// Starts count workers, each running body with its index.
std::vector<std::unique_ptr<ProbeThread>> startWorkers(int count, const std::function<void(ProbeThread&, int)>& body)
{
    std::vector<std::unique_ptr<ProbeThread>> workers;
    for (int i = 0; i < count; ++i)
        workers.push_back(std::make_unique<ProbeThread>([body, i](ProbeThread& self) { body(self, i); }));
    for (const auto& worker : workers) worker->Resume();
    return workers;
}

// Keeps this thread busy, on the clock, for about the given time.
void busyFor(std::chrono::microseconds time)
{
    const auto until = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < until) {
    }
}

} // namespace

class ThreadTest : public QObject {
    Q_OBJECT
private slots:
    void synchronizedCallsRunOnTheInterfaceThreadInOrder();
    void waitForServesCallsWithoutTheEventLoop();
    void eventLoopServesCalls();
    void eventLoopServesCallsQueuedTogether();
    void eventLoopServesCallsAtAnyPace_data();
    void eventLoopServesCallsAtAnyPace();
    void eventLoopRunsBesideStreamingWorkers_data();
    void eventLoopRunsBesideStreamingWorkers();
    void everyCallOfEveryWorkerIsDeliveredOnceInOrder_data();
    void everyCallOfEveryWorkerIsDeliveredOnceInOrder();
    void exceptionInACallReachesTheWorker();
    void exceptionLeavingExecuteReachesTheInterfaceThread_data();
    void exceptionLeavingExecuteReachesTheInterfaceThread();
    void exceptionOfAGoneContextIsDropped();
    void terminatedBeforeResumeSkipsExecute();
};

void ThreadTest::synchronizedCallsRunOnTheInterfaceThreadInOrder()
{
    const auto interfaceThread = std::this_thread::get_id();
    std::vector<int> seen;
    bool allOnInterfaceThread = true;
    ProbeThread worker([&](ProbeThread& self) {
        for (int i = 0; i < 200; ++i)
            self.Call([&, i] {
                allOnInterfaceThread &= std::this_thread::get_id() == interfaceThread;
                seen.push_back(i);
            });
    });
    worker.Resume();
    worker.WaitFor();
    QCOMPARE(seen.size(), std::size_t(200));
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    QVERIFY(allOnInterfaceThread);
}

// Several workers block in Synchronize while the interface thread waits for one of
// them: the wait runs every worker's calls, so none is left hanging.
void ThreadTest::waitForServesCallsWithoutTheEventLoop()
{
    std::atomic<int> calls{0};
    auto body = [&](ProbeThread& self) {
        for (int i = 0; i < 50; ++i) self.Call([&] { ++calls; });
    };
    ProbeThread first(body), second(body), third(body);
    first.Resume();
    second.Resume();
    third.Resume();
    third.WaitFor();
    first.WaitFor();
    second.WaitFor();
    QCOMPARE(calls.load(), 150);
}

void ThreadTest::eventLoopServesCalls()
{
    bool ran = false;
    ProbeThread worker([&](ProbeThread& self) { self.Call([&] { ran = true; }); });
    worker.Resume();
    QTRY_VERIFY(ran);
}

// Workers that queue while the interface thread is busy share one wake-up of the
// event loop; it must still serve every call of every worker.
void ThreadTest::eventLoopServesCallsQueuedTogether()
{
    std::atomic<int> calls{0};
    std::atomic<int> done{0};
    auto body = [&](ProbeThread& self) {
        for (int i = 0; i < 100; ++i) self.Call([&] { ++calls; });
        ++done;
    };
    ProbeThread first(body), second(body), third(body);
    first.Resume();
    second.Resume();
    third.Resume();
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let all three queue
    QTRY_COMPARE_WITH_TIMEOUT(done.load(), 3, 60'000);
    QCOMPARE(calls.load(), 300);
}

// Calls back to back find a visit pending or under way; calls apart find the event
// loop idle and wake it. Each is served once, in order, whichever way it is reached.
void ThreadTest::eventLoopServesCallsAtAnyPace_data()
{
    QTest::addColumn<int>("gapMicroseconds");
    QTest::newRow("back to back") << 0;
    QTest::newRow("a little apart") << 100;
    QTest::newRow("far apart") << 20'000;
}

void ThreadTest::eventLoopServesCallsAtAnyPace()
{
    QFETCH(int, gapMicroseconds);
    const Watchdog watchdog("calls at any pace");
    constexpr int kCalls = 60;
    std::vector<int> seen;
    std::atomic<bool> finished{false};
    ProbeThread worker([&](ProbeThread& self) {
        for (int i = 0; i < kCalls; ++i) {
            self.Call([&, i] { seen.push_back(i); });
            std::this_thread::sleep_for(std::chrono::microseconds(gapMicroseconds));
        }
        finished = true;
    });
    worker.Resume();
    QTRY_VERIFY_WITH_TIMEOUT(finished.load(), 60'000);
    std::vector<int> expected(kCalls);
    std::iota(expected.begin(), expected.end(), 0);
    QCOMPARE(seen, expected);
}

// Workers that call without a pause must not keep the event loop from its own work,
// however many they are. Each call keeps the interface thread busy for a while, as a
// find's report does, so that several workers keep the queue from ever emptying: a 0 ms timer and a Stop (a posted call, as a click is)
// each get their turn within a bound far above a frame, yet far below the seconds
// an event loop held by the stream would take. The Stop ends the stream, and the
// wait for the workers serves their last calls.
void ThreadTest::eventLoopRunsBesideStreamingWorkers_data()
{
    QTest::addColumn<int>("workerCount");
    QTest::newRow("1 worker") << 1;
    QTest::newRow("4 workers") << 4;
    QTest::newRow("16 workers") << 16;
}

void ThreadTest::eventLoopRunsBesideStreamingWorkers()
{
    QFETCH(int, workerCount);
    const Watchdog watchdog("workers streaming calls");
    constexpr auto kTurnWithin = std::chrono::milliseconds(1000);
    constexpr int kTries = 20;
    std::atomic<long> calls{0};
    auto workers = startWorkers(workerCount, [&](ProbeThread& self, int) {
        while (!self.Terminated())
            self.Call([&] {
                calls.fetch_add(1, std::memory_order_relaxed);
                busyFor(std::chrono::microseconds(10));
            });
    });
    while (calls.load() < 1000L * workerCount) ZeroTimerDelay();

    std::chrono::milliseconds worst{0};
    for (int i = 0; i < kTries; ++i)
        worst = std::max(worst, std::chrono::duration_cast<std::chrono::milliseconds>(ZeroTimerDelay()));
    QVERIFY2(worst < kTurnWithin, qPrintable(QString("a 0 ms timer waited %1 ms").arg(worst.count())));

    QEventLoop loop;
    QElapsedTimer clock;
    qint64 stopDelay = 0;
    clock.start();
    QMetaObject::invokeMethod(
        &loop,
        [&] {
            stopDelay = clock.elapsed();
            for (const auto& worker : workers) worker->Terminate();
            for (const auto& worker : workers) worker->WaitFor();
            loop.quit();
        },
        Qt::QueuedConnection);
    loop.exec();
    QVERIFY2(std::chrono::milliseconds(stopDelay) < kTurnWithin,
             qPrintable(QString("a Stop waited %1 ms").arg(stopDelay)));
    QVERIFY(calls.load() > 1000L * workerCount);
}

// Workers calling back to back, served by the event loop's visits: every call of
// every worker is delivered once, in each worker's order; a lost wake-up would
// leave a worker asleep for good, which the watchdog reports.
void ThreadTest::everyCallOfEveryWorkerIsDeliveredOnceInOrder_data()
{
    QTest::addColumn<int>("workerCount");
    for (const int count : {1, 4, 16}) QTest::addRow("%d worker(s)", count) << count;
}

void ThreadTest::everyCallOfEveryWorkerIsDeliveredOnceInOrder()
{
    QFETCH(int, workerCount);
    const Watchdog watchdog("calls of many workers");
    constexpr int kCalls = 500;
    std::vector<std::vector<int>> seen(workerCount);
    int served = 0;
    QEventLoop loop;
    auto workers = startWorkers(workerCount, [&](ProbeThread& self, int index) {
        for (int i = 0; i < kCalls; ++i)
            self.Call([&, index, i] {
                seen[index].push_back(i);
                if (++served == kCalls * workerCount) loop.quit();
            });
    });
    loop.exec();
    for (const auto& worker : workers) worker->WaitFor();
    std::vector<int> expected(kCalls);
    std::iota(expected.begin(), expected.end(), 0);
    for (const auto& calls : seen) QCOMPARE(calls, expected);
}

void ThreadTest::exceptionInACallReachesTheWorker()
{
    bool caught = false;
    ProbeThread worker([&](ProbeThread& self) {
        try {
            self.Call([] { throw std::runtime_error("display failed"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
    });
    worker.Resume();
    worker.WaitFor();
    QVERIFY(caught);
}

void ThreadTest::exceptionLeavingExecuteReachesTheInterfaceThread_data()
{
    QTest::addColumn<bool>("fromACall"); // thrown by a synchronized call, or by Execute itself
    QTest::newRow("thrown in Execute") << false;
    QTest::newRow("thrown by a synchronized call") << true;
}

// The thread ends, and the handler gets the exception later, from the event loop
// of the interface thread, once.
void ThreadTest::exceptionLeavingExecuteReachesTheInterfaceThread()
{
    QFETCH(bool, fromACall);
    const auto interfaceThread = std::this_thread::get_id();
    const auto fail = [] { throw std::runtime_error("display failed"); };
    ProbeThread worker([&](ProbeThread& self) {
        if (fromACall) self.Call(fail);
        else fail();
    });
    QObject context;
    QStringList messages;
    bool onInterfaceThread = false;
    worker.OnException(&context, [&](const std::exception_ptr& error) {
        onInterfaceThread = std::this_thread::get_id() == interfaceThread;
        try {
            std::rethrow_exception(error);
        } catch (const std::runtime_error& failure) {
            messages << QString::fromUtf8(failure.what());
        }
    });
    worker.Resume();
    worker.WaitFor();
    QVERIFY(messages.isEmpty()); // not inside WaitFor
    QTRY_COMPARE(messages, QStringList{"display failed"});
    QVERIFY(onInterfaceThread);
    QTest::qWait(10);
    QCOMPARE(messages.size(), 1);
}

void ThreadTest::exceptionOfAGoneContextIsDropped()
{
    bool handled = false;
    ProbeThread worker([](ProbeThread&) { throw 42; });
    auto* context = new QObject;
    worker.OnException(context, [&](const std::exception_ptr&) { handled = true; });
    worker.Resume();
    worker.WaitFor();
    delete context;
    QTest::qWait(10);
    QVERIFY(worker.executed);
    QVERIFY(!handled);
}

void ThreadTest::terminatedBeforeResumeSkipsExecute()
{
    ProbeThread worker([](ProbeThread&) {});
    worker.Terminate();
    worker.Resume();
    worker.WaitFor();
    QVERIFY(!worker.executed);
    QVERIFY(worker.Terminated());
}

QTEST_MAIN(ThreadTest)
#include "tst_thread.moc"
