// The proven factorisation of 2^n − 1: the second source of a pass's finds.
//
// 2^n − 1 is the product of the cyclotomic values Φ_d(2) over the divisors d of n,
// each far smaller than the whole, so FLINT factors them one by one (fmpz_factor).
// For a prime n the Lucas–Lehmer test comes first: a Mersenne prime is proven by
// it and needs no factoring. A factorisation is accepted only when every prime is
// proven (the Lucas–Lehmer test, or FLINT's fmpz_is_prime answering "proven
// prime") and the product of the prime powers is exactly 2^n − 1; anything less,
// and the pass scans instead. Factorisations are computed once per exponent
// (FactorisationCache).
#pragma once

#include "numbertheory/WholeNumber.h"

#include <optional>
#include <vector>

struct PrimePower {
    Whole prime;
    unsigned exponent;
};
using FactorList = std::vector<PrimePower>;

class MersenneFactorisation {
public:
    // The highest n factored. Up to it, FLINT factors and proves every 2^n − 1
    // within half a minute on one core (the slowest: n = 257 in 24 s, n = 263 in
    // 23 s; all of 1 … 130 in 0.6 s); the very next, n = 277, takes 12 minutes, and
    // past it such exponents grow more common and slower (a composite part of 70
    // digits and more for the quadratic sieve). Such passes hold millions of finds
    // anyway, and the divisors of their slices pass the scan's reach from n = 255.
    static constexpr unsigned kHighestExponent = 276;

    // FLINT's factor list of 2^n − 1 (Lucas–Lehmer first for a prime n), not yet
    // checked; nothing past kHighestExponent.
    static std::optional<FactorList> Factor(unsigned exponent);
    // A claimed factor list, accepted when every prime is proven and the product is
    // exactly 2^n − 1. Equal primes are merged, and the list is sorted.
    static std::optional<MersenneFactorisation> Checked(unsigned exponent, FactorList claimed);
    // Lucas–Lehmer: for an odd prime n, whether 2^n − 1 is prime.
    static bool LucasLehmer(unsigned exponent);

    unsigned Exponent() const { return exponent_; }
    const FactorList& Factors() const { return factors_; } // ascending primes
    const Whole& Candidate() const { return candidate_; }

private:
    MersenneFactorisation(unsigned exponent, FactorList factors);

    unsigned exponent_;
    FactorList factors_;
    Whole candidate_;
};
