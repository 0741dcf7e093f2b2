// The sources of finds every window and console of a test program is built with:
// the program's own, but for the exponents a test holds back. A test may withhold
// an exponent's factorisation (its passes then scan, or, with the scan withheld
// too, can never end), keep it pending until Stop, or claim a factor list for it
// in the cache's place, checked as the cache would check one; and release a
// pending one with a claim while its pass waits.
#pragma once

#include "factoring/FactorisationCache.h"
#include "numbertheory/DivisorScan.h"
#include "search/PassSources.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace test_sources {

// What the test program has said of each exponent it holds back: a claimed list,
// or none while the factorisation is pending.
struct HeldBack {
    std::mutex mutex;
    std::map<unsigned, std::optional<FactorList>> factorisations;
    std::set<unsigned> scans;
};

inline HeldBack& Held()
{
    static HeldBack held;
    return held;
}

inline std::optional<std::optional<FactorList>> HeldFactorisation(unsigned exponent)
{
    std::lock_guard lock(Held().mutex);
    const auto found = Held().factorisations.find(exponent);
    if (found == Held().factorisations.end()) return std::nullopt;
    return found->second;
}

inline FactorisationCache::Answer CheckedClaim(unsigned exponent, FactorList claimed)
{
    std::optional<MersenneFactorisation> checked = MersenneFactorisation::Checked(exponent, std::move(claimed));
    MersenneFactorisation::ReleaseThreadMemory(); // the check ran on a worker, which FLINT does not clean up after
    if (!checked) return {FactorisationCache::Outcome::Unavailable, nullptr, FactorisationCache::Reason::Refused};
    return {FactorisationCache::Outcome::Ready, std::make_shared<const MersenneFactorisation>(std::move(*checked))};
}

} // namespace test_sources

// Passes of n claim the given list, which fails its check if it is not n's: an
// empty one withholds n's factorisation.
inline void ClaimFactorisation(unsigned exponent, FactorList claimed)
{
    std::lock_guard lock(test_sources::Held().mutex);
    test_sources::Held().factorisations[exponent] = std::move(claimed);
}

// Makes every pass of exponent n scan: its claimed factor list is empty, so it fails
// the product check. A pass of n = 127 then never ends within a test (its scan would
// take years), where its factorisation ends it in milliseconds.
inline void WithholdFactorisation(unsigned exponent)
{
    ClaimFactorisation(exponent, {});
}

// Makes every pass of exponent n wait for its factorisation, as for one that takes
// minutes, until Stop or a claim.
inline void KeepFactorisationPending(unsigned exponent)
{
    std::lock_guard lock(test_sources::Held().mutex);
    test_sources::Held().factorisations[exponent] = std::nullopt;
}

// Passes of exponent n never scan, as if their slices passed the scan's reach.
inline void WithholdScan(unsigned exponent)
{
    std::lock_guard lock(test_sources::Held().mutex);
    test_sources::Held().scans.insert(exponent);
}

inline PassSources TestPassSources()
{
    PassSources program = PassSources::Program();
    return {[ask = program.factorisation](unsigned exponent, std::stop_token stop,
                                          const std::function<void()>& waiting) {
                for (bool told = false;; told = true) {
                    const auto held = test_sources::HeldFactorisation(exponent);
                    if (!held) return ask(exponent, stop, waiting);
                    if (*held) return test_sources::CheckedClaim(exponent, **held);
                    if (stop.stop_requested()) return FactorisationCache::Answer{FactorisationCache::Outcome::Stopped, nullptr};
                    if (!told && waiting) waiting();
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            },
            [](const DivisorSlice& slice) {
                std::lock_guard lock(test_sources::Held().mutex);
                return WithinScanReach(slice) && !test_sources::Held().scans.contains(slice.exponent);
            },
            program.searchStopped, program.passBeyondReach};
}
