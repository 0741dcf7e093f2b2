// Each pass is launched as the timer's tick launches it and runs to its verdict on
// the event loop, as in the program. Before it the kernel's high-water mark of the
// process's resident memory (VmHWM) is reset (5 written to /proc/self/clear_refs),
// and after it read: the peak of that pass alone, its workers' tables, the listing's
// windows and the duplicate rule's memory included. Where the kernel refuses the
// reset, the figure is the peak since the bench began, and the row says so. The
// factorisation is had first: its child process's memory is not the pass's.
//
// A worker's table keeps its first 100,000 values and its duplicate rule a bounded
// handful of floors, so the figure should not grow with the values recorded.
#include "PassMemoryBench.h"

#include "OffscreenApplication.h"
#include "tests/support/OnePass.h"
#include "FactoredForPass.h"

#include <QEventLoop>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr int kWorkers = 2;

bool ResetPeakResident()
{
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5" << std::flush;
    return static_cast<bool>(clearRefs);
}

// A figure of /proc/self/status in MiB (the kernel gives kB); -1 when missing.
double StatusMebibytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    const std::size_t length = std::strlen(field);
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, length, field) == 0) return std::stod(line.substr(length)) / 1024;
    return -1;
}

} // namespace

void BenchPassMemory(const std::vector<int>& exponents)
{
    OffscreenWindow window;
    TMainForm& form = window.Form();
    std::printf("peak resident memory of each pass through the window, %d workers:\n", kWorkers);
    for (const int n : exponents) {
        if (!FactoredForPass(n)) continue;
        const bool reset = ResetPeakResident();
        const double before = StatusMebibytes("VmRSS:");
        const auto begin = std::chrono::steady_clock::now();
        LaunchOnePass(form, n, kWorkers);
        while (!form.Result_Shown) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        std::printf("  n=%-4d %11lld values recorded %8.1f s   resident before %6.1f MiB, peak %6.1f MiB%s\n", n,
                    static_cast<long long>(form.All_Delitel_Count), seconds, before,
                    StatusMebibytes("VmHWM:"), reset ? "" : " (since the bench began: no reset)");
    }
}
