// The sieve's tables, its walks and its segments.
#include "numbertheory/CandidateSieve.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The repeating pattern covers the smallest sieving primes (and the mod-8 rule)
// whose product stays within this: 2^18 flags fit the second-level cache beside
// the segment, and copying them strikes those primes at the cost of a memcpy.
constexpr std::uint32_t kPatternPeriodLimit = 1u << 18;

// The inverse of a modulo m, for a coprime to m.
std::uint64_t InverseModulo(std::uint64_t a, std::uint64_t m)
{
    std::int64_t r0 = static_cast<std::int64_t>(m), r1 = static_cast<std::int64_t>(a % m);
    std::int64_t t0 = 0, t1 = 1;
    while (r1 != 0) {
        const std::int64_t q = r0 / r1;
        r0 = std::exchange(r1, r0 - q * r1);
        t0 = std::exchange(t1, t0 - q * t1);
    }
    return static_cast<std::uint64_t>(t0 < 0 ? t0 + static_cast<std::int64_t>(m) : t0);
}

std::uint32_t Residue(WideUnsigned value, std::uint32_t modulus)
{
    return static_cast<std::uint32_t>(WideRemainder(value, modulus));
}

} // namespace

CandidateSieve::CandidateSieve(const DivisorShape& shape, std::size_t maxLength) : flags_(maxLength)
{
    std::vector<Modulus> moduli;
    for (const std::uint32_t q : shape.roughSievePrimes) {
        // 1 + M·k ≡ 0 (mod q)  ⇔  k ≡ −M⁻¹ (mod q)
        const std::uint64_t inverse = InverseModulo(Residue(shape.roughStride, q), q);
        moduli.push_back({q, static_cast<std::uint32_t>((q - inverse) % q)});
    }
    std::uint64_t period = std::ranges::count(shape.keepRoughIndexMod4, false) != 0 ? 4 : 1;
    std::size_t inPattern = 0;
    while (inPattern < moduli.size() && period * moduli[inPattern].prime <= kPatternPeriodLimit)
        period *= moduli[inPattern++].prime;
    period_ = static_cast<std::uint32_t>(period);

    pattern_.resize(period_ + maxLength);
    for (std::size_t t = 0; t < pattern_.size(); ++t) pattern_[t] = shape.keepRoughIndexMod4[t % 4];
    for (std::size_t i = 0; i < inPattern; ++i)
        for (std::size_t t = moduli[i].zeroIndex; t < pattern_.size(); t += moduli[i].prime) pattern_[t] = 0;
    strikers_.assign(moduli.begin() + static_cast<std::ptrdiff_t>(inPattern), moduli.end());
}

CandidateSieve::Walk CandidateSieve::StartAt(WideUnsigned firstIndex) const
{
    Walk walk;
    walk.next_ = firstIndex;
    for (const Modulus& m : strikers_)
        walk.strikeOffsets_.push_back((m.zeroIndex + m.prime - Residue(firstIndex, m.prime)) % m.prime);
    return walk;
}

std::span<const std::uint8_t> CandidateSieve::Sieve(Walk& walk, std::size_t length)
{
    std::memcpy(flags_.data(), pattern_.data() + Residue(walk.next_, period_), length);
    const auto end = static_cast<std::uint32_t>(length);
    for (std::size_t i = 0; i < strikers_.size(); ++i) {
        const std::uint32_t prime = strikers_[i].prime;
        std::uint32_t at = walk.strikeOffsets_[i];
        for (; at < end; at += prime) flags_[at] = 0;
        walk.strikeOffsets_[i] = at - end;
    }
    walk.next_ += length;
    return {flags_.data(), length};
}
