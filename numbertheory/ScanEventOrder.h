// The order in which a source of finds hands its events to the sink.
//
// Progress points follow from the step alone, and finds come a stretch at a time
// (a sieve segment of the scan, a window of the divisor listing); this merges them
// as the literal loop met them: ascending, a divisor's progress point before its
// find, and the sink asked once before the events at each divisor, as the literal
// loop asked once per trial divisor. Both sources use it, so their events agree.
#pragma once

#include "numbertheory/DivisorSlice.h"
#include "numbertheory/ScanSink.h"

class ScanEventOrder {
public:
    ScanEventOrder(const DivisorSlice& slice, DivisorScanSink& sink) : slice_(slice), sink_(sink)
    {
        if (slice.progressStep != 0)
            nextPoint_ = (slice.lowest + slice.progressStep - 1) / slice.progressStep * slice.progressStep;
    }

    // Reports every progress point below limit.
    bool PointsBelow(const Whole& limit)
    {
        while (HasPointBelow(limit)) {
            if (!sink_.KeepScanning()) return false;
            ReportPoint();
        }
        return true;
    }

    // Reports the points below divisor, then divisor's own point and the find.
    bool Find(const Whole& divisor, Extended cofactor)
    {
        if (!PointsBelow(divisor)) return false;
        if (!sink_.KeepScanning()) return false;
        if (nextPoint_ == divisor) ReportPoint();
        sink_.DivisorFound(divisor, cofactor);
        return true;
    }

private:
    bool HasPointBelow(const Whole& limit) const
    {
        return slice_.progressStep != 0 && nextPoint_ < limit && nextPoint_ <= slice_.highest;
    }

    void ReportPoint()
    {
        sink_.ProgressPoint(nextPoint_);
        nextPoint_ += slice_.progressStep;
    }

    const DivisorSlice& slice_;
    DivisorScanSink& sink_;
    Whole nextPoint_ = 0;
};
