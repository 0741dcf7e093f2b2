// The child process: its start, PARI's factorisation in it, its report through a
// pipe, and how its end is read.
#include "numbertheory/FactoringProcess.h"

#include "numbertheory/FactorListText.h"

#include <pari/pari.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

namespace {

// PARI's stack: 64 MB at first, grown up to 1 GB as its quadratic sieve needs
// (gp factors every 2^n − 1 up to n = 400 within 256 MB); only what is touched is
// ever mapped.
constexpr std::size_t kPariStack = std::size_t{64} << 20;
constexpr std::size_t kPariStackLimit = std::size_t{1} << 30;
// The child's private writable memory: PARI's stack, and room for the program's
// image and what GMP and PARI allocate besides. Past it an allocation fails in
// the child, which then ends as beyond its budget.
constexpr rlim_t kDataLimit = kPariStackLimit + (rlim_t{512} << 20);
// The sanitizers reserve terabytes of shadow memory at the start: no data limit
// can hold under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kDataLimited = false;
#else
constexpr bool kDataLimited = true;
#endif
// PARI's table of small primes, for its trial division: its default.
constexpr ulong kPariPrimeLimit = 500000;
// The child's descriptor for its report, the first above the standard ones.
constexpr int kReportDescriptor = 3;
// The child's exit status when PARI raised an error, and when it ran out of memory.
constexpr int kPariError = 2;
constexpr int kOutOfMemory = 3;
// How often a parent waiting for its turn or its child asks whether the answer
// is still wanted.
constexpr int kWantedPollMilliseconds = 20;
// The environment variables the child keeps: what the same image needs to start
// as the program did. Everything else (locale, PARI's own variables, whatever the
// user's session holds) stays out of it.
constexpr const char* kKeptEnvironment[] = {"LD_LIBRARY_PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS",
                                            "TSAN_OPTIONS"};

void WriteAll(int descriptor, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t step = write(descriptor, text.data() + written, text.size() - written);
        if (step < 0 && errno == EINTR) continue;
        if (step <= 0) _exit(kPariError);
        written += static_cast<std::size_t>(step);
    }
}

// Each prime power of each number as a line "prime exponent".
std::string PariFactorLines(const std::vector<std::string>& decimals)
{
    std::string lines;
    for (const std::string& decimal : decimals) {
        const pari_sp top = avma;
        const GEN factors = Z_factor(strtoi(decimal.c_str()));
        if (lg(factors) == 1) continue; // the number 1
        const GEN primes = gel(factors, 1), exponents = gel(factors, 2);
        for (long i = 1; i < lg(primes); ++i) {
            char* prime = GENtostr(gel(primes, i));
            lines += prime;
            lines += ' ' + std::to_string(itos(gel(exponents, i))) + '\n';
            pari_free(prime);
        }
        set_avma(top);
    }
    return lines;
}

// Lowers a limit of the child's; an inherited limit already lower stays.
void LowerLimit(int resource, rlim_t soft, rlim_t hard)
{
    rlimit current{};
    if (getrlimit(resource, &current) != 0) return;
    const rlimit lowered{std::min(soft, current.rlim_max), std::min(hard, current.rlim_max)};
    setrlimit(resource, &lowered);
}

// The kernel ends the child first when memory runs out, and never the program.
void VolunteerForTheOutOfMemoryKiller()
{
    const int adjustment = open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
    if (adjustment < 0) return; // no /proc: the data limit still bounds the child
    const char highest[] = "1000";
    [[maybe_unused]] const ssize_t written = write(adjustment, highest, sizeof highest - 1);
    close(adjustment);
}

// The child: alone with its report pipe, limited in processor time and memory, no
// core file. Its standard descriptors are /dev/null, its report is descriptor 3 and
// its signals are at their defaults, as the parent's spawn arranged.
[[noreturn]] void RunChild(const std::vector<std::string>& decimals, pid_t parent, unsigned budgetSeconds)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(kPariError);
    LowerLimit(RLIMIT_CORE, 0, 0);
    LowerLimit(RLIMIT_CPU, budgetSeconds, budgetSeconds + 1);
    if (kDataLimited) LowerLimit(RLIMIT_DATA, kDataLimit, kDataLimit);
    VolunteerForTheOutOfMemoryKiller();
    close_range(kReportDescriptor + 1, ~0U, 0);

    pari_init_opts(kPariStack, kPariPrimeLimit, INIT_DFTm | INIT_noIMTm);
    paristack_setsize(kPariStack, kPariStackLimit);
    DEBUGMEM = 0; // no warning on the standard error when the stack grows
    std::string lines;
    pari_CATCH(CATCH_ALL)
    {
        const long error = err_get_num(pari_err_last());
        _exit(error == e_STACK || error == e_MEM ? kOutOfMemory : kPariError);
    }
    pari_TRY { lines = PariFactorLines(decimals); }
    pari_ENDCATCH;
    WriteAll(kReportDescriptor, lines);
    _exit(0);
}

