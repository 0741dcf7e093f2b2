// The progression for an exponent: its stride and its mod-8 rule.
#include "DivisorProgression.h"

namespace {

bool IsOddPrime(unsigned n)
{
    if (n < 3 || n % 2 == 0) return false;
    for (unsigned f = 3; f * f <= n; f += 2)
        if (n % f == 0) return false;
    return true;
}

} // namespace

DivisorProgression DivisorProgression::For(unsigned exponent)
{
    // A composite n needs stride 2: 7 divides 2^9 − 1 = 511 yet is not 1 mod 18.
    DivisorProgression progression{IsOddPrime(exponent) ? WideUnsigned{2} * exponent : WideUnsigned{2},
                                   {true, true, true, true}};
    if (exponent % 2 == 1)
        for (unsigned r = 0; r < 4; ++r) {
            // For n = 11 the candidates 1, 23, 45, 67 leave 1, 7, 5, 3, so only r = 0 and 1 are
            // kept.
            const auto residue = static_cast<unsigned>(progression.Candidate(r) % 8);
            progression.keepByIndexMod4[r] = residue == 1 || residue == 7;
        }
    return progression;
}
