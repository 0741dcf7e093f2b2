// The order in which a scan hands its events to the sink.
//
// Progress points follow from the step alone and finds come from the sieve, a
// segment at a time; this merges them as the literal loop met them: ascending, a
// divisor's progress point before its find, and the sink asked once before the
// events at each divisor, as the literal loop asked once per trial divisor.
#pragma once

#include "DivisorScan.h"

class ScanEventOrder {
public:
    ScanEventOrder(const ScanSlice& slice, DivisorScanSink& sink) : slice_(slice), sink_(sink)
    {
        if (slice.progressStep != 0)
            nextPoint_ = (slice.lowest + slice.progressStep - 1) / slice.progressStep * slice.progressStep;
    }

    // Reports every progress point below limit.
    bool PointsBelow(WideUnsigned limit)
    {
        while (HasPointBelow(limit)) {
            if (!sink_.KeepScanning()) return false;
            ReportPoint();
        }
        return true;
    }

    // Reports the points below divisor, then divisor's own point and the find.
    bool Find(WideUnsigned divisor, double cofactor)
    {
        if (!PointsBelow(divisor)) return false;
        if (!sink_.KeepScanning()) return false;
        if (nextPoint_ == divisor) ReportPoint();
        sink_.DivisorFound(divisor, cofactor);
        return true;
    }

private:
    bool HasPointBelow(WideUnsigned limit) const
    {
        return slice_.progressStep != 0 && nextPoint_ < limit && nextPoint_ <= slice_.highest;
    }

    void ReportPoint()
    {
        sink_.ProgressPoint(nextPoint_);
        nextPoint_ += slice_.progressStep;
    }

    const ScanSlice& slice_;
    DivisorScanSink& sink_;
    WideUnsigned nextPoint_ = 0;
};
