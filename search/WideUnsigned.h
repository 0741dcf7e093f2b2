// The unsigned integer the divisor scan counts in, and how slice ends become one.
//
// Trial divisors pass 2^64 once n reaches 129, and 2^n − 1 itself outgrows 64 bits
// from n = 65, so the scan counts in 128 bits. The slice ends arrive as whole
// extended reals; anything beyond kScanCeiling (2^127 − 1, far past any divisor a
// pass could ever reach) is held at the ceiling, which keeps every doubling and
// every step of the scan clear of overflow.
#pragma once

#include "Extended.h"

#include <cstdint>

using WideUnsigned = unsigned __int128;

inline constexpr WideUnsigned kScanCeiling = (WideUnsigned{1} << 127) - 1;
inline constexpr WideUnsigned kLow64 = ~std::uint64_t{0};

// A whole, non-negative extended real as a WideUnsigned, held at the ceiling.
inline WideUnsigned WideFromWhole(Extended whole)
{
    if (!(whole > 0)) return 0;
    if (whole >= std::ldexp(Extended{1}, 127)) return kScanCeiling;
    return static_cast<WideUnsigned>(whole);
}
