// The one text form of a factor list, in which the disk records and the factoring
// child's report both carry it: a line "prime exponent" per prime power, each
// number in plain decimal (no sign, no leading zero), one space between them,
// every line ending in a newline.
//
// Both texts are untrusted, so the one parser bounds what it reads by what the list
// claims to multiply to. A product below 2^bits has prime powers p^e with
// Σ e·(bits(p) − 1) < bits, since each prime p is at least 2^(bits(p) − 1): every
// exponent is below bits, every prime has at most bits bits, and the lines are
// fewer than bits. A line that breaks the bound ends the parse before its prime
// is made a number, so no text, however long, costs more than one reading of a
// bounded part of it, and no number built from it is longer than the product.
#pragma once

#include "numbertheory/FactorList.h"

#include <optional>
#include <string>
#include <string_view>

class FactorListText {
public:
    static std::string Format(const FactorList& factors);
    // The factor list a text claims for a product below 2^productBits, or none when
    // the text is not such a list.
    static std::optional<FactorList> Parse(std::string_view text, unsigned productBits);
    // Whether prime powers, each prime at least 2 and each exponent at least 1,
    // could multiply to a number below 2^productBits.
    static bool WithinBits(const FactorList& factors, unsigned productBits);
};