// The child is the program's own image started afresh (/proc/self/exe), never a
// fork of the running process: a fork copies every lock as another thread held
// it, and the child, needing the allocator's, could wait for ever without using
// a second of its budget. Its command line says what to factor; it is recognised
// here, among the program's initialisers, before main and before anything else
// of the program runs.
//   <program> --orvalis-factoring-child <parent pid> <budget seconds> <number>...
constexpr char kChildOption[] = "--orvalis-factoring-child";

void RunIfFactoringChild(int argc, char** argv, char**)
{
    if (argc < 4 || std::strcmp(argv[1], kChildOption) != 0) return;
    const auto parent = static_cast<pid_t>(std::strtol(argv[2], nullptr, 10));
    const auto budget = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
    RunChild(std::vector<std::string>(argv + 4, argv + argc), parent, budget);
}

// The C library runs .init_array's functions with the program's arguments.
[[gnu::section(".init_array"), gnu::used]] void (*const kFactoringChildEntry)(int, char**, char**) =
    RunIfFactoringChild;

// One factoring child at a time in the process: a factorisation waits until those
// that asked before it have ended, and leaves the queue when it is no longer
// wanted. Never destroyed, as a detached factoring thread may still wait here
// while the process exits.
class ChildTurns {
public:
    static ChildTurns& Shared()
    {
        static ChildTurns* const turns = new ChildTurns;
        return *turns;
    }

    // Whether the turn was taken (then Release must follow), or the wait given up.
    bool Take(const FactoringProcess::Wanted& wanted)
    {
        std::unique_lock lock(mutex_);
        const std::uint64_t ticket = nextTicket_++;
        waiting_.push_back(ticket);
        for (;;) {
            if (!wanted()) {
                waiting_.erase(std::ranges::find(waiting_, ticket));
                changed_.notify_all();
                return false;
            }
            if (!busy_ && waiting_.front() == ticket) break;
            changed_.wait_for(lock, std::chrono::milliseconds(kWantedPollMilliseconds));
        }
        waiting_.pop_front();
        busy_ = true;
        return true;
    }

    void Release()
    {
        std::lock_guard lock(mutex_);
        busy_ = false;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::uint64_t> waiting_;
    std::uint64_t nextTicket_ = 0;
    bool busy_ = false;
};

class ChildTurn {
public:
    explicit ChildTurn(const FactoringProcess::Wanted& wanted) : taken_(ChildTurns::Shared().Take(wanted)) {}
    ~ChildTurn()
    {
        if (taken_) ChildTurns::Shared().Release();
    }
    ChildTurn(const ChildTurn&) = delete;
    ChildTurn& operator=(const ChildTurn&) = delete;

