// The cyclotomic parts (FLINT), their factoring (PARI, in a child process), proving the primes, checking the product.
#include "numbertheory/MersenneFactorisation.h"

#include <flint/fmpz.h>
#include <flint/fmpz_poly.h>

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
    Whole s = 4;
    for (unsigned i = 2; i < exponent; ++i) s = (s * s - 2) % candidate;
    return s == 0;
}

FactoringAttempt MersenneFactorisation::Attempt(unsigned exponent, unsigned budgetSeconds)
{
    if (exponent == 0) return {FactoringStatus::Failed, {}};
    if (exponent > 2 && IsPrime(exponent) && LucasLehmer(exponent))
        return {FactoringStatus::Factored, {{MersenneWhole(exponent), 1}}};
    std::vector<Whole> parts;
    for (unsigned d = 2; d <= exponent; ++d)
        if (exponent % d == 0) parts.push_back(CyclotomicAtTwo(d));
    return FactoringProcess::Factor(parts, budgetSeconds);
}

std::optional<FactorList> MersenneFactorisation::Factor(unsigned exponent)
{
    FactoringAttempt attempt = Attempt(exponent);
    if (attempt.status != FactoringStatus::Factored) return std::nullopt;
    return std::move(attempt.factors);
}

std::optional<MersenneFactorisation> MersenneFactorisation::Checked(unsigned exponent, FactorList claimed)
{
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
        if (power.exponent == 0 || !ProvenPrime(power.prime, exponent)) return std::nullopt;
        Whole primePower;
        mpz_pow_ui(primePower.get_mpz_t(), power.prime.get_mpz_t(), power.exponent);
        product *= primePower;
    }
    if (product != MersenneWhole(exponent)) return std::nullopt;
    return MersenneFactorisation(exponent, std::move(merged));
}
