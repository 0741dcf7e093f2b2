// The proven factorisation of 2^n − 1: the second source of a pass's finds.
//
// 2^n − 1 is the product of the cyclotomic values Φ_d(2) over the divisors d of n,
// each far smaller than the whole. FLINT factors each in the process as far as it
// can in a moment (a word-size part, trial division and ECM, and a cofactor of up
// to 128 bits): most parts, every one up to n = 130, need nothing more, and a
// probable prime is claimed whole (a Mersenne prime is then proven once, by the
// Lucas–Lehmer test, in the check). Only what is left, the hard cofactors, goes to
// PARI in a child process under a budget of processor time (factoring/).
// A factorisation is accepted only when the product of the prime powers is
// exactly 2^n − 1 and every prime is proven (the Lucas–Lehmer test, or FLINT's
// fmpz_is_prime answering "proven prime"), checked in that order, so a false
// claim costs no proof; anything less, and the pass scans instead.
// Factorisations are computed once per exponent
// (FactorisationCache).
#pragma once

#include "numbertheory/FactorList.h"
#include "numbertheory/WholeNumber.h"

#include <optional>
#include <vector>

class MersenneFactorisation {
public:
    // What FLINT factors of 2^n − 1 in a moment, not yet checked: the prime powers
    // it claims, and the hard cofactors it leaves, each to be factored apart.
    struct CheapParts {
        FactorList claimed;
        std::vector<Whole> hard;
    };
    static CheapParts FactorCheaply(unsigned exponent);
    // A claimed factor list, accepted when its product is exactly 2^n − 1 and then
    // every prime is proven. Equal primes are merged, and the list is sorted.
    static std::optional<MersenneFactorisation> Checked(unsigned exponent, FactorList claimed);
    // Gives back the memory FLINT keeps for the calling thread; called last on a
    // thread that proved primes.
    static void ReleaseThreadMemory();
    // Lucas–Lehmer, reducing modulo 2^n − 1 by shifts and additions: for an odd
    // prime n, whether 2^n − 1 is prime.
    static bool LucasLehmer(unsigned exponent);
    // Whether 2^n − 1 is proven composite, in milliseconds for any n the programs
    // take: so for a composite n (2^d − 1 divides it for each divisor d), and for a
    // prime n by the Lucas–Lehmer test. 2^1 − 1 = 1 is neither prime nor composite.
    static bool ProvenComposite(unsigned exponent);

    unsigned Exponent() const { return exponent_; }
    const FactorList& Factors() const { return factors_; } // ascending primes
    const Whole& Candidate() const { return candidate_; }

private:
    MersenneFactorisation(unsigned exponent, FactorList factors);

    unsigned exponent_;
    FactorList factors_;
    Whole candidate_;
};
