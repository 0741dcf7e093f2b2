// One worker's share of a pass as the sources of finds take it: exact ends and
// the progress step.
//
// The window holds a slice as whole extended reals (Start_Num, End_Num]; whole
// doubles in fact, so they convert exactly however large. Worker 0 reports
// progress at the multiples of its step: floor((End − (Start + 1)) × 0.01), about a
// hundred points a slice once the candidate exceeds 10000, never 0.
#pragma once

#include "numbertheory/Extended.h"
#include "numbertheory/WholeNumber.h"

struct DivisorSlice {
    unsigned exponent;  // n ≥ 1: the candidate is 2^n − 1
    Whole lowest;       // the first trial divisor, ≥ 1
    Whole highest;      // the last trial divisor; none when below lowest
    Whole progressStep; // progress points at its multiples; 0 for none

    bool Empty() const { return highest < lowest; }

    // The slice (start, end] of the candidate 2^exponent − 1 (candidate is its
    // extended value); progress points only for worker 0.
    static DivisorSlice OfWorker(Extended exponent, Extended candidate, Extended start, Extended end,
                                 bool isWorkerZero);
};
