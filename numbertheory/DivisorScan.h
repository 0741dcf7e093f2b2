// The divisor scan of one slice: a source of finds with the literal trial
// division's events and a sieve's speed.
//
// It reports to a DivisorScanSink exactly what trying every integer of the slice
// against 2^n − 1 would report, in the same order, but it only tries the integers
// that can be divisors by their shape (DivisorShape) and survive the sieve
// (CandidateSieve), each exactly (MersenneNumber). It counts in 128 bits, so it
// reaches only slices that end at or below kScanCeiling.
#pragma once

#include "numbertheory/DivisorSlice.h"
#include "numbertheory/ScanSink.h"

#include <cstddef>

// Rough parts per segment, the work between two questions to the sink: 2^16 keeps
// a segment's sieve flags (64 KiB) in the second-level cache, and a segment of
// 64-bit divisors short enough that a Stop is heard at once.
inline constexpr std::size_t kDefaultScanSegmentLength = 1 << 16;

bool WithinScanReach(const DivisorSlice& slice);

// Scans a slice within reach; true when it was scanned to its end, false when the
// sink said to stop. A segment spans segmentLength rough parts of the smooth part 1.
bool ScanForDivisors(const DivisorSlice& slice, DivisorScanSink& sink,
                     std::size_t segmentLength = kDefaultScanSegmentLength);
