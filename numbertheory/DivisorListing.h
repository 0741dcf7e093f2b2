// The divisors of 2^n − 1 in a slice, listed from its proven factorisation: the
// second source of finds, with the scan's events and order.
//
// A slice may hold millions of divisors (n = 180 has 3.1 million below the root),
// so they are never listed all at once: the slice is walked in windows, each
// listed by a depth-first walk over the prime powers that prunes every branch
// whose products all fall outside the window, sorted, and handed to the sink
// through ScanEventOrder with the cofactors rounded to extended reals. A window that
// would hold too many divisors is split in two. The same walk counts a slice's
// divisors ahead of the listing, whole branches at a time, so a pass can tell how
// many finds are to come.
#pragma once

#include "numbertheory/DivisorSlice.h"
#include "numbertheory/MersenneFactorisation.h"
#include "numbertheory/ScanSink.h"

#include <optional>

// True when the slice was listed to its end, false when the sink said to stop.
bool ListDivisors(const MersenneFactorisation& factorisation, const DivisorSlice& slice, DivisorScanSink& sink);
// How many divisors ListDivisors reports for the slice (its finds), counted in
// advance without listing them; none when the sink said to stop. Only the sink's
// KeepScanning is asked.
std::optional<Whole> CountDivisors(const MersenneFactorisation& factorisation, const DivisorSlice& slice,
                                   DivisorScanSink& sink);
