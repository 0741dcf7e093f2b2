// The sieve of rough parts: which r = 1 + M·k have no prime factor up to the bound.
//
// Every smooth part walks the same progression of rough parts, so the sieve's tables
// are built once per slice: for each sieving prime q the k whose r is a multiple of
// q, and a repeating pattern that strikes the smallest primes and the mod-8 rule at
// once by a copy. What each smooth part keeps for itself is only where its walk has
// got to (a Walk: its next k and each prime's next strike).
#pragma once

#include "numbertheory/DivisorShape.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class CandidateSieve {
public:
    class Walk {
        friend class CandidateSieve;
        WideUnsigned next_ = 0;
        std::vector<std::uint32_t> strikeOffsets_; // from next_, per prime beyond the pattern
    };

    // maxLength: the most indices one call of Sieve may cover.
    CandidateSieve(const DivisorShape& shape, std::size_t maxLength);

    Walk StartAt(WideUnsigned firstIndex) const;
    // Sieves the next length indices of the walk and moves the walk past them;
    // a non-zero flag marks a rough part with no prime factor up to the bound.
    std::span<const std::uint8_t> Sieve(Walk& walk, std::size_t length);

private:
    struct Modulus {
        std::uint32_t prime;
        std::uint32_t zeroIndex; // r = 1 + M·k is a multiple of prime exactly when k ≡ zeroIndex
    };

    std::vector<std::uint8_t> pattern_; // one period, then maxLength more
    std::uint32_t period_ = 1;
    std::vector<Modulus> strikers_;     // the primes beyond the pattern
    std::vector<std::uint8_t> flags_;
};
