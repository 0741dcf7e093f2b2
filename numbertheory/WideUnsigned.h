// The unsigned integer the divisor scan counts in, and its fast division.
//
// Trial divisors pass 2^64 once n reaches 129, and 2^n − 1 itself outgrows 64 bits
// from n = 65, so the scan counts in 128 bits. It covers divisors up to
// kScanCeiling (2^127 − 1), which keeps every doubling and every step of the scan
// clear of overflow; a slice reaching past it is out of the scan's reach (from
// n = 255 on). Most of the scan's divisions have both operands within 64 bits,
// where the hardware division is much faster than the 128-bit routine.
#pragma once

#include <cstdint>

using WideUnsigned = unsigned __int128;

inline constexpr WideUnsigned kScanCeiling = (WideUnsigned{1} << 127) - 1;
inline constexpr WideUnsigned kLow64 = ~std::uint64_t{0};

inline WideUnsigned WideQuotient(WideUnsigned dividend, WideUnsigned divisor)
{
    if (dividend <= kLow64 && divisor <= kLow64)
        return static_cast<std::uint64_t>(dividend) / static_cast<std::uint64_t>(divisor);
    return dividend / divisor;
}

inline WideUnsigned WideRemainder(WideUnsigned dividend, WideUnsigned divisor)
{
    if (dividend <= kLow64 && divisor <= kLow64)
        return static_cast<std::uint64_t>(dividend) % static_cast<std::uint64_t>(divisor);
    return dividend % divisor;
}
