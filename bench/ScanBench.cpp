// Times passes without the window: for each case, trial divisors covered per second
// by the literal trial division and by the divisor scan, and their ratio; then each
// pass's time from its two sources of finds, the divisor scan and the divisor
// listing of its proven factorisation; then the whole search n = 2 … 130 through
// the window's machinery, the console program, on the clock.
//
// A pass is split into slices as the launcher splits it, one thread per slice, each
// running the worker's scan with its reports counted instead of shown. The literal
// loop runs the same slices, but only on a prefix of each when the pass is large;
// its rate is flat along a slice, so the prefix gives it. A pass lasts as long as
// its slowest thread, timed by its own processor time, so other work on the
// machine does not skew the ratio. A pass from the factorisation takes the time to
// factor and prove 2^n − 1 (once, on one thread) and then its slowest listing
// thread. The cost of a find through the window follows, for n = 120 and 180
// (FindCostBench; --find-cost [N ...] runs that alone, for n = 180, 300 and 360 unless
// given others, --busy K runs each of its cases again beside K busy threads). With
// --n89 the bench also runs the whole scan of n = 89 with two workers and prints its
// verdict and its time on the clock. --event-loop prints, for 1 to 64 workers
// streaming calls through Synchronize, the worst wait of a 0 ms timer and of a
// posted Stop (EventLoopBench), again beside K busy threads with --busy K. --frontier FROM TO times the factorisation of each 2^n − 1 of the range alone
// (FrontierBench), --cached-search TO the console's search from 2 with an empty and
// then a full cache of factorisations; --cached-search alone, the search to 300 on
// an empty cache, then to 276 and to 300 on the full one. --pass-memory [N ...]
// prints the peak resident memory of each pass through the window (PassMemoryBench;
// by default n = 130 to 288). --estimate [N ...] prints the error of the time left
// shown at a quarter, a half and three quarters of each pass (EstimateBench; by
// default n = 180 and 288). --speed-up [N ...] times each pass with 1, 2, 4, 8 and
// all workers, each pinned to as many processors (SpeedUpBench; by default n = 300
// and 360).
#include "ProcessorTime.h"
#include "EventLoopBench.h"
#include "FindCostBench.h"
#include "FrontierBench.h"
#include "PassMemoryBench.h"
#include "EstimateBench.h"
#include "ListingBench.h"
#include "SpeedUpBench.h"
#include "numbertheory/DivisorListing.h"
#include "numbertheory/DivisorScan.h"
#include "numbertheory/Extended.h"
#include "factoring/MersenneFactoring.h"
#include "numbertheory/MersenneFactorisation.h"
#include "numbertheory/PassSlices.h"
#include "platform/SystemInfo.h"
#include "tests/support/LiteralTrialDivision.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The searches --cached-search times on a full cache unless given one end.
const std::vector<unsigned> kCachedSearchEnds = {276, 300};

constexpr Extended kLiteralPrefixPerSlice = 10'000'000; // about half a second of the literal loop

// Counts the reports; goes on while the flag stands, read as the worker reads Started.
class ReportCounter : public DivisorScanSink {
public:
    explicit ReportCounter(const std::atomic<bool>& started) : started_(started) {}
    bool KeepScanning() override { return started_.load(std::memory_order_relaxed); }
    void ProgressPoint(const Whole&) override { ++points; }
    void DivisorFound(const Whole& divisor, Extended) override
    {
        ++finds;
        onlyDivisorOne = onlyDivisorOne && divisor == 1;
    }

    long points = 0;
    long finds = 0;
    bool onlyDivisorOne = true;

private:
    const std::atomic<bool>& started_;
};

struct Slice {
    Extended start;
    Extended end;
};

struct Pass {
    int n;
    Extended number;
    std::vector<Slice> slices;

    Pass(int exponent, int workers) : n(exponent), number(PassCandidate(exponent))
    {
        const Extended limit = PassSearchLimit(number);
        for (int i = 0; i < workers; ++i)
            slices.push_back({SliceBoundary(i, workers, limit), SliceBoundary(i + 1, workers, limit)});
    }

