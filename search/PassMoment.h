// What the workers of the running pass have told of its end, gathered at one
// moment, and the measure of a pass listed from its factorisation.
//
// The workers learn on their own threads what the window cannot see, and tell it
// in fields of their own, without waiting: whether one waits for the
// factorisation of 2^n − 1, why it could not be had where one scans for want of
// it, and the finds each slice's listing will report, counted from the
// factorisation before it starts. Gathered here on the interface thread, they feed
// the gauge, the time panel, their tooltips and the console's progress line.
//
// Worker 0's position in its slice measures a pass that scans, whose time is
// spread evenly over its trial divisors. A pass listed from its factorisation
// spends its time on its finds, most of them far below the top of a slice, so by
// position its gauge would sit at 0 % for almost the whole pass: it is measured by
// its finds instead, the share reported out of those to come, and the time left at
// the rate of those reported since the listing began.
#pragma once

#include "numbertheory/FactorisationCache.h"
#include "platform/SysUtils.h"

#include <cstdint>
#include <optional>

class SearchWindow;

struct PassMoment {
    bool awaitingFactorisation = false;      // a worker waits for the factorisation
    std::optional<std::int64_t> findsToCome; // known once every slice is counted
    std::int64_t findsReported = 0;          // finds shown so far
    TDateTime listingBegan = 0;              // when the first slice was counted
    TDateTime now = 0;
    // Why the factorisation cannot be had, once a worker scans for want of it.
    std::optional<FactorisationCache::Reason> factorisationMissing;

    // What the running pass's workers have told by now; interface thread only.
    static PassMoment Of(const SearchWindow& window, TDateTime now);

    // For a pass whose finds to come are known: the share of them reported, as the
    // gauge's whole percent (cut toward zero), and the time left at the rate of
    // those reported since the listing began (none before the first).
    int FindsPercent() const;
    std::optional<TDateTime> LeftAtFindsRate() const;
};
