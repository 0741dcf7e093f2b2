// How a divisor of 2^n − 1 is built, so the scan can skip what cannot be one.
//
// Split a trial divisor d = s·r into its smooth part s (its prime factors up to the
// sieve bound B) and its rough part r (those above B). d divides 2^n − 1 exactly
// when both parts do, as they are coprime. So:
// - s must be a B-smooth divisor of 2^n − 1: a short list, found once per slice;
// - each prime p of r has an order m of 2 that divides n, with 2^m > p > B, and
//   p ≡ 1 (mod m); so r ≡ 1 (mod M), M the gcd of those m made even (r is odd):
//   2n for an odd prime n;
// - for an odd n, 2 is a square modulo every such p, so p ≡ ±1 (mod 8), and so is r.
// The scan walks, for each smooth part s, the rough parts r = 1 + M·k, sieving out
// the k whose r has a prime factor up to B, and tests what is left exactly.
#pragma once

#include "numbertheory/MersenneNumber.h"
#include "numbertheory/WideUnsigned.h"

#include <array>
#include <cstdint>
#include <vector>

struct DivisorShape {
    // B is this limit, or the slice top when that is lower. 2^15 is half a segment
    // (kDefaultScanSegmentLength), so every sieving prime strikes each segment at
    // least twice; larger primes would cost a striking step per segment and
    // remove few survivors.
    static constexpr std::uint32_t kSievePrimeLimit = 32768;

    std::vector<WideUnsigned> smoothParts;   // the B-smooth divisors up to the slice top, ascending
    WideUnsigned roughStride;                // M
    std::array<bool, 4> keepRoughIndexMod4;  // whether r = 1 + M·k may divide, by k mod 4
    std::vector<std::uint32_t> roughSievePrimes; // the odd primes up to B not dividing M

    static DivisorShape For(const MersenneNumber& candidate, WideUnsigned highest);

    WideUnsigned Rough(WideUnsigned index) const { return 1 + roughStride * index; }
};