    bool Taken() const { return taken_; }

private:
    bool taken_;
};

// A descriptor moved above the standard ones (close-on-exec), so that placing the
// standard descriptors in the child can never overwrite it: with 0, 1 or 2 closed
// in the program, a new pipe would take their places.
int AboveStandard(int descriptor)
{
    if (descriptor > 2) return descriptor;
    const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    close(descriptor);
    return moved;
}

bool AboveStandardPipe(int (&ends)[2])
{
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    ends[0] = AboveStandard(ends[0]);
    ends[1] = AboveStandard(ends[1]);
    if (ends[0] >= 0 && ends[1] >= 0) return true;
    if (ends[0] >= 0) close(ends[0]);
    if (ends[1] >= 0) close(ends[1]);
    return false;
}

// The few variables of the program's environment the child keeps.
std::vector<std::string> ChildEnvironment()
{
    std::vector<std::string> kept;
    for (const char* name : kKeptEnvironment)
        if (const char* value = std::getenv(name)) kept.push_back(std::string(name) + '=' + value);
    return kept;
}

std::vector<char*> NullTerminated(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the child with its report on descriptor 3 (placed before the standard
// descriptors are opened on /dev/null), every signal at its default and none
// blocked, whatever the program inherited or set, and the kept environment only.
// Its process id, or -1.
pid_t SpawnChild(const std::vector<std::string>& decimals, int report, unsigned budgetSeconds)
{
    std::vector<std::string> words{"orvalis-factoring", kChildOption, std::to_string(getpid()),
                                   std::to_string(budgetSeconds)};
    words.insert(words.end(), decimals.begin(), decimals.end());
    std::vector<char*> arguments = NullTerminated(words);
    std::vector<std::string> environment = ChildEnvironment();
    std::vector<char*> variables = NullTerminated(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, report, kReportDescriptor);
    for (int standard = 0; standard < 3; ++standard)
        posix_spawn_file_actions_addopen(&actions, standard, "/dev/null", O_RDWR, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    const int failed =
        posix_spawn(&child, "/proc/self/exe", &actions, &attributes, arguments.data(), variables.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : child;
}

// The longest report the numbers can have: a line "prime exponent" per prime
// power, whose primes have at most the numbers' digits in all, and no more
// lines than the numbers have bits.
std::size_t ReportCap(const std::vector<std::string>& decimals)
{
    constexpr std::size_t kLineBeyondItsPrime = 13; // a space, up to 10 digits of exponent, a newline, a digit
    std::size_t cap = 1;
    for (const std::string& decimal : decimals) cap += decimal.size() * (1 + 4 * kLineBeyondItsPrime);
    return cap;
}

enum class ReportEnd { Whole, TooLong, Unwanted };

// Reads the child's report until it closes the pipe, no further than cap, and no
// longer than the answer is wanted.
ReportEnd ReadReport(int descriptor, std::size_t cap, const FactoringProcess::Wanted& wanted, std::string& text)
{
    char buffer[4096];
    for (;;) {
        pollfd readable{descriptor, POLLIN, 0};
        const int ready = poll(&readable, 1, kWantedPollMilliseconds);
        if (ready <= 0) {
            if (ready < 0 && errno != EINTR) return ReportEnd::Whole;
            if (!wanted()) return ReportEnd::Unwanted;
            continue;
        }
        const ssize_t step = read(descriptor, buffer, sizeof buffer);
        if (step < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (step <= 0) return ReportEnd::Whole;
        text.append(buffer, static_cast<std::size_t>(step));
        if (text.size() > cap) return ReportEnd::TooLong;
    }
}

struct ChildEnd {
    int status = -1;
    double processorSeconds = 0;
};

ChildEnd WaitForChild(pid_t child)
{
    ChildEnd end;
    rusage usage{};
    while (wait4(child, &end.status, 0, &usage) < 0)
        if (errno != EINTR) return {};
    end.processorSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                         + 1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    return end;
}

// How the child ended, when it did not end with its report: its processor time
// used up (SIGXCPU at the soft limit, or SIGKILL at the hard one, when SIGXCPU
// could not end it), its memory used up, or something else.
FactoringStatus StatusOfEnd(const ChildEnd& end, unsigned budgetSeconds)
{
    if (WIFEXITED(end.status))
        return WEXITSTATUS(end.status) == kOutOfMemory ? FactoringStatus::BeyondBudget : FactoringStatus::Failed;
    if (!WIFSIGNALED(end.status)) return FactoringStatus::Failed;
    if (WTERMSIG(end.status) == SIGXCPU || end.processorSeconds >= budgetSeconds) return FactoringStatus::BeyondBudget;
    return FactoringStatus::Killed;
}

// Each number has its bits, so their product is below 2^(the sum of them).
unsigned ProductBits(const std::vector<Whole>& numbers)
{
    std::size_t bits = 0;
    for (const Whole& number : numbers) bits += mpz_sizeinbase(number.get_mpz_t(), 2);
    return static_cast<unsigned>(bits);
}

FactoringAttempt ParsedReport(const std::string& report, const std::vector<Whole>& numbers)
{
    std::optional<FactorList> factors = FactorListText::Parse(report, ProductBits(numbers));
    if (!factors) return {FactoringStatus::Failed, {}};
    return {FactoringStatus::Factored, std::move(*factors)};
}

} // namespace

FactoringAttempt FactoringProcess::Factor(const std::vector<Whole>& numbers, unsigned budgetSeconds,
                                          const Wanted& wanted)
{
    const ChildTurn turn(wanted);
    if (!turn.Taken()) return {FactoringStatus::Abandoned, {}};
    std::vector<std::string> decimals;
    for (const Whole& number : numbers) decimals.push_back(number.get_str());
    int report[2];
    if (!AboveStandardPipe(report)) return {FactoringStatus::Failed, {}};
    const pid_t child = SpawnChild(decimals, report[1], budgetSeconds);
    close(report[1]);
    if (child < 0) {
        close(report[0]);
        return {FactoringStatus::Failed, {}};
    }
    std::string text;
    ReportEnd reportEnd = ReportEnd::Unwanted;
    try {
        reportEnd = ReadReport(report[0], ReportCap(decimals), wanted, text);
    } catch (...) {
        // No child outlives its wait: it would not die with this thread, which goes on.
        kill(child, SIGKILL);
        WaitForChild(child);
        close(report[0]);
        throw;
    }
    close(report[0]);
    if (reportEnd != ReportEnd::Whole) kill(child, SIGKILL);
    const ChildEnd end = WaitForChild(child);
    if (reportEnd == ReportEnd::Unwanted) return {FactoringStatus::Abandoned, {}};
    if (reportEnd == ReportEnd::TooLong) return {FactoringStatus::Failed, {}};
    if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0) return {StatusOfEnd(end, budgetSeconds), {}};
    return ParsedReport(text, numbers);
}