    DivisorSlice SliceFor(std::size_t i) const
    {
        return DivisorSlice::OfWorker(n, number, slices[i].start, slices[i].end, i == 0);
    }

    Extended Covered() const { return slices.back().end; }
};

struct Timing {
    double seconds;
    Extended covered;
    bool perfect;
};

// Runs job(slice index, sink) on one thread per slice; the pass's time is the
// slowest thread's.
template <class Job>
Timing RunOnSlices(const Pass& pass, Job job)
{
    const std::atomic<bool> started{true};
    std::vector<ReportCounter> counters(pass.slices.size(), ReportCounter(started));
    std::vector<Extended> covered(pass.slices.size());
    std::vector<double> seconds(pass.slices.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < pass.slices.size(); ++i)
        threads.emplace_back([&, i] {
            const double begin = ThreadSeconds();
            covered[i] = job(i, counters[i]);
            seconds[i] = ThreadSeconds() - begin;
        });
    for (std::thread& thread : threads) thread.join();

    Timing timing{0, 0, true};
    for (std::size_t i = 0; i < pass.slices.size(); ++i) {
        timing.seconds = std::max(timing.seconds, seconds[i]);
        timing.covered += covered[i];
        timing.perfect = timing.perfect && counters[i].onlyDivisorOne;
    }
    return timing;
}

Timing TimeScan(const Pass& pass)
{
    return RunOnSlices(pass, [&](std::size_t i, ReportCounter& sink) {
        const Slice& slice = pass.slices[i];
        ScanForDivisors(pass.SliceFor(i), sink);
        return slice.end - slice.start;
    });
}

Timing TimeLiteralPrefix(const Pass& pass)
{
    return RunOnSlices(pass, [&](std::size_t i, ReportCounter& sink) {
        const Slice& slice = pass.slices[i];
        const Extended end = std::min(slice.end, slice.start + kLiteralPrefixPerSlice);
        LiteralTrialDivision(pass.number, slice.start, end, static_cast<int>(i), sink);
        return end - slice.start;
    });
}

// Factors and proves 2^n − 1, then lists every slice on a thread of its own.
Timing TimeFactorisationSource(const Pass& pass, long& finds)
{
    const double begin = ThreadSeconds();
    const auto factorisation = MersenneFactorisation::Checked(pass.n, MersenneFactoring::Factor(pass.n).value());
    const double factorSeconds = ThreadSeconds() - begin;
    if (!factorisation) {
        std::fprintf(stderr, "n=%d: the factorisation failed its check\n", pass.n);
        std::exit(1);
    }
    std::vector<long> sliceFinds(pass.slices.size());
    Timing timing = RunOnSlices(pass, [&](std::size_t i, ReportCounter& sink) {
        ListDivisors(*factorisation, pass.SliceFor(i), sink);
        sliceFinds[i] = sink.finds;
        return pass.slices[i].end - pass.slices[i].start;
    });
    finds = 0;
    for (const long f : sliceFinds) finds += f;
    timing.seconds += factorSeconds;
    return timing;
}

void BenchSources(int n, bool withScan)
{
    const Pass pass(n, 2);
    long finds = 0;
    const Timing listing = TimeFactorisationSource(pass, finds);
    const char* verdict = listing.perfect ? "perfect" : "not perfect";
    if (!withScan) {
        std::printf("n=%-4d %10s %14.6f %10s %8ld  %s\n", n, "—", listing.seconds, "—", finds, verdict);
        return;
    }
    const Timing scan = TimeScan(pass);
    std::printf("n=%-4d %10.3f %14.6f %10.0f %8ld  %s\n", n, scan.seconds, listing.seconds,
                scan.seconds / listing.seconds, finds, verdict);
}

