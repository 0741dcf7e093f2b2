// Runs whole passes through the window, built in this process on Qt's offscreen
// platform and shown, exactly as the timer launches them, and divides the process's
// processor time (every thread: the workers, their reports and the interface
// thread's drawing) by the number of finds. The pass for n = 120 takes its finds
// from the factorisation (factored by the first pass, then cached), which lists a
// find in about a microsecond, so nearly all of the figure is recording and showing
// the finds (and worker 0's hundred progress points).
//
// A second figure times AddDelitel alone, fed as many finds as n = 120 has, to show
// how the duplicate rule grows with the worker's table.
#include "FindCostBench.h"

#include "ui/Orvalis.h"
#include "search/OrvalisThread.h"

#include <QApplication>
#include <QEventLoop>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// Runs per case; the least time of each kind is taken.
constexpr int kPassesPerCase = 5;
// n = 120 has 36,864 finds; the duplicate rule's cost is measured at that size.
constexpr int kDuplicateRuleFinds = 36'864;

double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

QApplication& OffscreenApplication()
{
    static int argc = 1;
    static char name[] = "orvalis_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(argc, argv);
    return application;
}

// A find records its divisor, at most the search limit, and a cofactor above it (no
// 2^n - 1 is a square), so the finds of a pass are the recorded values up to the limit.
long FindsOfPass(const TMainForm& form)
{
    long finds = 0;
    for (int i = 0; i < form.Cores_Count; ++i) {
        const ThreadClass& worker = *form.Threads[i];
        const std::uint32_t stored = std::min(worker.Delitel_Count.load(), ThreadClass::kDelitelCapacity);
        for (std::uint32_t j = 0; j < stored; ++j)
            if (worker.Delitel[j] <= form.Sqrt_Number) ++finds;
    }
    return finds;
}

struct PassCost {
    double processSeconds;
    double interfaceSeconds; // the interface thread's share: display, event loop, launch
    double clockSeconds;
    long finds;
};

// One pass launched by the timer's handler inside a running search; the event loop
// runs until its verdict. The next tick is put off, so the search stays on n.
PassCost RunPass(TMainForm& form, int n, int workers)
{
    form.Timer1->setInterval(24 * 3600 * 1000);
    form.Started = true;
    form.Pow = n;
    form.Cores_Count = static_cast<std::uint16_t>(workers);
    const double cpuBegin = ProcessSeconds();
    const double interfaceBegin = ThreadSeconds();
    const auto clockBegin = Clock::now();
    form.Timer1Timer(form.Timer1);
    while (!form.Result_Shown) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double cpu = ProcessSeconds() - cpuBegin;
    const double interface = ThreadSeconds() - interfaceBegin;
    const double clock = std::chrono::duration<double>(Clock::now() - clockBegin).count();
    return {cpu, interface, clock, FindsOfPass(form)};
}

// The least of several runs: the other work on a shared machine only ever adds.
void BenchWindowCase(TMainForm& form, int n, int workers)
{
    PassCost least = RunPass(form, n, workers);
    for (int pass = 1; pass < kPassesPerCase; ++pass) {
        const PassCost cost = RunPass(form, n, workers);
        least.processSeconds = std::min(least.processSeconds, cost.processSeconds);
        least.interfaceSeconds = std::min(least.interfaceSeconds, cost.interfaceSeconds);
        least.clockSeconds = std::min(least.clockSeconds, cost.clockSeconds);
    }
    const double finds = static_cast<double>(least.finds);
    std::printf("n=%d, %d worker(s): %ld finds, %.3f s a pass on the clock; processor time per find:"
                " %.2f us in all, %.2f us of it on the interface thread\n",
                n, workers, least.finds, least.clockSeconds, 1e6 * least.processSeconds / finds,
                1e6 * least.interfaceSeconds / finds);
}

// One worker's table filled as by n = 120's finds: distinct divisors, cofactors of
// the extended candidate 2^120.
void BenchDuplicateRule(TMainForm& form)
{
    form.Number = std::ldexp(static_cast<Extended>(1), 120);
    auto worker = std::make_unique<ThreadClass>();
    const double begin = ThreadSeconds();
    for (int i = 1; i <= kDuplicateRuleFinds; ++i) {
        const Extended divisor = 2 * i - 1;
        worker->AddDelitel(divisor, FloorOfDouble(form.Number / divisor));
    }
    const double seconds = ThreadSeconds() - begin;
    std::printf("AddDelitel, %d finds into one table: %.3f us per find\n", kDuplicateRuleFinds,
                1e6 * seconds / kDuplicateRuleFinds);
}

} // namespace

void BenchFindCost()
{
    OffscreenApplication();
    {
        TMainForm form;
        MainForm = &form;
        form.show();
        QCoreApplication::processEvents();
        for (int workers : {1, 2}) BenchWindowCase(form, 120, workers);
        BenchDuplicateRule(form);
    }
    MainForm = nullptr;
}
