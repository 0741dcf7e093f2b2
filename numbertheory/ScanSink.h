// What a source of finds reports to its owner, and how it asks whether to go on.
//
// Both sources (the divisor scan and the divisor listing of a factorisation) walk
// their slice upward and report the same events, in the same order, as trying every
// integer of the slice in turn would: a progress point at each multiple of the
// progress step, and each divisor found with its cofactor; at a divisor that is
// both, the progress point comes first. Before the events at one divisor, and
// before each stretch of work (short enough that a Stop is heard at once), a
// source asks KeepScanning; a "no" ends it at once, with no further event.
// Numbers arrive exact, however many bits they need. The worker answers with its
// reports through Synchronize; tests and the bench answer with recorders and
// counters.
#pragma once

#include "numbertheory/WholeNumber.h"

class DivisorScanSink {
public:
    virtual bool KeepScanning() = 0;
    virtual void ProgressPoint(const Whole& divisor) = 0;
    // cofactor: (2^n − 1) / divisor, exactly, rounded to the nearest extended real
    // (ties to even), as the search holds a whole number; the worker's floor rule
    // takes it on to a double from there.
    virtual void DivisorFound(const Whole& divisor, Extended cofactor) = 0;
    // Every trial divisor below divisor has been tried. The scan says so at each
    // stretch of work, for a live view of where a slice stands between its events;
    // it is no event of the slice, and a sink may pass it over.
    virtual void Reached(const Whole& divisor) { (void)divisor; }

protected:
    ~DivisorScanSink() = default;
};
