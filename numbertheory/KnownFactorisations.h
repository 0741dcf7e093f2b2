// The published factorisations of 2^n − 1 for every n up to 1206, built into the
// program, so that no exponent they cover waits for factoring or starts a child.
//
// The table holds, for each d from 2 up, the primes of the primitive part Φ_d(2)
// of 2^d − 1, one line "d p1 p2 …" each, a prime repeated as often as it divides.
// 2^n − 1 is the product of Φ_d(2) over the divisors d of n, so the lines of n's
// divisors make n's factor list. What the table gives is only a claim: the cache
// checks it as it checks a disk record (the product first, then every prime
// proven), and proves only the primes of the exponent asked for, when asked.
#pragma once

#include "numbertheory/FactorList.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class KnownFactorisations {
public:
    // The table built into the program (numbertheory/data/).
    static const KnownFactorisations& Embedded();

    // A table in the text form above. A line not of that form (a d of 0, 1 or a
    // repeated one, a number with a sign or a leading zero, anything but single
    // spaces between numbers) gives no claim for any multiple of its d.
    explicit KnownFactorisations(std::string_view text);

    // The factor list the table claims for 2^n − 1, unchecked; none when a divisor
    // d ≥ 2 of n has no good line.
    std::optional<FactorList> Claim(unsigned exponent) const;
    // Whether the table has a line for every divisor d ≥ 2 of n: whether Claim gives
    // a list, without making it.
    bool Covers(unsigned exponent) const;

private:
    // The highest d a line may name: far past the table, and a bound on its index.
    static constexpr unsigned kHighestPart = 1u << 16;

    std::string text_;
    // For each d, where its primes stand in text_ (offset, length); none when d has
    // no good line.
    std::vector<std::optional<std::pair<std::size_t, std::size_t>>> primes_;
};
