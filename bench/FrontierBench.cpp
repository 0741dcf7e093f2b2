// Timing each factorisation by processor time (the child's and the proving
// thread's), so that other work on the machine does not count; and the console
// run twice on a cache directory of its own, never the user's.
#include "FrontierBench.h"

#include "ProcessorTime.h"

#include "numbertheory/MersenneFactorisation.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct FrontierRow {
    unsigned n;
    double factoring; // s of the child's processor time
    double proving;   // s of this thread's processor time
    const char* outcome;
};

FrontierRow MeasureExponent(unsigned n)
{
    const double childrenBefore = ChildrenSeconds(), threadBefore = ThreadSeconds();
    FactoringAttempt attempt = MersenneFactorisation::Attempt(n);
    const double factoring = ChildrenSeconds() - childrenBefore + ThreadSeconds() - threadBefore;
    const double provingBefore = ThreadSeconds();
    const char* outcome = "failed";
    if (attempt.status == FactoringStatus::BeyondBudget) outcome = "beyond budget";
    if (attempt.status == FactoringStatus::Factored)
        outcome = MersenneFactorisation::Checked(n, std::move(attempt.factors)) ? "proven" : "refused";
    return {n, factoring, ThreadSeconds() - provingBefore, outcome};
}

void PrintRow(const FrontierRow& row)
{
    std::printf("%5u %12.3f %10.3f  %s\n", row.n, row.factoring, row.proving, row.outcome);
}

double RunConsole(const std::string& command, int& lines)
{
    const auto begin = std::chrono::steady_clock::now();
    lines = 0;
    if (FILE* console = popen(command.c_str(), "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, console)) ++lines;
        pclose(console);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

} // namespace

void BenchFactoringFrontier(unsigned from, unsigned to)
{
    std::printf("    n  factoring s  proving s  outcome\n");
    std::vector<FrontierRow> rows;
    for (unsigned n = from; n <= to; ++n) {
        rows.push_back(MeasureExponent(n));
        PrintRow(rows.back());
    }
    std::ranges::sort(rows, [](const FrontierRow& a, const FrontierRow& b) {
        return a.factoring + a.proving > b.factoring + b.proving;
    });
    std::printf("\nthe slowest:\n");
    for (std::size_t i = 0; i < std::min<std::size_t>(10, rows.size()); ++i) PrintRow(rows[i]);
}

void BenchCachedSearch(unsigned to)
{
    char directory[] = "/tmp/orvalis-bench-cache-XXXXXX";
    if (!mkdtemp(directory)) {
        std::perror("cache directory");
        return;
    }
    const std::string command = "XDG_CACHE_HOME=" + std::string(directory) + " " + ORVALIS_CONSOLE +
                                " --from 2 --to " + std::to_string(to) + " --workers 2 2>/dev/null";
    struct Run {
        double clock, processor;
        int lines;
    } runs[2]{};
    for (Run& run : runs) {
        const double childrenBefore = ChildrenSeconds();
        run.clock = RunConsole(command, run.lines);
        run.processor = ChildrenSeconds() - childrenBefore;
    }
    const Run &empty = runs[0], &full = runs[1];
    std::printf("orvalis-console --from 2 --to %u --workers 2   empty cache   full cache   empty/full\n", to);
    std::printf("%-44s %11.2f %12.2f %12.2f\n", "processor time, s", empty.processor, full.processor,
                empty.processor / full.processor);
    std::printf("%-44s %11.2f %12.2f %12.2f\n", "on the clock, s", empty.clock, full.clock, empty.clock / full.clock);
    std::printf("%-44s %11d %12d\n", "lines", empty.lines, full.lines);
    std::system(("rm -rf " + std::string(directory)).c_str());
}
