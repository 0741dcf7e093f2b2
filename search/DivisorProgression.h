// Where a divisor of 2^n − 1 can lie at all: the arithmetic progression the scan
// walks, and the residues mod 8 it keeps.
//
// Every divisor is odd. For an odd n every prime factor p has an odd order of 2,
// so 2 is a square mod p and p ≡ ±1 (mod 8); products of such primes stay ±1 mod 8.
// For an odd prime n the order of 2 is n itself, so p ≡ 1 (mod 2n), and so is
// every product of them. The scan therefore visits 1 + stride·j for j = 0, 1, …,
// with stride 2n for an odd prime n and 2 otherwise, and the mod-8 rule for odd n
// becomes a rule on j mod 4 (the stride is even).
#pragma once

#include "WideUnsigned.h"

#include <array>

struct DivisorProgression {
    WideUnsigned stride;                // distance between candidates; the first is 1
    std::array<bool, 4> keepByIndexMod4; // whether index j with j mod 4 = r may hold a divisor

    static DivisorProgression For(unsigned exponent);

    WideUnsigned Candidate(WideUnsigned index) const { return 1 + stride * index; }
    // The smallest index whose candidate is ≥ value.
    WideUnsigned FirstIndexAtOrAbove(WideUnsigned value) const
    {
        return value <= 1 ? 0 : (value - 1 + stride - 1) / stride;
    }
};
