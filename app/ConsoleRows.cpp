// The completed passes written as tab-separated or JSON rows (see ConsoleRows.h).
#include "app/ConsoleRows.h"

#include <cfloat>
#include <cstdio>
#include <charconv>
#include <string>

namespace {

const char* verdictName(bool perfect)
{
    return perfect ? "perfect" : "not";
}

// A number in the C format whatever the locale (printf would write the decimal
// comma of a Russian or German one, which no JSON reader accepts). The sum is a
// whole number held in an extended real, written with every digit.
std::string fixed(long double value, int decimals)
{
    char buffer[LDBL_MAX_10_EXP + 64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals).ptr;
    return std::string(buffer, end);
}

} // namespace

ConsoleRows::ConsoleRows(Style style) : style_(style) {}

std::string ConsoleRows::header() const
{
    return style_ == Style::Tsv ? "n\tverdict\tdivisors\tsum\tseconds\n" : "";
}

std::string ConsoleRows::row(const PassResult& result) const
{
    const char* form = style_ == Style::Tsv ? "%d\t%s\t%lld\t%s\t%s\n"
                                            : "{\"n\":%d,\"verdict\":\"%s\",\"divisors\":%lld,\"sum\":%s,\"seconds\":%s}\n";
    const std::string sum = fixed(static_cast<long double>(result.sum), 0);
    const std::string seconds = fixed(result.seconds, 3);
    const auto print = [&](char* buffer, std::size_t size) {
        return std::snprintf(buffer, size, form, result.n, verdictName(result.perfect),
                             static_cast<long long>(result.divisorCount), sum.c_str(), seconds.c_str());
    };
    std::string text(static_cast<std::size_t>(print(nullptr, 0)), '\0');
    print(text.data(), text.size() + 1);
    return text;
}
