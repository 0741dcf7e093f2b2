// The exact whole number of the search (GMP's mpz_class) and its conversions.
//
// Trial divisors, cofactors and progress points travel between the sources of
// finds and the worker as exact whole numbers, however far the factorisation
// reaches (the scan's 128 bits end at n = 255). The conversions round as the
// search rounds: to the nearest extended real, ties to even; a whole extended
// real converts exactly.
#pragma once

#include "numbertheory/Extended.h"
#include "numbertheory/WideUnsigned.h"

#include <gmpxx.h>

using Whole = mpz_class;

Whole WholeFromWide(WideUnsigned value);
// value ≤ 2^128 − 1
WideUnsigned WideFromWhole(const Whole& value);
// A whole, non-negative extended real, exactly.
Whole WholeFromExtended(Extended whole);
// Rounded to the nearest extended real (64-bit significand), ties to even.
Extended ExtendedNearest(const Whole& value);
// 2^n − 1
Whole MersenneWhole(unsigned exponent);
