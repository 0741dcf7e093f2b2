// Indexing the table's lines by their primitive part, and a factor list from the
// lines of an exponent's divisors.
#include "numbertheory/KnownFactorisations.h"

#include <algorithm>

// Turns a text table of primes into factor lists for 2^n − 1. The constructor scans the text once
// and keeps, for each d, the position of its primes rather than the parsed numbers. Covers and
// Claim both walk the divisors of n from 2 up and give up at the first without a usable line; only
// Claim converts the digits.
extern const std::string_view kKnownFactorisationsTable;

namespace {

bool IsDecimal(std::string_view word)
{
    return !word.empty() && word.front() != '0' && std::ranges::all_of(word, [](char c) { return c >= '0' && c <= '9'; });
}

// The words of a line, split at single spaces; an empty word where two spaces meet
// or at an end, which IsDecimal refuses.
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    for (std::size_t start = 0;;) {
        const std::size_t space = line.find(' ', start);
        words.push_back(line.substr(start, space - start));
        if (space == std::string_view::npos) return words;
        start = space + 1;
    }
}

} // namespace

const KnownFactorisations& KnownFactorisations::Embedded()
{
    static const KnownFactorisations table(kKnownFactorisationsTable);
    return table;
}

KnownFactorisations::KnownFactorisations(std::string_view text) : text_(text)
{
    // Tells a part dropped as a duplicate from one not yet seen; without it a third line for the
    // same d would be accepted again.
    std::vector<bool> named;
    for (std::size_t start = 0; start < text_.size();) {
        const std::size_t newline = std::min(text_.find('\n', start), text_.size());
        const std::string_view line = std::string_view(text_).substr(start, newline - start);
        const std::vector<std::string_view> words = Words(line);
        // At most five digits keeps the number below 100000, so std::stoul cannot overflow. A
        // malformed line gets part 0, which the range test below skips.
        const bool wellFormed = words.size() >= 2 && std::ranges::all_of(words, IsDecimal) && words[0].size() <= 5;
        const unsigned part = wellFormed ? static_cast<unsigned>(std::stoul(std::string(words[0]))) : 0;
        if (part >= 2 && part <= kHighestPart) {
            if (part >= primes_.size()) {
                primes_.resize(part + 1);
                named.resize(part + 1);
            }
            // A part named twice has no good line.
            if (named[part])
                primes_[part].reset();
            else
                primes_[part] = std::pair{start + words[0].size() + 1, line.size() - words[0].size() - 1};
            named[part] = true;
        }
        start = newline + 1;
    }
}

bool KnownFactorisations::Covers(unsigned exponent) const
{
    if (exponent == 0) return false;
    for (unsigned d = 2; d <= exponent; ++d)
        if (exponent % d == 0 && (d >= primes_.size() || !primes_[d])) return false;
    return true;
}

// For 6 the divisors 2, 3 and 6 give 3, 7 and 3, whose product is 63. A repeated prime stays as
// separate entries of power 1. For 1 the list is empty.
std::optional<FactorList> KnownFactorisations::Claim(unsigned exponent) const
{
    if (exponent == 0) return std::nullopt;
    FactorList claimed;
    for (unsigned d = 2; d <= exponent; ++d) {
        if (exponent % d != 0) continue;
        if (d >= primes_.size() || !primes_[d]) return std::nullopt;
        // For a line "11 23 89" starting at 40, offset is 43 and length 5, which is "23 89".
        const auto [offset, length] = *primes_[d];
        for (const std::string_view prime : Words(std::string_view(text_).substr(offset, length)))
            claimed.push_back({Whole(std::string(prime)), 1});
    }
    return claimed;
}
