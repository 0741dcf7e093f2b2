// The cyclotomic parts (FLINT), their factoring (FLINT in the process, PARI in a child for the hard
// cofactors), checking the product, proving the primes.
#include "numbertheory/MersenneFactorisation.h"

#include "numbertheory/FactorListText.h"

#include <flint/fmpz.h>
#include <flint/fmpz_factor.h>
#include <flint/fmpz_poly.h>
#include <flint/ulong_extras.h>

#include <algorithm>

namespace {

// FLINT integers and polynomials, freed at the end of their scope.
class FlintInteger {
public:
    FlintInteger() { fmpz_init(value_); }
    explicit FlintInteger(const Whole& value)
    {
        fmpz_init(value_);
        fmpz_set_mpz(value_, value.get_mpz_t());
    }
    ~FlintInteger() { fmpz_clear(value_); }
    FlintInteger(const FlintInteger&) = delete;
    FlintInteger& operator=(const FlintInteger&) = delete;

    fmpz* get() { return value_; }

private:
    fmpz_t value_;
};

Whole WholeFromFlint(const fmpz_t value)
{
    Whole result;
    fmpz_get_mpz(result.get_mpz_t(), value);
    return result;
}

bool IsPrime(unsigned n)
{
    if (n < 2) return false;
    for (unsigned q = 2; q * q <= n; ++q)
        if (n % q == 0) return false;
    return true;
}

// Φ_d(2), the d-th cyclotomic polynomial at 2.
Whole CyclotomicAtTwo(unsigned d)
{
    fmpz_poly_t polynomial;
    fmpz_poly_init(polynomial);
    fmpz_poly_cyclotomic(polynomial, d);
    FlintInteger two, value;
    fmpz_set_ui(two.get(), 2);
    fmpz_poly_evaluate_fmpz(value.get(), polynomial, two.get());
    fmpz_poly_clear(polynomial);
    return WholeFromFlint(value.get());
}

// FLINT's search for factors in the process: trial division and ECM for factors of
// about 24 bits in a whole part, and of about 48 bits in a cofactor of at most 128
// bits. Bounds this low keep the search in the process short, for the parts it
// factors and for the hard ones it hands on to PARI alike.
constexpr slong kPartFactorBits = 24;
constexpr slong kCofactorFactorBits = 48;
constexpr flint_bitcnt_t kLongestCheapCofactor = 128;

// What FLINT makes of a number in a moment: claimed primes (proven later, with
// the product, by Checked) and what is left for PARI.
using CheapParts = MersenneFactorisation::CheapParts;

void ClaimWordSize(ulong number, CheapParts& result)
{
    n_factor_t factors;
    n_factor_init(&factors);
    n_factor(&factors, number, 1);
    for (int i = 0; i < factors.num; ++i)
        result.claimed.push_back({Whole(static_cast<unsigned long>(factors.p[i])), static_cast<unsigned>(factors.exp[i])});
}

// FLINT's smooth factors of number, searched up to about bits, with the cofactor
// left over, if any, given back with its exponent.
std::optional<PrimePower> ClaimSmooth(fmpz* number, slong bits, CheapParts& result)
{
    fmpz_factor_t factors;
    fmpz_factor_init(factors);
    const bool complete = fmpz_factor_smooth(factors, number, bits, 0) == 1;
    const slong claimedCount = complete ? factors->num : factors->num - 1;
    for (slong i = 0; i < claimedCount; ++i)
        result.claimed.push_back({WholeFromFlint(factors->p + i), static_cast<unsigned>(factors->exp[i])});
    std::optional<PrimePower> left;
    if (!complete)
        left = PrimePower{WholeFromFlint(factors->p + claimedCount), static_cast<unsigned>(factors->exp[claimedCount])};
    fmpz_factor_clear(factors);
    return left;
}

bool ProbablyPrime(const Whole& number)
{
    FlintInteger candidate(number);
    return fmpz_is_probabprime(candidate.get()) == 1;
}

// The cofactor's power, claimed as a prime when it probably is one, else searched
// further when it is small enough; what is still unfactored is left for PARI.
void ClaimCofactor(const PrimePower& cofactor, CheapParts& result)
{
    PrimePower left = cofactor;
    bool prime = ProbablyPrime(left.prime);
    FlintInteger number(cofactor.prime);
    if (!prime && fmpz_bits(number.get()) <= kLongestCheapCofactor) {
        CheapParts inner;
        const std::optional<PrimePower> rest = ClaimSmooth(number.get(), kCofactorFactorBits, inner);
        for (PrimePower& power : inner.claimed)
            result.claimed.push_back({std::move(power.prime), power.exponent * cofactor.exponent});
        if (!rest) return;
        left = {rest->prime, rest->exponent * cofactor.exponent};
        prime = ProbablyPrime(left.prime);
    }
    if (prime) return result.claimed.push_back(std::move(left));
    Whole power;
    mpz_pow_ui(power.get_mpz_t(), left.prime.get_mpz_t(), left.exponent);
    result.hard.push_back(std::move(power));
}

void ClaimCheaply(const Whole& part, CheapParts& result)
{
    if (part.fits_ulong_p()) return ClaimWordSize(part.get_ui(), result);
    if (ProbablyPrime(part)) return result.claimed.push_back({part, 1});
    FlintInteger number(part);
    if (const std::optional<PrimePower> cofactor = ClaimSmooth(number.get(), kPartFactorBits, result))
        ClaimCofactor(*cofactor, result);
}

bool ProvenPrime(const Whole& p, unsigned exponent)
{
    if (p == MersenneWhole(exponent) && exponent > 2 && IsPrime(exponent))
        return MersenneFactorisation::LucasLehmer(exponent);
    FlintInteger candidate(p);
    return fmpz_is_prime(candidate.get()) == 1; // 1: proven; 0 composite, −1 undecided
}

} // namespace