// The console program, from n = 2 to 130 with two workers, on the clock; counts
// its perfect verdicts.
void BenchConsoleSearch()
{
    const std::string command = std::string(ORVALIS_CONSOLE) + " --from 2 --to 130 --workers 2 2>/dev/null";
    const auto begin = Clock::now();
    FILE* console = popen(command.c_str(), "r");
    if (!console) {
        std::perror("orvalis-console");
        return;
    }
    int lines = 0, perfect = 0;
    std::string exponents;
    char line[4096];
    while (std::fgets(line, sizeof line, console)) {
        ++lines;
        if (const char* at = std::strstr(line, "( n=")) {
            ++perfect;
            exponents += " " + std::to_string(std::atoi(at + 4));
        }
    }
    const int status = pclose(console);
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    std::printf("orvalis-console --from 2 --to 130 --workers 2: %.1f s on the clock, exit %d, %d lines,\n"
                "  %d perfect, n =%s\n", seconds, WEXITSTATUS(status), lines, perfect, exponents.c_str());
}

void PrintRow(const std::string& name, Extended covered, double literalRate, double scanRate)
{
    std::printf("%-28s %14.4Lg %14.4g %14.4g %10.0f\n", name.c_str(), covered, literalRate, scanRate,
                scanRate / literalRate);
}

void BenchPass(int n, int workers)
{
    const Pass pass(n, workers);
    const Timing literal = TimeLiteralPrefix(pass);
    const Timing scan = TimeScan(pass);
    PrintRow("n=" + std::to_string(n) + ", " + std::to_string(workers) + " worker(s)", scan.covered,
             static_cast<double>(literal.covered) / literal.seconds, static_cast<double>(scan.covered) / scan.seconds);
}

// The whole search from n = 3 to 64: the literal loop's time for each pass is its
// prefix rate applied to the whole pass.
void BenchSearch(int workers)
{
    double literalSeconds = 0, scanSeconds = 0;
    Extended covered = 0;
    std::string perfect;
    for (int n = 3; n <= 64; ++n) {
        const Pass pass(n, workers);
        const Timing literal = TimeLiteralPrefix(pass);
        const Timing scan = TimeScan(pass);
        literalSeconds += literal.seconds * static_cast<double>(scan.covered / literal.covered);
        scanSeconds += scan.seconds;
        covered += scan.covered;
        if (scan.perfect) perfect += " " + std::to_string(n);
    }
    PrintRow("search n=3..64, " + std::to_string(workers) + " worker(s)", covered,
             static_cast<double>(covered) / literalSeconds, static_cast<double>(covered) / scanSeconds);
    std::printf("  perfect for n =%s; scan %.2f s, literal loop about %.0f s\n", perfect.c_str(), scanSeconds,
                literalSeconds);
}

void RunN89()
{
    const auto begin = Clock::now();
    const Timing scan = TimeScan(Pass(89, 2));
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    std::printf("n=89, 2 workers: %s in %.1f s\n", scan.perfect ? "perfect" : "not perfect", seconds);
}

// A list of worker counts, "1,2,4,all": "all" stands for every processor the
// bench may run on.
bool ParseWorkers(const std::string& list, std::vector<int>& workers)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    std::size_t begin = 0;
    while (begin <= list.size()) {
        const std::size_t end = std::min(list.find(',', begin), list.size());
        const std::string item = list.substr(begin, end - begin);
        const int count = item == "all" ? static_cast<int>(system.dwNumberOfProcessors) : std::atoi(item.c_str());
        if (count < 1 || count > static_cast<int>(kMaxWorkers)) return false;
        workers.push_back(count);
        begin = end + 1;
    }
    return true;
}

