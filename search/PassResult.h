// The outcome of one completed pass, as values: what its verdict line says, for
// whoever listens without reading the log back (the console program's rows).
#pragma once

#include "numbertheory/Extended.h"

#include <cstdint>

struct PassResult {
    int n = 0;                      // the exponent of 2^n - 1
    bool perfect = false;           // the total of the recorded values was exactly 1
    std::int64_t divisorCount = 0;  // values recorded by all workers
    Extended sum = 0;               // their total
    double seconds = 0;             // from the pass's opening to its verdict, on the clock
    // False for a pass passed over beyond reach: 2^n - 1 proven composite, its
    // divisors neither counted nor summed.
    bool counted = true;
};
