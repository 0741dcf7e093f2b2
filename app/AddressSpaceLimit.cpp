// The fitting to an address-space limit, and the least one a search can start
// under (AddressSpaceLimit.h).
#include "app/AddressSpaceLimit.h"

#include "platform/AllocationReserve.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr unsigned long long kKb = 1024;
// The threads of a search besides its workers: the interface thread, the output
// and standard error writers, a factoring thread and the one fetching ahead, and
// the toolkit's own.
constexpr int kOtherThreads = 6;
// The heap the search grows before its first verdict: the window and its toolkit,
// the factorisations, the log.
constexpr unsigned long long kHeapKb = 8 * kKb;

// What the process has mapped so far, in kB; none when /proc cannot tell.
std::optional<unsigned long long> MappedKb()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "re");
    if (statm == nullptr) return std::nullopt;
    unsigned long long pages = 0;
    const bool read = std::fscanf(statm, "%llu", &pages) == 1;
    std::fclose(statm);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (!read || pageSize <= 0) return std::nullopt;
    return pages * static_cast<unsigned long long>(pageSize) / kKb;
}

void UseLimitedStacks()
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return;
    if (pthread_attr_setstacksize(&attributes, kLimitedStack) == 0) pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
}

} // namespace

std::optional<unsigned long long> AddressSpaceLimitKb()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return static_cast<unsigned long long>(limit.rlim_cur) / kKb;
}

void FitAddressSpaceLimit(const char* program)
{
    if (!AddressSpaceLimitKb()) return;
    mallopt(M_ARENA_MAX, 1);
    UseLimitedStacks();
    AllocationReserve::Install(std::string(program) + ": " + OutOfAddressSpace() + "; the program ends\n");
}

namespace {

// The least limit for this many threads beside the interface thread: what is
// mapped now (the program and its libraries, and the reserve once it is), the
// reserve when it could not be mapped, a stack and its guard page for each thread,
// and the heap of the start; with the limit, or none when either is unknown.
std::optional<std::pair<unsigned long long, unsigned long long>> LimitAndLeastKb(int threads)
{
    const std::optional<unsigned long long> limit = AddressSpaceLimitKb();
    const std::optional<unsigned long long> mapped = MappedKb();
    if (!limit || !mapped) return std::nullopt;
    const unsigned long long stackKb = kLimitedStack / kKb + sysconf(_SC_PAGESIZE) / kKb;
    const unsigned long long reserveKb = AllocationReserve::Held() ? 0 : AllocationReserve::kBytes / kKb;
    const unsigned long long least = *mapped + reserveKb + static_cast<unsigned long long>(threads) * stackKb + kHeapKb;
    return std::pair{*limit, least};
}

std::string TooLow(unsigned long long limit, const std::string& what, unsigned long long least)
{
    return "the address-space limit of " + std::to_string(limit) + " kB (ulimit -v) is too low for " + what
         + ": it needs at least " + std::to_string(least) + " kB";
}

} // namespace

std::optional<std::string> AddressSpaceRefusal(int workers)
{
    const auto limitAndLeast = LimitAndLeastKb(workers + kOtherThreads);
    if (!limitAndLeast || limitAndLeast->first >= limitAndLeast->second) return std::nullopt;
    return TooLow(limitAndLeast->first,
                  "a search with " + std::to_string(workers) + (workers == 1 ? " worker" : " workers"),
                  limitAndLeast->second);
}

std::optional<std::string> WindowAddressSpaceRefusal(int paintThreads)
{
    const auto limitAndLeast = LimitAndLeastKb(1 + kOtherThreads + paintThreads);
    if (!limitAndLeast || limitAndLeast->first >= limitAndLeast->second) return std::nullopt;
    return TooLow(limitAndLeast->first, "the window and a search with 1 worker", limitAndLeast->second);
}

std::string OutOfAddressSpace()
{
    const std::optional<unsigned long long> limit = AddressSpaceLimitKb();
    if (!limit) return "memory ran out";
    return "memory ran out under the address-space limit of " + std::to_string(*limit) + " kB (ulimit -v)";
}
