// Writing a factor list's text, and reading one within the bound of its product.
#include "numbertheory/FactorListText.h"

#include <algorithm>
#include <cstdint>

namespace {

// The most digits of an exponent read: more than any exponent below 2^32 needs.
constexpr std::size_t kLongestExponent = 10;

// What is left of Σ e·(bits(p) − 1) ≤ productBits − 1 as prime powers are taken.
class BitBudget {
public:
    explicit BitBudget(unsigned productBits) : left_(productBits == 0 ? 0 : productBits - 1) {}

    // Takes p^e, p of primeBits bits; whether the bound still holds. A prime of
    // fewer than 2 bits (0 or 1) and an exponent 0 are never part of a list.
    bool Take(std::uint64_t primeBits, std::uint64_t exponent)
    {
        if (primeBits < 2 || exponent == 0) return false;
        const std::uint64_t weight = primeBits - 1;
        if (weight > left_ || exponent > left_ / weight) return false;
        left_ -= exponent * weight;
        return true;
    }

private:
    std::uint64_t left_;
};

// Digits, the first of them not 0: a positive number as the list writes it.
bool IsPlainDecimal(std::string_view text)
{
    return !text.empty() && text.front() != '0' && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// The most decimal digits of a number below 2^bits, floor(bits·log10 2) + 1, with
// log10 2 rounded up.
std::size_t LongestDecimal(unsigned bits)
{
    return static_cast<std::size_t>(std::uint64_t{bits} * 30103 / 100000 + 1);
}

std::uint64_t SmallNumber(std::string_view digits)
{
    std::uint64_t value = 0;
    for (const char digit : digits) value = value * 10 + static_cast<std::uint64_t>(digit - '0');
    return value;
}

std::size_t Bits(const Whole& value)
{
    return mpz_sizeinbase(value.get_mpz_t(), 2);
}

} // namespace

std::string FactorListText::Format(const FactorList& factors)
{
    std::string text;
    for (const PrimePower& power : factors) text += power.prime.get_str() + ' ' + std::to_string(power.exponent) + '\n';
    return text;
}

std::optional<FactorList> FactorListText::Parse(std::string_view text, unsigned productBits)
{
    const std::size_t longestPrime = LongestDecimal(productBits);
    const std::size_t longestLine = longestPrime + 1 + kLongestExponent;
    BitBudget budget(productBits);
    FactorList factors;
    while (!text.empty()) {
        // Only the part of the text a line may take is looked at.
        const std::size_t end = text.substr(0, longestLine + 1).find('\n');
        if (end == std::string_view::npos) return std::nullopt; // too long, or cut off
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) return std::nullopt;
        const std::string_view prime = line.substr(0, space), exponent = line.substr(space + 1);
        if (!IsPlainDecimal(prime) || prime.size() > longestPrime) return std::nullopt;
        if (!IsPlainDecimal(exponent) || exponent.size() > kLongestExponent) return std::nullopt;
        PrimePower power{0, 0};
        if (power.prime.set_str(std::string(prime), 10) != 0) return std::nullopt;
        const std::uint64_t claimedExponent = SmallNumber(exponent);
        if (!budget.Take(Bits(power.prime), claimedExponent)) return std::nullopt;
        power.exponent = static_cast<unsigned>(claimedExponent); // below productBits, taken above
        factors.push_back(std::move(power));
    }
    return factors;
}

bool FactorListText::WithinBits(const FactorList& factors, unsigned productBits)
{
    BitBudget budget(productBits);
    return std::ranges::all_of(factors, [&budget](const PrimePower& power) {
        return power.prime >= 2 && budget.Take(Bits(power.prime), power.exponent);
    });
}
