// The sink that lists one piece of a slice for the pass's shared pieces: each find
// counted and put through the slice's duplicate rule as within the piece alone, its
// tally kept for the slice's owner to record in order (PassPieces.h says why that
// is exact), and its finds shown as they come, a batch at a time, where the
// owner's display reads them. Beside it, the two rules that make the pieces exact:
// when a slice's sum has settled, and how a piece's tally joins its slice.
#pragma once

#include "search/PassPieces.h"
#include "search/RecordedFloors.h"
#include "numbertheory/ScanSink.h"

#include <cstdint>
#include <functional>
#include <span>

// Whether the sum of a slice listed in order up to a find, whose divisor and
// cofactor have these floors, is settled: no later find of the slice can change
// it. The finds come with divisors d rising, and d + N/d falls while d stays below
// √N (and rises by far less than a part in 2^100 past it, up to the search limit),
// so no later find's divisor and cofactor add up to more than this find's, give or
// take the floors' roundings, each within a part in 2^51. So once four times this
// find's sum, plus the floors' two units, is at most a 2^−64 part of the slice's
// sum, every later addend lies below half a unit in the sum's last place, and
// adding it leaves the sum as it is.
bool SumSettled(Extended sum, Extended divisorFloor, Extended cofactorFloor);

// Records a piece's tally into its slice, after the pieces before it: the table of
// the slice's first values, their count, and the floor of the last cofactor
// before the piece, which becomes the piece's. The piece's first cofactor is a
// twin of that last one when their floors agree (RecordedFloors.h: a cofactor
// equals a value recorded before it exactly when it equals the cofactor just
// before it, or a divisor near the root, which no piece is cut from). Throws when
// an addend of the piece could change the slice's settled sum.
void RecordPieceInto(const PieceTally& piece, Extended settledSum, std::span<Extended> table, std::uint64_t& count,
                     Extended& lastCofactorFloor);

class PieceLister : public DivisorScanSink {
public:
    // keepGoing: whether the listing thread's search goes on.
    PieceLister(const PassPieces::Slice& slice, std::function<bool()> keepGoing);
    PieceLister(const PieceLister&) = delete;
    PieceLister& operator=(const PieceLister&) = delete;

    bool KeepScanning() override { return keepGoing_(); }
    void ProgressPoint(const Whole& divisor) override;
    void DivisorFound(const Whole& divisor, Extended cofactor) override;

    // What the piece gave, once listed whole; its finds all shown.
    PieceTally Tally();

private:
    void Keep(Extended value);
    void ShowFinds();

    const PassPieces::Slice slice_;
    std::function<bool()> keepGoing_;
    RecordedFloors floors_;
    PieceTally tally_;
    std::int64_t findsShown_ = 0;
};
