// Timing each factorisation by processor time (the child's and the proving
// thread's), so that other work on the machine does not count, from the source the
// cache takes it from (the built-in table where it covers n, else FLINT and PARI); and the console
// run twice on a cache directory of its own, never the user's.
#include "FrontierBench.h"

#include "ProcessorTime.h"

#include "numbertheory/KnownFactorisations.h"
#include "factoring/MersenneFactoring.h"
#include "numbertheory/MersenneFactorisation.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

struct FrontierRow {
    unsigned n;
    double factoring; // s of the child's processor time
    double proving;   // s of this thread's processor time
    const char* outcome;
    const char* source;
};

FrontierRow MeasureExponent(unsigned n)
{
    const double childrenBefore = ChildrenSeconds(), threadBefore = ThreadSeconds();
    const char* source = "table";
    FactoringAttempt attempt{FactoringStatus::Failed, {}};
    if (std::optional<FactorList> known = KnownFactorisations::Embedded().Claim(n))
        attempt = {FactoringStatus::Factored, std::move(*known)};
    else {
        source = "factoring";
        attempt = MersenneFactoring::Attempt(n);
    }
    const double factoring = ChildrenSeconds() - childrenBefore + ThreadSeconds() - threadBefore;
    const double provingBefore = ThreadSeconds();
    const char* outcome = "failed";
    if (attempt.status == FactoringStatus::BeyondBudget) outcome = "beyond budget";
    if (attempt.status == FactoringStatus::Factored)
        outcome = MersenneFactorisation::Checked(n, std::move(attempt.factors)) ? "proven" : "refused";
    return {n, factoring, ThreadSeconds() - provingBefore, outcome, source};
}

void PrintRow(const FrontierRow& row)
{
    std::printf("%5u %12.3f %10.3f  %s (%s)\n", row.n, row.factoring, row.proving, row.outcome, row.source);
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
    std::printf("    n  factoring s  proving s  outcome (source)\n");
    std::vector<FrontierRow> rows;
    double factoring = 0, proving = 0;
    for (unsigned n = from; n <= to; ++n) {
        rows.push_back(MeasureExponent(n));
        PrintRow(rows.back());
        factoring += rows.back().factoring;
        proving += rows.back().proving;
    }
    std::printf("\nin all, n = %u to %u: factoring %.3f s, proving %.3f s of processor time\n", from, to, factoring,
                proving);
    std::ranges::sort(rows, [](const FrontierRow& a, const FrontierRow& b) {
        return a.factoring + a.proving > b.factoring + b.proving;
    });
    std::printf("\nthe slowest:\n");
    for (std::size_t i = 0; i < std::min<std::size_t>(10, rows.size()); ++i) PrintRow(rows[i]);
}

// One fresh cache directory: the search to the highest end on the empty cache fills
// it; then each search on the full cache.
void BenchCachedSearch(std::vector<unsigned> ends)
{
    char directory[] = "/tmp/orvalis-bench-cache-XXXXXX";
    if (ends.empty() || !mkdtemp(directory)) {
        std::perror("cache directory");
        return;
    }
    std::ranges::sort(ends);
    struct Run {
        const char* cache;
        unsigned to;
        double clock, processor;
        int lines;
    };
    std::vector<Run> runs;
    const auto search = [&](const char* cache, unsigned to) {
        const std::string command = "XDG_CACHE_HOME=" + std::string(directory) + " " + ORVALIS_CONSOLE
                                  + " --from 2 --to " + std::to_string(to) + " --workers 2 2>/dev/null";
        Run run{cache, to, 0, 0, 0};
        const double childrenBefore = ChildrenSeconds();
        run.clock = RunConsole(command, run.lines);
        run.processor = ChildrenSeconds() - childrenBefore;
        runs.push_back(run);
    };
    search("empty", ends.back());
    for (const unsigned to : ends) search("full", to);
    const Run &empty = runs.front(), &fullToHighest = runs.back();
    std::printf("orvalis-console --from 2 --workers 2 %8s", "");
    for (const Run& run : runs) std::printf("  %5s, --to %3u", run.cache, run.to);
    std::printf("  empty/full\n");
    const auto row = [&](const char* name, auto value) {
        std::printf("%-36s", name);
        for (const Run& run : runs) std::printf(" %17.2f", static_cast<double>(value(run)));
        std::printf(" %11.2f\n", static_cast<double>(value(empty)) / static_cast<double>(value(fullToHighest)));
    };
    row("processor time, s", [](const Run& run) { return run.processor; });
    row("on the clock, s", [](const Run& run) { return run.clock; });
    row("lines", [](const Run& run) { return run.lines; });
    std::error_code ignored; // a cache left in /tmp harms nothing
    std::filesystem::remove_all(directory, ignored);
}
