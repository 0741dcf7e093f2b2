// The 80-bit extended real of the search and the one rounding rule it obeys.
//
// Every search quantity (exponent, candidate, slice ends, trial divisors, sums) is an
// x87 extended real: 64-bit significand, round to nearest, ties to even. Every floor
// is taken of the value first rounded to a double, and stored back as an extended
// real; FloorOfDouble is that rule in one place, so no caller floors an extended
// value directly.
#pragma once

#include <cmath>
#include <limits>

using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64,
              "Extended must be the 80-bit x87 real with a 64-bit significand");
static_assert(std::numeric_limits<double>::digits == 53, "double must be IEEE binary64");

#if defined(__FAST_MATH__)
#error "Build without fast-math: the search depends on exact IEEE rounding"
#endif

inline Extended FloorOfDouble(Extended value)
{
    return static_cast<Extended>(std::floor(static_cast<double>(value)));
}
