// The worker thread base: synchronized calls, waiting without dead-lock, and
// quiet ends.
#include "platform/Thread.h"

#include <QtTest>

#include <atomic>
#include <stdexcept>
#include <thread>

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

} // namespace

class ThreadTest : public QObject {
    Q_OBJECT
private slots:
    void synchronizedCallsRunOnTheInterfaceThreadInOrder();
    void waitForServesCallsWithoutTheEventLoop();
    void eventLoopServesCalls();
    void eventLoopServesCallsQueuedTogether();
    void exceptionInACallReachesTheWorker();
    void exceptionLeavingExecuteEndsTheThreadQuietly();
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

void ThreadTest::exceptionLeavingExecuteEndsTheThreadQuietly()
{
    ProbeThread worker([](ProbeThread&) { throw 42; });
    worker.Resume();
    worker.WaitFor();
    QVERIFY(worker.executed);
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
