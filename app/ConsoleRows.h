// The completed passes as rows a script reads: tab-separated values under a header
// line, or one JSON object a line. The fields are the verdict's values (PassResult),
// never read back from the log's text: n, the verdict (perfect or not), the count of
// recorded divisors, their sum as a whole number, and the pass's time in seconds to
// the millisecond.
#pragma once

#include "search/PassResult.h"

#include <cstdio>

class ConsoleRows {
public:
    enum class Style { Tsv, Json };

    ConsoleRows(Style style, std::FILE* out);

    // The tsv header line; JSON objects name their fields themselves.
    void printHeader();
    void print(const PassResult& result);

private:
    Style style_;
    std::FILE* out_;
};
