// Fetches the factorisation of 2^n - 1 into the cache before a pass through the
// window, so that the pass runs from it; says so on standard output when it cannot
// be had, and the caller runs no pass.
#pragma once

#include "factoring/FactorisationCache.h"

#include <cstdio>

inline bool FactoredForPass(int n)
{
    const auto answer = FactorisationCache::Shared().Await(static_cast<unsigned>(n), {});
    if (answer.outcome == FactorisationCache::Outcome::Ready) return true;
    std::printf("  n=%-4d no factorisation, no pass\n", n);
    return false;
}
