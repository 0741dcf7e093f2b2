// The completed passes written as tab-separated, JSON or JSON Lines rows (see
// ConsoleRows.h).
#include "app/ConsoleRows.h"

#include <cfloat>
#include <cstdio>
#include <charconv>
#include <string>
#include <utility>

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

std::string ConsoleRows::header()
{
    begun_ = true;
    switch (style_) {
    case Style::Tsv: return "n\tverdict\tdivisors\tsum\tseconds\n";
    case Style::Json: return "[";
    case Style::JsonLines: break;
    }
    return "";
}

std::string ConsoleRows::row(const PassResult& result)
{
    const long long before = rows_++;
    if (style_ == Style::Json) return (before == 0 ? "\n" : ",\n") + object(result);
    return object(result) + "\n";
}

std::string ConsoleRows::footer()
{
    if (style_ != Style::Json || !begun_ || std::exchange(ended_, true)) return "";
    return rows_ == 0 ? "]\n" : "\n]\n";
}

std::string ConsoleRows::object(const PassResult& result) const
{
    const char* form = style_ == Style::Tsv ? "%d\t%s\t%s\t%s\t%s"
                                            : "{\"n\":%d,\"verdict\":\"%s\",\"divisors\":%s,\"sum\":%s,\"seconds\":%s}";
    const std::string none = style_ == Style::Tsv ? "" : "null";
    const std::string sum = result.counted ? fixed(static_cast<long double>(result.sum), 0) : none;
    const std::string count = result.counted ? std::to_string(result.divisorCount) : none;
    const std::string seconds = fixed(result.seconds, 3);
    const auto print = [&](char* buffer, std::size_t size) {
        return std::snprintf(buffer, size, form, result.n, verdictName(result.perfect), count.c_str(), sum.c_str(),
                             seconds.c_str());
    };
    std::string text(static_cast<std::size_t>(print(nullptr, 0)), '\0');
    print(text.data(), text.size() + 1);
    return text;
}
