// How a pass splits the trial division among its workers, in extended arithmetic.
//
// The candidate is 2^n − 1 rounded to the extended real (2^n from n = 65 on), the
// search limit the floor of its square root, and slice i of k is
// (floor(i·S/k), floor((i+1)·S/k)]: the product formed first, then divided by k,
// every floor taken of the value rounded to a double. Neighbours share one
// boundary computation, so the slices meet exactly and cover 1 … S.
#pragma once

#include "numbertheory/Extended.h"

#include <cmath>

inline Extended PassCandidate(Extended exponent)
{
    return std::pow(static_cast<Extended>(2), exponent) - 1;
}

inline Extended PassSearchLimit(Extended candidate)
{
    return FloorOfDouble(std::sqrt(candidate));
}

// The boundary between slices i − 1 and i of k over 1 … limit; 0 and limit at the ends.
inline Extended SliceBoundary(int i, int k, Extended limit)
{
    return FloorOfDouble(static_cast<Extended>(i) * limit / static_cast<Extended>(k));
}
