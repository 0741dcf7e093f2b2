// The factoring child, a program of its own that orvalis and orvalis-console start:
// limited in processor time and memory, it factors its numbers with PARI and
// writes the prime powers to its report descriptor. It links PARI and the C++
// library, and nothing of the programs that start it.
#include "factoring/FactoringChild.h"

#include "factoring/Descriptor.h"
#include "platform/DescriptorWrite.h"

#include <pari/pari.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <signal.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

// PARI's stack: 64 MB at first, grown up to 1 GB as its quadratic sieve needs, a
// bound well above what the exponents the search reaches ask of it; only what is
// touched is ever mapped.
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

// A child started otherwise than by its parent's spawn (by hand): why it will not
// run, on standard error (which is /dev/null in a child its parent started).
[[noreturn]] void Refuse(std::string_view why)
{
    const std::string line = "orvalis-factoring-child: the factoring process of orvalis and orvalis-console "
                             "runs only as they start it: " + std::string(why) + '\n';
    WriteWhole(STDERR_FILENO, line); // nothing more can be said if it fails
    _exit(FactoringChild::kBadArguments);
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
    const Descriptor adjustment(open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC));
    if (!adjustment.IsOpen()) return; // no /proc: the data limit still bounds the child
    WriteWhole(adjustment.Get(), "1000"); // refused: the data limit still bounds the child
}

// The child: alone with its report pipe, limited in processor time and memory, no
// core file. Its standard descriptors are /dev/null, its report is descriptor 3 and
// its signals are at their defaults, as the parent's spawn arranged.
[[noreturn]] void RunChild(const std::vector<std::string>& decimals, pid_t parent, unsigned budgetSeconds)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) Refuse("its parent is not the process it names");
    struct stat report {};
    if (fstat(FactoringChild::kReportDescriptor, &report) != 0 || !S_ISFIFO(report.st_mode))
        Refuse("its descriptor 3, for the report, is not a pipe");
    LowerLimit(RLIMIT_CORE, 0, 0);
    LowerLimit(RLIMIT_CPU, budgetSeconds, budgetSeconds + 1);
    if (kDataLimited) LowerLimit(RLIMIT_DATA, kDataLimit, kDataLimit);
    VolunteerForTheOutOfMemoryKiller();
    close_range(FactoringChild::kReportDescriptor + 1, ~0U, 0);

    pari_init_opts(kPariStack, kPariPrimeLimit, INIT_DFTm | INIT_noIMTm);
    paristack_setsize(kPariStack, kPariStackLimit);
    DEBUGMEM = 0; // no warning on the standard error when the stack grows
    std::string lines;
    pari_CATCH(CATCH_ALL)
    {
        const long error = err_get_num(pari_err_last());
        _exit(error == e_STACK || error == e_MEM ? FactoringChild::kOutOfMemory : FactoringChild::kPariError);
    }
    pari_TRY { lines = PariFactorLines(decimals); }
    pari_ENDCATCH;
    _exit(WriteWhole(FactoringChild::kReportDescriptor, lines) == 0 ? FactoringChild::kReported : FactoringChild::kPariError);
}

// A whole number of plain decimal digits, no sign, no leading zero, at most
// highest; none otherwise.
std::optional<unsigned long> Decimal(std::string_view word, unsigned long highest)
{
    if (word.empty() || word.size() > 20 || word.front() == '0') return std::nullopt;
    unsigned long value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
        if (value > (highest - static_cast<unsigned long>(c - '0')) / 10) return std::nullopt;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    return value;
}

bool IsPlainDecimal(const char* word)
{
    const std::string_view digits(word);
    return !digits.empty() && digits.front() != '0' && digits.find_first_not_of("0123456789") == std::string_view::npos;
}

// The option given with arguments it cannot take (by hand, since the parent never
// does): said on standard error, and nothing is factored.
[[noreturn]] void RefuseArguments()
{
    Refuse("it takes <parent pid> <budget seconds> <number>..., each a plain decimal number");
}

} // namespace

// The command line: <parent pid> <budget seconds> <number>...
int main(int argc, char** argv)
{
    if (argc < 3) RefuseArguments();
    const std::optional<unsigned long> parent = Decimal(argv[1], INT_MAX);
    const std::optional<unsigned long> budget = Decimal(argv[2], UINT_MAX - 1);
    if (!parent || !budget || !std::all_of(argv + 3, argv + argc, IsPlainDecimal)) RefuseArguments();
    RunChild(std::vector<std::string>(argv + 3, argv + argc), static_cast<pid_t>(*parent),
             static_cast<unsigned>(*budget));
}
