// A positive whole number's bit length and its top 64 bits, the key by which the
// divisor listing's merge orders its cursors without reading their products: a
// key that is less means a number that is less. Two numbers whose first 64 bits
// agree have equal keys, and only then are the numbers themselves compared.
#pragma once

#include "numbertheory/WholeNumber.h"

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(GMP_NUMB_BITS == 64 && GMP_NAIL_BITS == 0, "a limb holds 64 bits of the number");

struct LeadingBits {
    std::uint64_t top = 0;
    std::uint32_t bits = 0;

    // Of a positive number; inline, as the merge takes one at every find.
    static LeadingBits Of(const Whole& number)
    {
        const mpz_srcptr value = number.get_mpz_t();
        const std::size_t size = mpz_size(value);
        const mp_limb_t* limbs = mpz_limbs_read(value);
        const auto shift = static_cast<unsigned>(std::countl_zero(limbs[size - 1]));
        LeadingBits key;
        key.bits = static_cast<std::uint32_t>(64 * size - shift);
        key.top = limbs[size - 1] << shift;
        if (shift != 0 && size > 1) key.top |= limbs[size - 2] >> (64 - shift);
        return key;
    }

    // Negative, zero or positive as x's key is less than, equal to or greater than
    // y's: the numbers are ordered so too, where the keys differ.
    static int Order(const LeadingBits& x, const LeadingBits& y)
    {
        if (x.bits != y.bits) return x.bits < y.bits ? -1 : 1;
        if (x.top != y.top) return x.top < y.top ? -1 : 1;
        return 0;
    }
    // Whether x, whose key is xBits, is less than y, whose key is yBits: by the keys
    // where they differ, exactly where they agree.
    static bool Less(const LeadingBits& xBits, const Whole& x, const LeadingBits& yBits, const Whole& y)
    {
        const int order = Order(xBits, yBits);
        return order != 0 ? order < 0 : x < y;
    }
};