// The command line: [--n89 | --find-cost [N ...] | --event-loop] [--busy K]
// [--workers LIST], in any order; exponents and --workers go with the find's cost
// alone.
struct Options {
    bool withN89 = false;
    bool findCostOnly = false;
    bool eventLoopOnly = false;
    FindCostOptions findCost;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--n89")
            options.withN89 = true;
        else if (arg == "--find-cost")
            options.findCostOnly = true;
        else if (arg == "--event-loop")
            options.eventLoopOnly = true;
        else if (options.findCostOnly && !arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos)
            options.findCost.exponents.push_back(std::atoi(arg.c_str()));
        else if (arg == "--busy" && i + 1 < argc)
            options.findCost.busyThreads = std::atoi(argv[++i]);
        else if (arg == "--workers" && i + 1 < argc && ParseWorkers(argv[++i], options.findCost.workers))
            continue;
        else
            return false;
    }
    const int only = int(options.withN89) + int(options.findCostOnly) + int(options.eventLoopOnly);
    return only <= 1 && (options.findCost.workers.empty() || options.findCostOnly) && options.findCost.busyThreads >= 0
        && options.findCost.busyThreads <= 64;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each row as soon as it is measured, also into a pipe
    if (argc == 4 && std::strcmp(argv[1], "--frontier") == 0) {
        BenchFactoringFrontier(static_cast<unsigned>(std::atoi(argv[2])), static_cast<unsigned>(std::atoi(argv[3])));
        return 0;
    }
    if ((argc == 2 || argc == 3) && std::strcmp(argv[1], "--cached-search") == 0) {
        BenchCachedSearch(argc == 3 ? std::vector<unsigned>{static_cast<unsigned>(std::atoi(argv[2]))}
                                    : kCachedSearchEnds);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--estimate") == 0) {
        std::vector<int> exponents;
        for (int i = 2; i < argc; ++i) exponents.push_back(std::atoi(argv[i]));
        BenchEstimate(exponents.empty() ? std::vector<int>{180, 288} : exponents);
        return 0;
    }
    if (argc >= 2 && (std::strcmp(argv[1], "--listing") == 0 || std::strcmp(argv[1], "--listing-and-walk") == 0)) {
        std::vector<int> exponents{180, 300, 360};
        if (argc > 2) exponents.clear();
        for (int i = 2; i < argc; ++i) exponents.push_back(std::atoi(argv[i]));
        BenchListing(exponents, std::strcmp(argv[1], "--listing-and-walk") == 0);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--speed-up") == 0) {
        std::vector<int> exponents;
        for (int i = 2; i < argc; ++i) exponents.push_back(std::atoi(argv[i]));
        BenchSpeedUp(exponents.empty() ? std::vector<int>{300, 360} : exponents);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--pass-memory") == 0) {
        std::vector<int> exponents{130, 180, 216, 252, 288};
        if (argc > 2) exponents.clear();
        for (int i = 2; i < argc; ++i) exponents.push_back(std::atoi(argv[i]));
        BenchPassMemory(exponents);
        return 0;
    }
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--n89 | --find-cost [N ...] | --event-loop] [--busy K (0 to 64)] [--workers 1,2,…,all] | --frontier FROM TO | "
                     "--cached-search [TO] | --pass-memory [N ...] | --estimate [N ...] | --listing[-and-walk] [N ...] | --speed-up [N ...]\n",
                     argv[0]);
        return 2;
    }
    if (options.eventLoopOnly) {
        BenchEventLoop(options.findCost.busyThreads);
        return 0;
    }
    if (options.findCostOnly) {
        BenchFindCost(options.findCost);
        return 0;
    }
    std::printf("%-28s %14s %14s %14s %10s\n", "case", "divisors", "literal/s", "scan/s", "ratio");
    BenchPass(61, 1);
    BenchPass(61, 2);
    BenchPass(64, 1);
    BenchPass(64, 2);
    BenchSearch(2);
    std::printf("\npass, 2 workers   scan s  factorisation s      ratio    finds\n");
    for (const int n : {61, 64, 72, 79}) BenchSources(n, true);
    for (const int n : {89, 107, 120, 127}) BenchSources(n, false);
    std::printf("\n");
    options.findCost.exponents = {120, 180};
    BenchFindCost(options.findCost);
    std::printf("\n");
    BenchConsoleSearch();
    if (options.withN89) RunN89();
    return 0;
}
