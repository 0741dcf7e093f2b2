// Conversions between whole numbers and extended reals: through MPFR where a slice is
// set up, and from the limbs themselves for the roundings made at every find.
#include "numbertheory/WholeNumber.h"

#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

static_assert(GMP_NUMB_BITS == 64 && GMP_NAIL_BITS == 0, "a limb holds 64 bits of the number");
static_assert(std::endian::native == std::endian::little, "the extended real's significand comes first in memory");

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

// The extended real kept · 2^scale, for a kept whose top bit is set, made from its
// fields: the x87 format holds the 64-bit significand with its leading bit, then
// 15 bits of exponent biased by 16383 (and the sign, here 0), so the value is
// exact and needs no scaling by the library. Outside the normal exponents the
// library scales it.
Extended FromSignificand(std::uint64_t kept, long scale)
{
    constexpr long kBias = 16383;
    constexpr long kTopBit = 63;
    constexpr long kInfiniteExponent = 0x7FFF;
    const long biased = kBias + kTopBit + scale;
    if (biased <= 0 || biased >= kInfiniteExponent) return std::ldexp(static_cast<Extended>(kept), static_cast<int>(scale));
    unsigned char bytes[sizeof(Extended)] = {};
    const auto exponent = static_cast<std::uint16_t>(biased);
    std::memcpy(bytes, &kept, sizeof kept);
    std::memcpy(bytes + sizeof kept, &exponent, sizeof exponent);
    Extended value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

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
        if (++kept == 0) return FromSignificand(std::uint64_t{1} << 63, bits - 63);
    }
    return FromSignificand(kept, scale);
}

Whole MersenneWhole(unsigned exponent)
{
    Whole power = 1;
    power <<= exponent;
    return power - 1;
}
