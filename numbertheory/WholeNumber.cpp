// Conversions between whole numbers and extended reals: through MPFR where a slice is
// set up, and from the limbs themselves for the roundings made at every find.
#include "numbertheory/WholeNumber.h"

#include <mpfr.h>

#include <bit>
#include <cmath>

static_assert(GMP_NUMB_BITS == 64 && GMP_NAIL_BITS == 0, "a limb holds 64 bits of the number");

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

// A search rounds a number or two at every find, so the rounding reads the value's
// limbs instead of going through MPFR: the top 64 bits, the bit below them and
// whether any bit further down is set decide it exactly, ties to even. A carry out
// of the 64 bits leaves 2^64, a power of two, which the extended real holds.
Extended ExtendedNearest(const Whole& value)
{
    if (value.fits_ulong_p()) return static_cast<Extended>(value.get_ui()); // exact in 64 bits
    const mpz_srcptr number = value.get_mpz_t();
    if (mpz_sgn(number) < 0) return -ExtendedNearest(Whole(-value));
    const std::size_t size = mpz_size(number); // at least 2: the value passes 64 bits
    const mp_limb_t* limbs = mpz_limbs_read(number);
    const mp_limb_t top = limbs[size - 1], next = limbs[size - 2];
    const auto lead = static_cast<unsigned>(64 - std::countl_zero(top)); // 1 … 64 bits in the top limb
    const long bits = 64 * static_cast<long>(size - 1) + lead;
    mp_limb_t kept = lead == 64 ? top : (top << (64 - lead)) | (next >> lead);
    // next's low `lead` bits are those below kept: the highest of them rounds, the rest stick.
    const mp_limb_t roundBit = (next >> (lead - 1)) & 1;
    bool sticky = (next & ((mp_limb_t{1} << (lead - 1)) - 1)) != 0;
    for (std::size_t i = 0; !sticky && i + 2 < size; ++i) sticky = limbs[i] != 0;
    const long scale = bits - 64;
    if (roundBit != 0 && (sticky || (kept & 1) != 0)) {
        if (++kept == 0) return std::ldexp(Extended{1}, static_cast<int>(bits));
    }
    return std::ldexp(static_cast<Extended>(kept), static_cast<int>(scale));
}

Whole MersenneWhole(unsigned exponent)
{
    Whole power = 1;
    power <<= exponent;
    return power - 1;
}
