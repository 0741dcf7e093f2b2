// Of the values a worker has recorded in its slice, the floors that a later cofactor
// of the slice can still equal: all the duplicate rule needs to remember, however
// many values the slice records (n = 300 records 100 million).
//
// The rule drops a cofactor whose floor equals the floor of any value the worker
// has recorded, each floor of the value rounded to a double. The finds of a slice
// come in ascending order of the divisor d, so the cofactors c = (2^n − 1)/d fall;
// and the path from an exact whole number to its floor (the nearest extended real,
// then the nearest double, then the floor, each rounding ties to even) never turns
// a larger number into a smaller floor. So the recorded divisors' floors never
// fall, and the cofactors' floors never rise. Two consequences:
//
// - A later cofactor's floor is at most that of every cofactor recorded so far; it
//   equals one of them exactly when it equals the last one recorded. One floor
//   answers for every recorded cofactor.
// - A later cofactor's floor is at least L, the floor of q = floor((2^n − 1)/E) for
//   the slice's last trial divisor E, since every cofactor of the slice is at least
//   q. A recorded divisor whose floor lies below L can never be equalled; only the
//   divisors from L upward are kept, each floor once.
//
// How many floors lie from L upward, for a slice of the search (E ≤ S, the search
// limit). A kept floor f is a recorded divisor's, so L ≤ f ≤ E (E is a whole
// double). With N = 2^n − 1 and X its extended value (X ≤ N(1 + 2^−64)), S is the
// floor of √X rounded to 64 and then to 53 bits, so E ≤ S < √N·(1 + 2^−52), and
// q ≥ N/E − 1 ≥ N/S − 1 > √N·(1 − 2^−52) − 1. L is q rounded twice, never below the
// largest double at most q. Let 2^m ≤ √N < 2^(m+1).
// - m ≤ 52 (n ≤ 106): every whole number up to E is a double, and L = q. The floors
//   are whole numbers in [q, E], of width below √N·2^−51 + 1 < 5: at most 5.
// - m ≥ 53: E ≤ 2^(m+1) (the next double is past √N·(1 + 2^−52)); if q ≥ 2^(m+1),
//   at most E itself is kept. Otherwise the floors lie in [q − 2^(m−52), E], of
//   width below √N·2^−51 + 1 + 2^(m−52) < 11·2^(m−53), above 2^(m−1), where
//   doubles are at least 2^(m−53) apart: at most 11.
// So kNearRootFloors = 16, reserved once, holds every floor of a slice of the
// search for every n, and a find allocates nothing. A slice reaching past the search
// limit (only a test builds one), or a rule never opened for a slice (L = 0), keeps
// more floors and stays exact: the list then grows.
//
// The answer equals the linear comparison with every recorded value exactly when
// the finds arrive as a slice yields them: divisors ascending, each with its
// cofactor. Floors are FloorOfDouble's, whole extended reals of 53 significant bits at
// every size, compared as such: −0 equals +0, and a NaN equals nothing.
#pragma once

#include "numbertheory/Extended.h"

#include <cstddef>
#include <limits>
#include <vector>

class RecordedFloors {
public:
    static constexpr std::size_t kNearRootFloors = 16;

    RecordedFloors();

    // Forgets every floor and opens the slice of 2^exponent − 1 whose last trial
    // divisor is sliceEnd (a whole extended real), of the pass whose extended
    // candidate is candidate: L as derived above. An exponent or a slice end below
    // 1 gives L = 0: every divisor is kept.
    void Open(Extended exponent, Extended sliceEnd, Extended candidate);
    // The duplicate rule for one find, the floors (FloorOfDouble) of its divisor and
    // of its cofactor: the divisor is recorded, and the cofactor too unless its
    // floor equals the candidate's or that of a value recorded before it (the
    // divisor just recorded included). True when the cofactor is recorded.
    bool RecordsCofactor(Extended divisorFloor, Extended cofactorFloor);

private:
    void KeepDivisor(Extended floor);
    bool Contains(Extended floor) const;

    Extended candidateFloor_ = std::numeric_limits<Extended>::quiet_NaN();
    Extended lowestCofactor_ = 0;
    Extended lastCofactor_ = std::numeric_limits<Extended>::quiet_NaN();
    std::vector<Extended> nearRoot_; // ascending, each floor once
};
