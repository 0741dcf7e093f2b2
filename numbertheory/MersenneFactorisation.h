// The proven factorisation of 2^n − 1: the second source of a pass's finds.
//
// 2^n − 1 is the product of the cyclotomic values Φ_d(2) over the divisors d of n,
// each far smaller than the whole, so PARI factors them one by one, in a child
// process under a budget of processor time (FactoringProcess). For a prime n the
// Lucas–Lehmer test comes first: a Mersenne prime is proven by it and needs no
// factoring. A factorisation is accepted only when every prime is
// proven (the Lucas–Lehmer test, or FLINT's fmpz_is_prime answering "proven
// prime") and the product of the prime powers is exactly 2^n − 1; anything less,
// and the pass scans instead. Factorisations are computed once per exponent
// (FactorisationCache).
#pragma once

#include "numbertheory/FactoringProcess.h"
#include "numbertheory/WholeNumber.h"

#include <optional>

class MersenneFactorisation {
public:
    // PARI's factor list of 2^n − 1 (Lucas–Lehmer first for a prime n), not yet
    // checked, or why there is none.
    static FactoringAttempt Attempt(unsigned exponent, unsigned budgetSeconds = FactoringProcess::kBudgetSeconds);
    // The factor list of Attempt, when there is one.
    static std::optional<FactorList> Factor(unsigned exponent);
    // A claimed factor list, accepted when every prime is proven and the product is
    // exactly 2^n − 1. Equal primes are merged, and the list is sorted.
    static std::optional<MersenneFactorisation> Checked(unsigned exponent, FactorList claimed);
    // Gives back the memory FLINT keeps for the calling thread; called last on a
    // thread that proved primes.
    static void ReleaseThreadMemory();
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