MersenneFactorisation::MersenneFactorisation(unsigned exponent, FactorList factors)
    : exponent_(exponent), factors_(std::move(factors)), candidate_(MersenneWhole(exponent))
{
}

void MersenneFactorisation::ReleaseThreadMemory()
{
    flint_cleanup();
}

bool MersenneFactorisation::LucasLehmer(unsigned exponent)
{
    const Whole candidate = MersenneWhole(exponent);
    Whole s = 4, high;
    for (unsigned i = 2; i < exponent; ++i) {
        s = s * s + (candidate - 2); // s² − 2, kept non-negative
        // 2^n ≡ 1: the bits above n fold down onto the low n, until s < 2^n.
        while (mpz_sizeinbase(s.get_mpz_t(), 2) > exponent) {
            mpz_tdiv_q_2exp(high.get_mpz_t(), s.get_mpz_t(), exponent);
            mpz_tdiv_r_2exp(s.get_mpz_t(), s.get_mpz_t(), exponent);
            s += high;
        }
        if (s == candidate) s = 0;
    }
    return s == 0;
}

bool MersenneFactorisation::ProvenComposite(unsigned exponent)
{
    if (exponent < 3) return false;
    if (!IsPrime(exponent)) return true;
    return !LucasLehmer(exponent);
}

MersenneFactorisation::CheapParts MersenneFactorisation::FactorCheaply(unsigned exponent)
{
    CheapParts cheap;
    for (unsigned d = 2; d <= exponent; ++d)
        if (exponent % d == 0) ClaimCheaply(CyclotomicAtTwo(d), cheap);
    return cheap;
}

// The cheap checks come first: the bound of the product's bits before any number
// is multiplied, the product before any prime is proven, since proving a claimed
// prime of thousands of digits is long work, while the product refuses a false
// claim at once.
std::optional<MersenneFactorisation> MersenneFactorisation::Checked(unsigned exponent, FactorList claimed)
{
    if (!FactorListText::WithinBits(claimed, exponent)) return std::nullopt;
    std::ranges::sort(claimed, [](const PrimePower& a, const PrimePower& b) { return a.prime < b.prime; });
    FactorList merged;
    for (PrimePower& power : claimed) {
        if (!merged.empty() && merged.back().prime == power.prime)
            merged.back().exponent += power.exponent;
        else
            merged.push_back(std::move(power));
    }
    Whole product = 1;
    for (const PrimePower& power : merged) {
        Whole primePower;
        mpz_pow_ui(primePower.get_mpz_t(), power.prime.get_mpz_t(), power.exponent);
        product *= primePower;
    }
    if (product != MersenneWhole(exponent)) return std::nullopt;
    for (const PrimePower& power : merged)
        if (!ProvenPrime(power.prime, exponent)) return std::nullopt;
    return MersenneFactorisation(exponent, std::move(merged));
}
