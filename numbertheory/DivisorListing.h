// The divisors of 2^n − 1 in a slice, listed from its proven factorisation: the
// second source of finds, with the scan's events and order.
//
// A slice may hold hundreds of millions of divisors (n = 360 has 805 million below
// the root), so they are never listed all at once. The prime powers are split in
// two halves whose divisors, about √τ each for τ divisors in all, are listed and
// sorted once; the slice's divisors are then merged from them in order, each a
// product a·b with its cofactor the product of the two complements, at a cost per
// find that does not grow toward the root. A factorisation whose halves would pass
// a bound on memory (more than 2^36 divisors, more finds than a pass can report in
// a sitting) is walked instead: the slice in windows, each listed by a depth-first
// walk over the prime powers that prunes every branch whose products all fall
// outside the window, and sorted. Either way the finds reach the sink through
// ScanEventOrder with the cofactors rounded to extended reals, and the same shape
// counts a slice's divisors ahead of the listing, so a pass can tell how many finds
// are to come.
#pragma once

#include "numbertheory/DivisorSlice.h"
#include "numbertheory/MersenneFactorisation.h"
#include "numbertheory/ScanSink.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

// The listing of one factorisation, its halves made and sorted once for whatever
// slices it counts and lists: a worker counts its slice and then lists it.
class DivisorListing {
public:
    explicit DivisorListing(const MersenneFactorisation& factorisation);
    ~DivisorListing();
    DivisorListing(const DivisorListing&) = delete;
    DivisorListing& operator=(const DivisorListing&) = delete;

    // As CountDivisors and ListDivisors below. Both may run on several threads at
    // once: the halves are only read.
    std::optional<Whole> Count(const DivisorSlice& slice, DivisorScanSink& sink) const;
    bool List(const DivisorSlice& slice, DivisorScanSink& sink) const;
    // Where to cut the slice into at most `pieces` pieces of about as many divisors
    // each, so that several threads can list it a piece each: the first divisor of
    // every piece but the first, ascending, each above the slice's lowest and at
    // most its highest. Estimated from a sample of the divisors, the same for the
    // same slice; none for a walked factorisation, which is listed whole.
    std::vector<Whole> Cuts(const DivisorSlice& slice, std::size_t pieces) const;

private:
    struct Halves;

    const MersenneFactorisation& factorisation_;
    std::unique_ptr<const Halves> halves_; // none where the factorisation is walked
};

// True when the slice was listed to its end, false when the sink said to stop.
bool ListDivisors(const MersenneFactorisation& factorisation, const DivisorSlice& slice, DivisorScanSink& sink);
// ListDivisors by the walk, whatever the number of divisors: the shape for the
// largest factorisations, and a second listing to check the merge against.
bool WalkDivisors(const MersenneFactorisation& factorisation, const DivisorSlice& slice, DivisorScanSink& sink);
// How many divisors ListDivisors reports for the slice (its finds), counted in
// advance without listing them; none when the sink said to stop. Only the sink's
// KeepScanning is asked.
std::optional<Whole> CountDivisors(const MersenneFactorisation& factorisation, const DivisorSlice& slice,
                                   DivisorScanSink& sink);
