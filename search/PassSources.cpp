// The program's own sources of a pass's finds.
#include "search/PassSources.h"

#include "numbertheory/DivisorScan.h"

// Fills the four callbacks by position, so their order here must match the order of the fields in
// PassSources.
PassSources PassSources::Program()
{
    // Captures nothing: the shared cache is looked up at each call, so copies of these sources
    // hold no reference to it.
    return {[](unsigned exponent, std::stop_token stop, const std::function<void()>& waiting) {
                return FactorisationCache::Shared().Await(exponent, std::move(stop), waiting);
            },
            WithinScanReach,
            [] { FactorisationCache::Shared().SearchStopped(); },
            [](unsigned exponent) { FactorisationCache::Shared().PassBeyondReach(exponent); }};
}
