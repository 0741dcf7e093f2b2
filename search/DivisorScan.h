// The divisor scan of one slice: the worker's search, with the literal trial
// division's events and a sieve's speed.
//
// It reports to a DivisorScanSink exactly what trying every integer of the slice
// against 2^n − 1 would report, in the same order, but it only tries the integers
// that can be divisors by their shape (DivisorShape) and survive the sieve
// (CandidateSieve), each exactly (MersenneNumber).
#pragma once

#include "ScanSink.h"
#include "WideUnsigned.h"

#include <cstddef>

inline constexpr std::size_t kDefaultScanSegmentLength = 1 << 16;

struct ScanSlice {
    unsigned exponent;         // n ≥ 1: the candidate is 2^n − 1
    WideUnsigned lowest;       // the first trial divisor, ≥ 1
    WideUnsigned highest;      // the last trial divisor; none when below lowest
    WideUnsigned progressStep; // progress points at its multiples; 0 for none
};

// Scans the slice; true when it was scanned to its end, false when the sink said
// to stop. A segment, the work between two questions to the sink, spans
// segmentLength rough parts of the smooth part 1.
bool ScanForDivisors(const ScanSlice& slice, DivisorScanSink& sink,
                     std::size_t segmentLength = kDefaultScanSegmentLength);
