// Where a pass's workers take their finds from: the factorisation of 2^n − 1, as a
// cache answers for it, and the scan, for the slices it may cover.
//
// The search state holds one set of sources for every pass: the program's are the
// process's shared cache and the scan's whole reach. A test gives others (an
// exponent's factorisation held back, or kept pending until Stop) by passing them
// to the window or the console it builds, so nothing in the program can be
// switched to a test's behaviour from outside.
#pragma once

#include "factoring/FactorisationCache.h"
#include "numbertheory/DivisorSlice.h"

#include <functional>
#include <stop_token>

struct PassSources {
    // The checked factorisation of 2^n − 1, or why it cannot be had, or Stopped as
    // soon as stop is requested, waiting run first if the answer is still to come:
    // as FactorisationCache::Await answers. Called on the workers.
    std::function<FactorisationCache::Answer(unsigned exponent, std::stop_token stop,
                                             const std::function<void()>& waiting)>
        factorisation;
    // Whether the scan may cover the slice, which no factorisation covers.
    std::function<bool(const DivisorSlice& slice)> scannable;
    // The search stopped: nothing is to be fetched ahead for a pass that will not
    // come. Called on the interface thread.
    std::function<void()> searchStopped;
    // The pass of exponent n cannot end: nothing is to be fetched ahead while the
    // search stays at it. Called on the interface thread.
    std::function<void(unsigned exponent)> passBeyondReach;

    // The shared cache and the scan within its reach.
    static PassSources Program();
};
