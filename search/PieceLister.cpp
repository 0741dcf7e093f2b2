// One piece's finds, tallied as the slice's owner would record them.
#include "search/PieceLister.h"

#include <algorithm>

namespace {

// Finds shown to the owner's display at a time: few enough for a live gauge, many
// enough that the shared count's line moves seldom.
constexpr std::int64_t kFindsShownAtOnce = 4096;

} // namespace

PieceLister::PieceLister(const PassPieces::Slice& slice, std::function<bool()> keepGoing)
    : slice_(slice), keepGoing_(std::move(keepGoing))
{
    floors_.Open(slice.exponent, slice.end, slice.candidate);
}

void PieceLister::ProgressPoint(const Whole& divisor)
{
    ++tally_.progressPoints;
    tally_.lastPosition = ExtendedNearest(divisor);
}

// As the worker's DivisorFound and AddDelitel take a find, but for the sum: the
// settled sum takes nothing more, so only the largest addend is kept, for the
// owner to confirm it.
void PieceLister::DivisorFound(const Whole& divisor, Extended cofactor)
{
    const Extended position = ExtendedNearest(divisor);
    const Extended a = FloorOfDouble(position);
    const Extended b = FloorOfDouble(cofactor);
    const bool recorded = floors_.RecordsCofactor(a, b);
    if (tally_.finds == 0) {
        tally_.firstCofactorRecorded = recorded;
        tally_.firstCofactorFloor = b;
    }
    tally_.lastCofactorFloor = b;
    Keep(a);
    if (recorded) Keep(b);
    tally_.largestAddend = std::max(tally_.largestAddend, recorded ? a + b : a);
    tally_.lastPosition = position;
    if (++tally_.finds - findsShown_ == kFindsShownAtOnce) ShowFinds();
}

void PieceLister::Keep(Extended value)
{
    if (tally_.values.size() < slice_.tableRoom) tally_.values.push_back(value);
    ++tally_.recorded;
}

// A piece given up midway takes back nothing it showed: its finds were made, and
// the display only reads them.
void PieceLister::ShowFinds()
{
    slice_.findsShown->fetch_add(tally_.finds - findsShown_, std::memory_order_relaxed);
    findsShown_ = tally_.finds;
}

PieceTally PieceLister::Tally()
{
    ShowFinds();
    return std::move(tally_);
}
