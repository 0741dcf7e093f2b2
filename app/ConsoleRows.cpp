#include "app/ConsoleRows.h"

namespace {

const char* verdictName(bool perfect)
{
    return perfect ? "perfect" : "not";
}

} // namespace

ConsoleRows::ConsoleRows(Style style, std::FILE* out) : style_(style), out_(out) {}

void ConsoleRows::printHeader()
{
    if (style_ == Style::Tsv) std::fputs("n\tverdict\tdivisors\tsum\tseconds\n", out_);
}

// The sum is a whole number held in an extended real: %.0Lf writes every digit of it.
void ConsoleRows::print(const PassResult& result)
{
    const char* form = style_ == Style::Tsv
        ? "%d\t%s\t%d\t%.0Lf\t%.3f\n"
        : "{\"n\":%d,\"verdict\":\"%s\",\"divisors\":%d,\"sum\":%.0Lf,\"seconds\":%.3f}\n";
    std::fprintf(out_, form, result.n, verdictName(result.perfect), static_cast<int>(result.divisorCount),
                 static_cast<long double>(result.sum), result.seconds);
}
