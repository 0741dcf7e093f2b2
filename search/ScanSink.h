// What a divisor scan reports to its owner, and how it asks whether to go on.
//
// A scan walks its slice upward and reports the same events, in the same order, as
// trying every integer of the slice in turn would: a progress point at each
// multiple of the progress step, and each divisor found with its cofactor; at a
// divisor that is both, the progress point comes first. Before the events at one
// divisor, and before each sieve segment (well under a millisecond of work), the
// scan asks KeepScanning; a "no" ends the scan at once, with no further event.
// The worker answers with its reports through Synchronize; tests and the bench
// answer with recorders and counters.
#pragma once

#include "WideUnsigned.h"

class DivisorScanSink {
public:
    virtual bool KeepScanning() = 0;
    virtual void ProgressPoint(WideUnsigned divisor) = 0;
    // cofactor: (2^n − 1) / divisor, exactly, rounded to the nearest double.
    virtual void DivisorFound(WideUnsigned divisor, double cofactor) = 0;

protected:
    ~DivisorScanSink() = default;
};
