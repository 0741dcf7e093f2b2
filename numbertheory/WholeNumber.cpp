// Conversions through MPFR, whose round-to-nearest is the search's rounding.
#include "numbertheory/WholeNumber.h"

#include <mpfr.h>

namespace {

// An MPFR number of a given precision, freed at the end of its scope.
class RoundedReal {
public:
    explicit RoundedReal(mpfr_prec_t bits) { mpfr_init2(value_, bits); }
    ~RoundedReal() { mpfr_clear(value_); }
    RoundedReal(const RoundedReal&) = delete;
    RoundedReal& operator=(const RoundedReal&) = delete;

    mpfr_ptr get() { return value_; }

private:
    mpfr_t value_;
};

constexpr mpfr_prec_t kExtendedBits = 64;

} // namespace

Whole WholeFromWide(WideUnsigned value)
{
    Whole high = static_cast<unsigned long>(value >> 64);
    high <<= 64;
    return high + static_cast<unsigned long>(value);
}

WideUnsigned WideFromWhole(const Whole& value)
{
    const Whole high = value >> 64;
    const Whole low = value - (high << 64);
    return (WideUnsigned{high.get_ui()} << 64) | low.get_ui();
}

Whole WholeFromExtended(Extended whole)
{
    RoundedReal real(kExtendedBits);
    mpfr_set_ld(real.get(), whole, MPFR_RNDN); // exact: the precision is the extended one
    Whole result;
    mpfr_get_z(result.get_mpz_t(), real.get(), MPFR_RNDZ);
    return result;
}

// A search rounds a number or two at every find, so each thread keeps its real
// rather than allocating one a call.
Extended ExtendedNearest(const Whole& value)
{
    if (value.fits_ulong_p()) return static_cast<Extended>(value.get_ui()); // exact in 64 bits
    thread_local RoundedReal real(kExtendedBits);
    mpfr_set_z(real.get(), value.get_mpz_t(), MPFR_RNDN);
    return mpfr_get_ld(real.get(), MPFR_RNDN);
}

Whole MersenneWhole(unsigned exponent)
{
    Whole power = 1;
    power <<= exponent;
    return power - 1;
}
