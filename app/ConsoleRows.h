// The completed passes as rows a script reads: tab-separated values under a header
// line, one JSON document (an array of one object a pass, an object a line), or
// JSON Lines (one object a line and nothing else). The fields are the verdict's
// values (PassResult), never read back from the log's text: n, the verdict (perfect
// or not), the count of recorded divisors, their sum as a whole number, and the
// pass's time in seconds to the millisecond. A pass passed over beyond reach has
// its verdict and no count or sum: empty fields in tsv, null in JSON.
//
// The JSON array is written as the passes end: its opening bracket with the
// header, each object after a separator, and the closing bracket once the run
// ends, however it ends, so the output is one whole document whenever standard
// output took everything.
#pragma once

#include "search/PassResult.h"

#include <string>

class ConsoleRows {
public:
    enum class Style { Tsv, Json, JsonLines };

    explicit ConsoleRows(Style style);

    // What comes before the first row: the tsv header line, the array's bracket.
    std::string header();
    // One row, with what separates it from the one before.
    std::string row(const PassResult& result);
    // What comes after the last row: the array's closing bracket, once a header was
    // given; nothing for the other styles.
    std::string footer();

private:
    std::string object(const PassResult& result) const;

    Style style_;
    bool begun_ = false;
    bool ended_ = false;
    long long rows_ = 0;
};
