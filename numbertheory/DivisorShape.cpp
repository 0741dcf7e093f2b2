// The sieve bound, the smooth parts, the rough stride and the mod-8 rule of an exponent.
#include "numbertheory/DivisorShape.h"

#include <algorithm>
#include <numeric>

namespace {

const std::vector<std::uint32_t>& OddPrimesToLimit()
{
    static const std::vector<std::uint32_t> primes = [] {
        std::vector<bool> composite(DivisorShape::kSievePrimeLimit + 1);
        std::vector<std::uint32_t> found;
        for (std::uint32_t p = 3; p <= DivisorShape::kSievePrimeLimit; p += 2) {
            if (composite[p]) continue;
            found.push_back(p);
            for (std::uint32_t multiple = p * p; multiple <= DivisorShape::kSievePrimeLimit; multiple += 2 * p)
                composite[multiple] = true;
        }
        return found;
    }();
    return primes;
}

// M: the gcd of the orders m | n with 2^m > bound, made even. When no order
// qualifies (n is tiny next to the bound), no rough part above 1 can divide, and
// 2^n, beyond every candidate, serves as the stride.
WideUnsigned RoughStrideFor(unsigned n, std::uint32_t bound)
{
    unsigned orders = 0;
    for (unsigned m = 1; m <= n; ++m)
        if (n % m == 0 && (m >= 32 || (std::uint64_t{1} << m) > bound)) orders = std::gcd(orders, m);
    if (orders == 0) return WideUnsigned{1} << n;
    return orders % 2 == 0 ? orders : 2 * WideUnsigned{orders};
}

// Every product of the prime powers q^e dividing the candidate (q ≤ bound) that
// stays at or below highest.
std::vector<WideUnsigned> SmoothPartsFor(const MersenneNumber& candidate, const std::vector<std::uint32_t>& primes,
                                         WideUnsigned highest)
{
    std::vector<WideUnsigned> parts{1};
    for (const std::uint32_t q : primes) {
        if (!candidate.DividedBy(q)) continue;
        const std::size_t withoutQ = parts.size();
        for (WideUnsigned power = q; power <= highest && candidate.DividedBy(power);) {
            for (std::size_t i = 0; i < withoutQ; ++i)
                if (parts[i] <= highest / power) parts.push_back(parts[i] * power);
            if (power > highest / q) break;
            power *= q;
        }
    }
    std::ranges::sort(parts);
    return parts;
}

} // namespace

DivisorShape DivisorShape::For(const MersenneNumber& candidate, WideUnsigned highest)
{
    // B: the largest prime a smooth part may hold
    const auto bound = static_cast<std::uint32_t>(std::min<WideUnsigned>(kSievePrimeLimit, highest));
    std::vector<std::uint32_t> primes;
    for (const std::uint32_t q : OddPrimesToLimit()) {
        if (q > bound) break;
        primes.push_back(q);
    }
    DivisorShape shape;
    shape.smoothParts = SmoothPartsFor(candidate, primes, highest);
    shape.roughStride = RoughStrideFor(candidate.Exponent(), bound);
    for (unsigned t = 0; t < 4; ++t) {
        const auto residue = static_cast<unsigned>(shape.Rough(t) % 8);
        shape.keepRoughIndexMod4[t] = candidate.Exponent() % 2 == 0 || residue == 1 || residue == 7;
    }
    for (const std::uint32_t q : primes)
        if (shape.roughStride % q != 0) shape.roughSievePrimes.push_back(q);
    return shape;
}
