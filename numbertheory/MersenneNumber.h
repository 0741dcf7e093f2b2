// Exact arithmetic on the candidate 2^n − 1, for any n ≥ 1.
//
// The candidate is never stored: it is n one-bits, so its 64-bit limbs are all ones
// but the top one. A remainder by a 64-bit modulus takes one hardware division per
// limb (a single division for n ≤ 64); a wider modulus, and the cofactor of a find,
// take a bitwise long division, which is rare (wide divisors exist only from n = 129,
// finds are few) and needs no multi-limb number at all.
#pragma once

#include "numbertheory/Extended.h"
#include "numbertheory/WideUnsigned.h"

#include <cstdint>

class MersenneNumber {
public:
    explicit MersenneNumber(unsigned exponent);

    unsigned Exponent() const { return exponent_; }

    // (2^n − 1) mod modulus, for 1 ≤ modulus ≤ kScanCeiling.
    WideUnsigned Remainder(WideUnsigned modulus) const
    {
        if (modulus > kLow64) return LongDivision(modulus).remainder;
        const auto m = static_cast<std::uint64_t>(modulus);
        // The top limb is often below the modulus already (n = 89: 25 bits), and a
        // division saved there is a third of a survivor's test.
        std::uint64_t r = topLimb_ < m ? topLimb_ : topLimb_ % m;
        for (unsigned i = 0; i < lowerLimbs_; ++i)
            r = static_cast<std::uint64_t>(((WideUnsigned{r} << 64) | kLow64) % m);
        return r;
    }

    bool DividedBy(WideUnsigned divisor) const { return Remainder(divisor) == 0; }

    // (2^n − 1) / divisor rounded to the nearest extended real (ties to even), for a
    // divisor of the candidate.
    Extended CofactorNearest(WideUnsigned divisor) const { return LongDivision(divisor).quotient; }

    struct Division {
        Extended quotient;      // the exact quotient rounded to the nearest extended real
        WideUnsigned remainder; // exact
    };
    Division LongDivision(WideUnsigned divisor) const;

private:
    unsigned exponent_;
    std::uint64_t topLimb_;  // the candidate's most significant limb
    unsigned lowerLimbs_;    // limbs below it, each all ones
};
