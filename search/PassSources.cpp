// The program's own sources of a pass's finds.
#include "search/PassSources.h"

#include "numbertheory/DivisorScan.h"

PassSources PassSources::Program()
{
    return {[](unsigned exponent, const std::function<bool()>& keepWaiting) {
                return FactorisationCache::Shared().Await(exponent, keepWaiting);
            },
            WithinScanReach};
}
