// The duplicate rule's memory at work: L, the lowest floor a later cofactor of the
// slice can have, from the exact candidate and the slice's end, and the two kinds
// of floor kept from it upward (RecordedFloors.h derives why they are enough).
#include "search/RecordedFloors.h"

#include "numbertheory/WholeNumber.h"

#include <algorithm>

RecordedFloors::RecordedFloors()
{
    nearRoot_.reserve(kNearRootFloors);
}

void RecordedFloors::Open(Extended exponent, Extended sliceEnd, Extended candidate)
{
    candidateFloor_ = FloorOfDouble(candidate);
    lastCofactor_ = std::numeric_limits<Extended>::quiet_NaN();
    nearRoot_.clear();
    lowestCofactor_ = 0;
    if (exponent < 1 || sliceEnd < 1) return;
    const Whole lowest = MersenneWhole(static_cast<unsigned>(exponent)) / WholeFromExtended(sliceEnd);
    lowestCofactor_ = FloorOfDouble(ExtendedNearest(lowest));
}

// Divisors arrive ascending, so a floor already kept is the last one.
void RecordedFloors::KeepDivisor(Extended floor)
{
    if (!(floor >= lowestCofactor_)) return;
    if (!nearRoot_.empty() && nearRoot_.back() == floor) return;
    nearRoot_.push_back(floor);
}

bool RecordedFloors::RecordsCofactor(Extended divisorFloor, Extended cofactorFloor)
{
    KeepDivisor(divisorFloor);
    if (cofactorFloor == candidateFloor_ || Contains(cofactorFloor)) return false;
    lastCofactor_ = cofactorFloor;
    return true;
}

bool RecordedFloors::Contains(Extended floor) const
{
    return floor == lastCofactor_ || std::find(nearRoot_.rbegin(), nearRoot_.rend(), floor) != nearRoot_.rend();
}
