// The child process: its start, PARI's factorisation in it, its report through a
// pipe, and how its end is read.
#include "numbertheory/FactoringProcess.h"

#include <pari/pari.h>

#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

// PARI's stack: 64 MB at first, grown up to 4 GB as its quadratic sieve needs
// (gp factors every 2^n − 1 up to n = 400 within 256 MB); only what is touched is
// ever mapped.
constexpr std::size_t kPariStack = std::size_t{64} << 20;
constexpr std::size_t kPariStackLimit = std::size_t{4} << 30;
// PARI's table of small primes, for its trial division: its default.
constexpr ulong kPariPrimeLimit = 500000;
// The child's descriptor for its report.
constexpr int kReportDescriptor = 3;
// The child's exit status when PARI raised an error.
constexpr int kPariError = 2;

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

// The child: alone with its report pipe, limited in processor time, no core file.
// Its standard descriptors are /dev/null and its report is descriptor 3, as the
// parent's spawn arranged.
[[noreturn]] void RunChild(const std::vector<std::string>& decimals, pid_t parent, unsigned budgetSeconds)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(kPariError);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const rlimit processorTime{budgetSeconds, budgetSeconds + 1};
    setrlimit(RLIMIT_CPU, &processorTime);
    close_range(kReportDescriptor + 1, ~0U, 0);

    pari_init_opts(kPariStack, kPariPrimeLimit, INIT_DFTm | INIT_noIMTm);
    paristack_setsize(kPariStack, kPariStackLimit);
    DEBUGMEM = 0; // no warning on the standard error when the stack grows
    std::string lines;
    pari_CATCH(CATCH_ALL) { _exit(kPariError); }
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

// Starts the child with its report on descriptor 3, its standard descriptors on
// /dev/null and the stop signals at their defaults, so a Ctrl-C ends it with the
// program. Its process id, or -1.
pid_t SpawnChild(const std::vector<std::string>& decimals, int report, unsigned budgetSeconds)
{
    std::vector<std::string> words{"orvalis-factoring", kChildOption, std::to_string(getpid()),
                                   std::to_string(budgetSeconds)};
    words.insert(words.end(), decimals.begin(), decimals.end());
    std::vector<char*> arguments;
    for (std::string& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int standard = 0; standard < 3; ++standard)
        posix_spawn_file_actions_addopen(&actions, standard, "/dev/null", O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, report, kReportDescriptor);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, stops;
    sigemptyset(&none);
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &stops);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    const int failed = posix_spawn(&child, "/proc/self/exe", &actions, &attributes, arguments.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : child;
}

std::string ReadAll(int descriptor)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t step = read(descriptor, buffer, sizeof buffer);
        if (step < 0 && errno == EINTR) continue;
        if (step <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(step));
    }
}

int WaitForChild(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return status;
}

FactoringAttempt ParsedReport(const std::string& report)
{
    std::istringstream lines(report);
    FactoringAttempt attempt{FactoringStatus::Factored, {}};
    std::string prime;
    unsigned exponent = 0;
    while (lines >> prime >> exponent) {
        PrimePower power{0, exponent};
        if (power.prime.set_str(prime, 10) != 0) return {FactoringStatus::Failed, {}};
        attempt.factors.push_back(std::move(power));
    }
    if (!lines.eof()) return {FactoringStatus::Failed, {}};
    return attempt;
}

} // namespace

FactoringAttempt FactoringProcess::Factor(const std::vector<Whole>& numbers, unsigned budgetSeconds)
{
    std::vector<std::string> decimals;
    for (const Whole& number : numbers) decimals.push_back(number.get_str());
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return {FactoringStatus::Failed, {}};
    const pid_t child = SpawnChild(decimals, report[1], budgetSeconds);
    close(report[1]);
    if (child < 0) {
        close(report[0]);
        return {FactoringStatus::Failed, {}};
    }
    const std::string text = ReadAll(report[0]);
    close(report[0]);
    const int status = WaitForChild(child);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) return {FactoringStatus::BeyondBudget, {}};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {FactoringStatus::Failed, {}};
    return ParsedReport(text);
}
