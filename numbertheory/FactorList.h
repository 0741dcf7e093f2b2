// A factorisation as the number theory holds it: prime powers, each a prime and its
// exponent, claimed or proven as their holder says.
#pragma once

#include "numbertheory/WholeNumber.h"

#include <vector>

struct PrimePower {
    Whole prime;
    unsigned exponent;
};
using FactorList = std::vector<PrimePower>;
