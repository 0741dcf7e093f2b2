// Runs whole passes through the window, built in this process on Qt's offscreen
// platform and shown, exactly as the timer launches them: each pass's clock time,
// and the process's processor time (every thread: the workers, and the interface
// thread's drawing once a frame and its event loop) divided by the number of finds.
// The passes take their finds from the factorisation (factored before the timing,
// then cached).
//
// Each case first lists its finds alone, without the window, on one thread: the
// listing's own processor time per find (the next divisor, its exact cofactor and
// the cofactor's rounding), which the pass's time per find is held against.
//
// With busy threads each case runs twice: idle, then beside the busy threads, whose
// own processor time is taken out of the process's. On a shared machine the other
// work only ever adds, and it comes and goes: each figure of n = 120 is the median
// of five passes; longer passes run once.
//
// A second figure times AddDelitel alone, fed as many finds as n = 120 has, with the
// duplicate rule opened for the slice as a worker opens it.
#include "ProcessorTime.h"
#include "FindCostBench.h"

#include "BusyThreads.h"
#include "OffscreenApplication.h"
#include "search/OrvalisThread.h"
#include "tests/support/FindCounter.h"
#include "tests/support/OnePass.h"
#include "numbertheory/DivisorListing.h"
#include "factoring/FactorisationCache.h"
#include "numbertheory/PassSlices.h"

#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Passes per case of n = 120 or less (a hundredth of a second each); longer passes
// run once, long enough to average the machine's own changes.
constexpr int kPassesPerShortCase = 5;
constexpr int kShortCaseUpTo = 120;
// n = 120 has 36,864 finds; the duplicate rule's cost is measured at that size.
constexpr int kDuplicateRuleFinds = 36'864;

struct PassCost {
    double processSeconds;
    double interfaceSeconds; // the interface thread's share: display, event loop, launch
    double clockSeconds;
};

// One pass launched as the timer's tick launches it; the event loop runs until its
// verdict.
PassCost RunPass(TMainForm& form, int n, int workers, const BusyThreads& busy)
{
    const double cpuBegin = ProcessSeconds() - busy.Seconds();
    const double interfaceBegin = ThreadSeconds();
    const auto clockBegin = Clock::now();
    LaunchOnePass(form, n, workers);
    while (!form.Result_Shown) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double cpu = ProcessSeconds() - busy.Seconds() - cpuBegin;
    const double interface = ThreadSeconds() - interfaceBegin;
    const double clock = std::chrono::duration<double>(Clock::now() - clockBegin).count();
    return {cpu, interface, clock};
}

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The median of each kind over the runs of one case.
PassCost MedianPass(TMainForm& form, int n, int workers, int passes, const BusyThreads& busy)
{
    std::vector<double> process, interface, clock;
    for (int pass = 0; pass < passes; ++pass) {
        const PassCost cost = RunPass(form, n, workers, busy);
        process.push_back(cost.processSeconds);
        interface.push_back(cost.interfaceSeconds);
        clock.push_back(cost.clockSeconds);
    }
    return {Median(process), Median(interface), Median(clock)};
}

void PrintPass(const char* load, const PassCost& cost, long passFinds, double listingPerFind)
{
    const double finds = static_cast<double>(passFinds);
    const double clockPerFind = cost.clockSeconds / finds;
    std::printf("  %-26s %8.3f s a pass on the clock, %5.3f us a find (%4.2fx the listing's); processor time per find:"
                " %5.3f us in all, %6.4f us of it on the interface thread\n",
                load, cost.clockSeconds, 1e6 * clockPerFind, clockPerFind / listingPerFind,
                1e6 * cost.processSeconds / finds, 1e6 * cost.interfaceSeconds / finds);
}

// Lists every slice of the pass, as the window splits it among workers, on this
// thread; prints the processor time per find. Returns the finds (those the window's
// workers report in the same slices) and the seconds a find.
struct Listed {
    long finds;
    double secondsPerFind;
};

Listed BenchListingAlone(int n, int workers)
{
    const auto answer = FactorisationCache::Shared().Await(static_cast<unsigned>(n), {});
    const Extended number = PassCandidate(n);
    const Extended limit = PassSearchLimit(number);
    FindCounter counter;
    const double begin = ThreadSeconds();
    for (int i = 0; i < workers; ++i)
        ListDivisors(*answer.factorisation,
                     DivisorSlice::OfWorker(n, number, SliceBoundary(i, workers, limit),
                                            SliceBoundary(i + 1, workers, limit), i == 0),
                     counter);
    const double seconds = ThreadSeconds() - begin;
    const double perFind = seconds / static_cast<double>(counter.finds);
    std::printf("  %-26s %ld finds, %.3f s of processor time, %.3f us a find\n", "listing alone:", counter.finds,
                seconds, 1e6 * perFind);
    return {counter.finds, perFind};
}

void BenchWindowCase(TMainForm& form, int n, int workers, int busyThreads)
{
    const int passes = n <= kShortCaseUpTo ? kPassesPerShortCase : 1;
    std::printf("n=%d, %d worker(s), median of %d pass(es):\n", n, workers, passes);
    const Listed listed = BenchListingAlone(n, workers);
    const PassCost idle = MedianPass(form, n, workers, passes, BusyThreads(0));
    PrintPass("idle:", idle, listed.finds, listed.secondsPerFind);
    if (busyThreads == 0) return;
    const BusyThreads busy(busyThreads);
    const PassCost loaded = MedianPass(form, n, workers, passes, busy);
    char label[64];
    std::snprintf(label, sizeof label, "beside %d busy thread(s):", busyThreads);
    PrintPass(label, loaded, listed.finds, listed.secondsPerFind);
    std::printf("  %-26s %8.2fx\n", "loaded / idle clock:", loaded.clockSeconds / idle.clockSeconds);
}

// Factors 2^n - 1 into the cache before any timed pass, so that no pass's time
// includes it; and 2^(n+1) - 1, which the cache starts beside it, so that no
// factoring thread runs beside the timing.
void Prefactor(int n)
{
    const auto begin = Clock::now();
    for (const int exponent : {n, n + 1})
        FactorisationCache::Shared().Await(static_cast<unsigned>(exponent), {});
    std::printf("n=%d factored and proven in %.1f s on the clock\n", n,
                std::chrono::duration<double>(Clock::now() - begin).count());
}

// One worker's table filled as by n = 120's finds: distinct divisors, cofactors of
// the extended candidate 2^120, in the one slice (0, 2^60].
void BenchDuplicateRule(TMainForm& form)
{
    form.Number = std::ldexp(static_cast<Extended>(1), 120);
    auto worker = std::make_unique<ThreadClass>();
    worker->Pass_Pow = 120;
    worker->End_Num = std::ldexp(static_cast<Extended>(1), 60);
    worker->NameThread();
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

void BenchFindCost(const FindCostOptions& options)
{
    OffscreenWindow window;
    TMainForm& form = window.Form();
    const std::vector<int> exponents = options.exponents.empty() ? std::vector<int>{180, 300, 360} : options.exponents;
    const std::vector<int> workers = options.workers.empty() ? std::vector<int>{2} : options.workers;
    for (const int n : exponents) {
        Prefactor(n);
        for (const int count : workers) BenchWindowCase(form, n, count, options.busyThreads);
    }
    BenchDuplicateRule(form);
}
