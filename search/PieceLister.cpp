// One piece's finds, tallied as the slice's owner would record them.
#include "search/PieceLister.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Finds shown to the owner's display at a time: few enough for a live gauge, many
// enough that the shared count's line moves seldom.
constexpr std::int64_t kFindsShownAtOnce = 4096;
// Four times a find's sum against a 2^−64 part of the slice's (SumSettled).
constexpr Extended kSettledMargin = 0x1p66L;

} // namespace

bool SumSettled(Extended sum, Extended divisorFloor, Extended cofactorFloor)
{
    return (divisorFloor + cofactorFloor + 2) * kSettledMargin <= sum;
}

void RecordPieceInto(const PieceTally& piece, Extended settledSum, std::span<Extended> table, std::uint64_t& count,
                     Extended& lastCofactorFloor)
{
    if (piece.finds == 0) return;
    const Extended halfUnit = std::ldexp(static_cast<Extended>(1), std::ilogb(settledSum) - 64);
    if (!(piece.largestAddend < halfUnit))
        throw std::logic_error("a piece of a slice would change the slice's settled sum");
    const bool firstIsTwin = piece.firstCofactorRecorded && piece.firstCofactorFloor == lastCofactorFloor;
    std::uint64_t at = count;
    for (std::size_t i = 0; i < piece.values.size(); ++i) {
        if (firstIsTwin && i == 1) continue;
        if (at < table.size()) table[at] = piece.values[i];
        ++at;
    }
    count += piece.recorded - (firstIsTwin ? 1 : 0);
    lastCofactorFloor = piece.lastCofactorFloor;
}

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
