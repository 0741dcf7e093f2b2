// The sieve's moduli, its pattern and its segments.
#include "CandidateSieve.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr std::uint32_t kPatternPeriodLimit = 1u << 18;
// A modulus is odd and so below 2^31, which keeps sums such as zeroIndex + value, at most 2 ·
// value − 1, within 32 bits.
constexpr std::uint64_t kModulusLimit = 1u << 31; // offsets and strides stay 32-bit

const std::vector<std::uint32_t>& OddPrimesToLimit()
{
    static const std::vector<std::uint32_t> primes = [] {
        std::vector<bool> composite(CandidateSieve::kSievePrimeLimit + 1);
        std::vector<std::uint32_t> found;
        for (std::uint32_t p = 3; p <= CandidateSieve::kSievePrimeLimit; p += 2) {
            if (composite[p]) continue;
            found.push_back(p);
            // Smaller multiples of p have a smaller prime factor and are already marked; the step
            // of 2p passes over the even ones, which the outer loop never looks at.
            for (std::uint64_t multiple = std::uint64_t{p} * p; multiple <= CandidateSieve::kSievePrimeLimit;
                 multiple += 2 * p)
                composite[multiple] = true;
        }
        return found;
    }();
    return primes;
}

// The inverse of a modulo m, for a coprime to m.
std::uint64_t InverseModulo(std::uint64_t a, std::uint64_t m)
{
    std::int64_t r0 = static_cast<std::int64_t>(m), r1 = static_cast<std::int64_t>(a % m);
    std::int64_t t0 = 0, t1 = 1;
    // Euclid's algorithm, keeping r ≡ t·a (mod m) for both pairs, so when r1 reaches 0, r0 is the
    // gcd 1 and t0 the inverse, possibly negative. For a = 3, m = 7, t0 ends at −2 and 5 is
    // returned: 3·5 = 15 ≡ 1.
    while (r1 != 0) {
        const std::int64_t q = r0 / r1;
        r0 = std::exchange(r1, r0 - q * r1);
        t0 = std::exchange(t1, t0 - q * t1);
    }
    return static_cast<std::uint64_t>(t0 < 0 ? t0 + static_cast<std::int64_t>(m) : t0);
}

// The smallest power of q that does not divide the candidate, or 0 when it lies
// beyond the moduli worth striking.
std::uint64_t SmallestPowerNotDividing(const MersenneNumber& candidate, std::uint32_t q)
{
    std::uint64_t power = q;
    while (candidate.DividedBy(power)) {
        // Tested before multiplying, so power never passes the limit. For 2^6 − 1 = 63 and q = 3,
        // both 3 and 9 divide and 27 is returned.
        if (power > kModulusLimit / q) return 0;
        power *= q;
    }
    return power;
}

} // namespace

CandidateSieve::CandidateSieve(const MersenneNumber& candidate, const DivisorProgression& progression,
                               WideUnsigned firstIndex, WideUnsigned lastIndex, WideUnsigned highestCandidate,
                               std::size_t segmentLength)
    : flags_(segmentLength),
      nextIndex_(firstIndex),
      indicesLeft_(lastIndex < firstIndex ? 0 : lastIndex - firstIndex + 1)
{
    const std::vector<Modulus> moduli = ModuliFor(candidate, progression, highestCandidate);
    std::size_t inPattern = 0;
    std::uint64_t period = std::ranges::count(progression.keepByIndexMod4, false) != 0 ? 4 : 1;
    // The moduli are powers of distinct odd primes, so their product with 4 or 1 is the exact
    // period. From 4, the moduli 3, 5, 7, 11 and 13 give 60060; 17 would pass the limit, so it and
    // all later ones become strikers.
    while (inPattern < moduli.size() && period * moduli[inPattern].value <= kPatternPeriodLimit)
        period *= moduli[inPattern++].value;
    period_ = static_cast<std::uint32_t>(period);
    // The extra segment's length lets NextSegment copy from any start below period_ without
    // wrapping round.
    pattern_.resize(period_ + segmentLength);
    BuildPattern(progression, {moduli.begin(), moduli.begin() + static_cast<std::ptrdiff_t>(inPattern)});
    StartStrikers(moduli, inPattern, firstIndex);
}

std::vector<CandidateSieve::Modulus> CandidateSieve::ModuliFor(const MersenneNumber& candidate,
                                                              const DivisorProgression& progression,
                                                              WideUnsigned highestCandidate)
{
    std::vector<Modulus> moduli;
    for (const std::uint32_t q : OddPrimesToLimit()) {
        if (q > highestCandidate) break;
        // Such a q leaves every candidate at 1 mod q, and the stride would have no inverse.
        if (progression.stride % q == 0) continue;
        const std::uint64_t power = SmallestPowerNotDividing(candidate, q);
        // Skips rather than stops, since a later prime may have a smaller power: 27 can be too
        // large where 5 is not.
        if (power == 0 || power > highestCandidate) continue;
        // 1 + stride·j ≡ 0 (mod power)  ⇔  j ≡ −stride⁻¹ (mod power)
        const std::uint64_t strideInverse = InverseModulo(static_cast<std::uint64_t>(progression.stride % power), power);
        // With stride 22 and power 3 the inverse is 1 and zeroIndex 2: candidate 1 + 22·2 = 45 is
        // a multiple of 3.
        moduli.push_back({static_cast<std::uint32_t>(power), static_cast<std::uint32_t>((power - strideInverse) % power)});
    }
    return moduli;
}

// Index t of the pattern stands for every index j ≡ t (mod period).
void CandidateSieve::BuildPattern(const DivisorProgression& progression, const std::vector<Modulus>& moduli)
{
    for (std::size_t t = 0; t < pattern_.size(); ++t) pattern_[t] = progression.keepByIndexMod4[t % 4];
    for (const Modulus& m : moduli)
        for (std::size_t t = m.zeroIndex; t < pattern_.size(); t += m.value) pattern_[t] = 0;
}

void CandidateSieve::StartStrikers(const std::vector<Modulus>& moduli, std::size_t firstStriker,
                                   WideUnsigned firstIndex)
{
    for (std::size_t i = firstStriker; i < moduli.size(); ++i) {
        const Modulus& m = moduli[i];
        const auto firstResidue = static_cast<std::uint32_t>(firstIndex % m.value);
        // The distance from firstIndex to the first struck index; adding m.value first keeps the
        // unsigned difference from wrapping. For value 7, zeroIndex 2 and firstIndex 10 it is 6,
        // and 16 ≡ 2 (mod 7).
        const std::uint32_t offset = (m.zeroIndex + m.value - firstResidue) % m.value;
        strikers_.push_back({m.value, offset});
    }
}

bool CandidateSieve::NextSegment()
{
    if (indicesLeft_ == 0) return false;
    segmentFirst_ = nextIndex_;
    segmentLength_ = indicesLeft_ < flags_.size() ? static_cast<std::size_t>(indicesLeft_) : flags_.size();
    nextIndex_ += segmentLength_;
    indicesLeft_ -= segmentLength_;

    std::memcpy(flags_.data(), pattern_.data() + static_cast<std::size_t>(segmentFirst_ % period_), segmentLength_);
    const auto length = static_cast<std::uint32_t>(segmentLength_);
    for (Striker& striker : strikers_) {
        std::uint32_t at = striker.nextOffset;
        for (; at < length; at += striker.modulus) flags_[at] = 0;
        // The loop leaves at at or beyond length, so this cannot wrap. A modulus longer than the
        // segment may strike nothing here: an offset of 40000 with length 32768 becomes 7232 for
        // the next one.
        striker.nextOffset = at - length;
    }
    return true;
}
