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
// position its gauge would sit at 0 % for almost the whole pass: it is gauged by
// its finds instead, the share reported out of those to come. The pass ends when
// its last worker ends, and the slices hold their finds unevenly (one worker may
// hold nearly all of them and another end in the first seconds): the time left is
// the longest, over the workers still listing, of each one's finds to come at its
// own recent rate (FindsRate), not all finds at the pass's rate, which would
// change its pace when a worker ends.
#pragma once

#include "factoring/FactorisationCache.h"
#include "platform/SysUtils.h"
#include "search/FindsRate.h"

#include "platform/SystemInfo.h"

#include <array>
#include <cstdint>
#include <optional>

class SearchWindow;

struct PassMoment {
    // What one worker's listing has told: its slice's finds (negative until
    // counted), those shown, when its count was made, and the moment its rate is
    // measured from (its count, where none is given).
    struct WorkerFinds {
        std::int64_t toCome = -1;
        std::int64_t reported = 0;
        TDateTime began = 0;
        std::optional<FindsSample> rateFrom;
    };

    bool awaitingFactorisation = false;      // a worker waits for the factorisation
    bool beyondTables = false;               // which the built-in tables do not hold
    bool provenComposite = false;            // 2^n − 1 is proven composite
    std::optional<std::int64_t> findsToCome; // known once every slice is counted
    std::int64_t findsReported = 0;          // finds shown so far
    TDateTime listingBegan = 0;              // when the first slice was counted
    TDateTime now = 0;
    int workerCount = 0;
    std::array<WorkerFinds, kMaxWorkers> workers{};
    // Why the factorisation cannot be had, once a worker scans for want of it.
    std::optional<FactorisationCache::Reason> factorisationMissing;

    // What the running pass's workers have told by now; interface thread only.
    static PassMoment Of(const SearchWindow& window, TDateTime now);

    // For a pass whose finds to come are known: the share of them reported, as the
    // gauge's whole percent (cut toward zero), and the time left, the longest of
    // the workers' with finds still to come, each at its own recent rate (none
    // while one of them has reported no find yet).
    int FindsPercent() const;
    std::optional<TDateTime> LeftAtFindsRate() const;
};
