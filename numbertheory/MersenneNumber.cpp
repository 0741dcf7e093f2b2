// The candidate's limb layout and its bitwise long division.
#include "numbertheory/MersenneNumber.h"

#include <bit>
#include <cmath>

namespace {

unsigned BitLength(WideUnsigned value)
{
    const auto high = static_cast<std::uint64_t>(value >> 64);
    if (high != 0) return 128 - static_cast<unsigned>(std::countl_zero(high));
    return 64 - static_cast<unsigned>(std::countl_zero(static_cast<std::uint64_t>(value)));
}

// The quotient's bits arrive most significant first. The first 120 significant
// bits are kept whole; any later bit only moves the binary point and, when set,
// marks the value as lying above what was kept. That is all a correct rounding
// to 64 bits needs: the kept bits past the 64th hold the rounding bit and 55 more,
// and the sticky flag says whether anything beyond them is set.
class QuotientRounder {
public:
    void Append(bool bit)
    {
        if (BitLength(kept_) < kKeptBits) {
            kept_ = (kept_ << 1) | WideUnsigned{bit};
        } else {
            ++droppedBits_;
            sticky_ = sticky_ || bit;
        }
    }

    // The significand is at most 2^64 − 1 before rounding; one more is 2^64, a power
    // of two, so the sum is exact in the extended real as well.
    Extended Rounded() const
    {
        const unsigned length = BitLength(kept_);
        if (length <= kExtendedBits) return static_cast<Extended>(static_cast<std::uint64_t>(kept_)); // exact
        const unsigned shift = length - kExtendedBits;
        const auto significand = static_cast<std::uint64_t>(kept_ >> shift);
        const WideUnsigned rest = kept_ & ((WideUnsigned{1} << shift) - 1);
        const WideUnsigned half = WideUnsigned{1} << (shift - 1);
        const bool roundUp = rest > half || (rest == half && (sticky_ || (significand & 1) != 0));
        const Extended rounded = static_cast<Extended>(significand) + (roundUp ? 1 : 0);
        return std::ldexp(rounded, static_cast<int>(shift) + droppedBits_);
    }

private:
    static constexpr unsigned kKeptBits = 120;
    static constexpr unsigned kExtendedBits = 64;
    static_assert(kKeptBits > kExtendedBits + 1, "a rounding needs the bit after the significand");
    WideUnsigned kept_ = 0;
    int droppedBits_ = 0;
    bool sticky_ = false;
};

} // namespace

MersenneNumber::MersenneNumber(unsigned exponent)
    : exponent_(exponent), lowerLimbs_((exponent - 1) / 64)
{
    const unsigned topBits = exponent - 64 * lowerLimbs_;
    topLimb_ = topBits == 64 ? kLow64 : (std::uint64_t{1} << topBits) - 1;
}

// Schoolbook division by one bit at a time: the running remainder stays below the
// divisor, so doubling it plus one stays below 2^128 for any divisor ≤ kScanCeiling.
MersenneNumber::Division MersenneNumber::LongDivision(WideUnsigned divisor) const
{
    QuotientRounder quotient;
    WideUnsigned remainder = 0;
    for (unsigned i = 0; i < exponent_; ++i) {
        remainder = (remainder << 1) | 1;
        const bool bit = remainder >= divisor;
        if (bit) remainder -= divisor;
        quotient.Append(bit);
    }
    return {quotient.Rounded(), remainder};
}
