#include "app/ConsoleRows.h"

#include <cfloat>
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

ConsoleRows::ConsoleRows(Style style, std::FILE* out) : style_(style), out_(out) {}

void ConsoleRows::printHeader()
{
    if (style_ == Style::Tsv) std::fputs("n\tverdict\tdivisors\tsum\tseconds\n", out_);
}

void ConsoleRows::print(const PassResult& result)
{
    const char* form = style_ == Style::Tsv ? "%d\t%s\t%d\t%s\t%s\n"
                                            : "{\"n\":%d,\"verdict\":\"%s\",\"divisors\":%d,\"sum\":%s,\"seconds\":%s}\n";
    std::fprintf(out_, form, result.n, verdictName(result.perfect), static_cast<int>(result.divisorCount),
                 fixed(static_cast<long double>(result.sum), 0).c_str(), fixed(result.seconds, 3).c_str());
}
