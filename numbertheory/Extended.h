// The 80-bit extended real of the search and the one rounding rule it obeys.
//
// Every search quantity (exponent, candidate, slice ends, trial divisors, sums) is an
// x87 extended real: 64-bit significand, round to nearest, ties to even. Every floor
// is taken of the value first rounded to a double's 53-bit significand, and stored
// back as an extended real; FloorOfDouble is that rule in one place, so no caller
// floors an extended value directly.
//
// The rounding keeps the extended real's exponent range: a double proper ends below
// 2^1024, where the search limit of n = 2048 and the cofactors of every n from 1024
// on already lie, and would turn them into +∞. Below 2^1024 the hardware's rounding to
// a double is used as it stands; above, the same rounding is done on the extended
// significand itself. Both round to nearest, ties to even, so the rule is one rule at
// every size.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64,
              "Extended must be the 80-bit x87 real with a 64-bit significand");
static_assert(std::numeric_limits<double>::digits == 53, "double must be IEEE binary64");

#if defined(__FAST_MATH__)
#error "Build without fast-math: the search depends on exact IEEE rounding"
#endif

// value rounded to 53 significant bits, nearest with ties to even, as a double with
// the extended real's exponent range would hold it. Infinities and NaNs pass as they
// are; a value within 2^−11 ulp of the largest extended real rounds to +∞, as any
// overflow does.
inline Extended RoundedToDoubleBits(Extended value)
{
    const double hardware = static_cast<double>(value);
    if (std::isfinite(hardware) || !std::isfinite(value)) return hardware;
    // |value| ≥ 2^1023 here: a normal extended real whose 64-bit significand, scaled
    // to a whole number, is exact in a 64-bit integer.
    constexpr int kDroppedBits = std::numeric_limits<Extended>::digits - std::numeric_limits<double>::digits;
    constexpr std::uint64_t kHalf = std::uint64_t{1} << (kDroppedBits - 1);
    constexpr std::uint64_t kDroppedMask = (std::uint64_t{1} << kDroppedBits) - 1;
    int exponent = 0;
    const Extended fraction = std::frexp(std::fabs(value), &exponent); // in [1/2, 1)
    const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, std::numeric_limits<Extended>::digits));
    std::uint64_t kept = significand >> kDroppedBits;
    const std::uint64_t dropped = significand & kDroppedMask;
    if (dropped > kHalf || (dropped == kHalf && (kept & 1) != 0)) ++kept; // 2^53 stays exact
    const Extended rounded = std::ldexp(static_cast<Extended>(kept), exponent - std::numeric_limits<double>::digits);
    return std::copysign(rounded, value);
}

// Below 2^1024 the floor is taken of the double itself, which is exact and, unlike
// the extended real's floor, needs no change of the x87 control word.
inline Extended FloorOfDouble(Extended value)
{
    const double hardware = static_cast<double>(value);
    if (std::isfinite(hardware)) return std::floor(hardware);
    return std::floor(RoundedToDoubleBits(value));
}
