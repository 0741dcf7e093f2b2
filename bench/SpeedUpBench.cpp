// Each case pins the bench's interface thread, and so the workers a launch makes
// (a thread starts with its maker's processors), to the first k processors the
// bench may run on, and runs one pass with k workers as the timer's tick launches
// it; the pass's time on the clock, from the launch to its verdict, and one
// worker's time over it, the speed-up, are printed. The factorisations of 2^n − 1
// and of 2^(n+1) − 1, which the cache fetches ahead beside a pass, are fetched
// before any timing, so no factoring thread runs beside it. A machine with fewer processors than a case asks for
// skips the case.
#include "SpeedUpBench.h"

#include "FactoredForPass.h"
#include "OffscreenApplication.h"
#include "tests/support/OnePass.h"

#include <QEventLoop>

#include <sched.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// The processors the bench may run on, in order.
std::vector<int> AllowedProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> processors;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) processors.push_back(cpu);
    return processors;
}

void PinToFirst(const std::vector<int>& processors, int count)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int i = 0; i < count; ++i) CPU_SET(processors[static_cast<std::size_t>(i)], &set);
    sched_setaffinity(0, sizeof set, &set);
}

double PassSeconds(TMainForm& form, int n, int workers)
{
    const auto begin = std::chrono::steady_clock::now();
    LaunchOnePass(form, n, workers);
    while (!form.Result_Shown) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

} // namespace

void BenchSpeedUp(const std::vector<int>& exponents)
{
    OffscreenWindow window;
    const std::vector<int> processors = AllowedProcessors();
    const int all = static_cast<int>(processors.size());
    std::vector<int> counts{1, 2, 4, 8};
    if (all != 1 && all != 2 && all != 4 && all != 8) counts.push_back(all);
    std::printf("the pass with k workers pinned to k of the %d processors, on the clock:\n", all);
    for (const int n : exponents) {
        if (!FactoredForPass(n) || !FactoredForPass(n + 1)) continue;
        double alone = 0;
        for (const int k : counts) {
            if (k > all) continue;
            PinToFirst(processors, k);
            const double seconds = PassSeconds(window.Form(), n, k);
            if (k == 1) alone = seconds;
            std::printf("  n=%-4d %2d worker(s): %8.2f s, speed-up %5.2f (%.2f of k)\n", n, k, seconds,
                        alone / seconds, alone / seconds / k);
        }
    }
    PinToFirst(processors, all);
}
