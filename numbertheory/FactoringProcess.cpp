// The child process: its start, PARI's factorisation in it, its report through a
// pipe, and how its end is read.
#include "numbertheory/FactoringProcess.h"

#include <pari/pari.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
[[noreturn]] void RunChild(const std::vector<std::string>& decimals, int report, pid_t parent, unsigned budgetSeconds)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(kPariError);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const rlimit processorTime{budgetSeconds, budgetSeconds + 1};
    setrlimit(RLIMIT_CPU, &processorTime);
    const int nothing = open("/dev/null", O_RDWR);
    for (int standard = 0; standard < 3; ++standard) dup2(nothing, standard);
    if (dup2(report, kReportDescriptor) != kReportDescriptor) _exit(kPariError);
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
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) RunChild(decimals, report[1], parent, budgetSeconds);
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
