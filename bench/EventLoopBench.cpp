// Workers that report finds back to back, each call doing on the window what a
// find's report does (a caption and the gauge set, painted with the next frame),
// while the interface thread's event loop is asked, again and again, to run a 0 ms
// timer. The figures are the worst wait of the timer, from its start to its turn,
// the longest a key or a paint would have waited for the stream, and the wait of a
// Stop posted to the event loop. Each stream runs twice: calls that only set the
// window's displays, and calls that also hold the interface thread 10 µs each.
#include "EventLoopBench.h"

#include "BusyThreads.h"
#include "OffscreenApplication.h"
#include "platform/SysUtils.h"
#include "platform/Thread.h"
#include "tests/support/ZeroTimerDelay.h"


#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kTries = 50;
// Calls served before the timer's tries begin, per worker: the stream is running.
constexpr std::int64_t kWarmCalls = 1000;

// A worker that reports a find at every step until it is stopped.
class StreamingWorker : public TThread {
public:
    StreamingWorker(TMainForm& form, std::int64_t& served, std::chrono::microseconds hold)
        : form_(form), served_(served), hold_(hold)
    {
    }
    ~StreamingWorker() override { WaitFor(); }

protected:
    void Execute() override
    {
        while (!Terminated()) Synchronize([this] { Report(); });
    }

private:
    void Report()
    {
        ++found_;
        ++served_;
        form_.FoundedDelitel_ST->SetCaption(IntToStr(found_));
        form_.ProgressBar1->SetProgress(static_cast<int>(found_ % 101));
        const auto until = std::chrono::steady_clock::now() + hold_;
        while (std::chrono::steady_clock::now() < until) {
        }
    }

    TMainForm& form_;
    std::int64_t& served_; // all workers' calls served, counted on the interface thread
    std::chrono::microseconds hold_;
    std::int64_t found_ = 0;
};

// The worst wait is printed in milliseconds.
double ZeroTimerDelayMs()
{
    return std::chrono::duration<double, std::milli>(ZeroTimerDelay()).count();
}

// The wait of a call posted to the event loop, as a Stop is, until it runs.
double PostedCallDelayMs()
{
    QEventLoop loop;
    QElapsedTimer clock;
    double delay = 0;
    clock.start();
    QMetaObject::invokeMethod(
        &loop,
        [&] {
            delay = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            loop.quit();
        },
        Qt::QueuedConnection);
    loop.exec();
    return delay;
}

void BenchWorkers(TMainForm& form, int workerCount, std::chrono::microseconds hold, const char* load)
{
    std::int64_t served = 0;
    std::vector<std::unique_ptr<StreamingWorker>> workers;
    for (int i = 0; i < workerCount; ++i) workers.push_back(std::make_unique<StreamingWorker>(form, served, hold));
    for (const auto& worker : workers) worker->Resume();
    while (served < kWarmCalls * workerCount) ZeroTimerDelayMs();
    double worst = 0, worstPosted = 0;
    for (int i = 0; i < kTries; ++i) {
        worst = std::max(worst, ZeroTimerDelayMs());
        worstPosted = std::max(worstPosted, PostedCallDelayMs());
    }
    for (const auto& worker : workers) worker->Terminate();
    for (const auto& worker : workers) worker->WaitFor();
    std::printf("event loop, %2d worker%s, calls holding %2d µs%s: worst 0 ms timer %.1f ms, worst posted Stop %.1f ms "
                "over %d tries\n",
                workerCount, workerCount == 1 ? " " : "s", static_cast<int>(hold.count()), load, worst, worstPosted, kTries);
}

void BenchEachCount(TMainForm& form, const char* load)
{
    for (const auto hold : {std::chrono::microseconds(0), std::chrono::microseconds(10)})
        for (const int workerCount : {1, 2, 4, 16, 64}) BenchWorkers(form, workerCount, hold, load);
}

} // namespace

void BenchEventLoop(int busyThreads)
{
    OffscreenWindow window;
    BenchEachCount(window.Form(), "");
    if (busyThreads == 0) return;
    const BusyThreads busy(busyThreads);
    char load[64];
    std::snprintf(load, sizeof load, ", beside %d busy thread(s)", busyThreads);
    BenchEachCount(window.Form(), load);
}
