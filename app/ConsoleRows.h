// The completed passes as rows a script reads: tab-separated values under a header
// line, or one JSON object a line. The fields are the verdict's values (PassResult),
// never read back from the log's text: n, the verdict (perfect or not), the count of
// recorded divisors, their sum as a whole number, and the pass's time in seconds to
// the millisecond.
#pragma once

#include "search/PassResult.h"

#include <string>

class ConsoleRows {
public:
    enum class Style { Tsv, Json };

    explicit ConsoleRows(Style style);

    // The tsv header line; none for JSON, whose objects name their fields themselves.
    std::string header() const;
    // One row, its newline included.
    std::string row(const PassResult& result) const;

private:
    Style style_;
};
