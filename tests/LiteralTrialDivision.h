// The literal trial division of a slice: the reference the divisor scan must match.
//
// Every integer of (startNum, endNum] is tried in turn with extended remainders,
// exactly as the worker's loop did before the scan: ask to go on, report a progress
// point at each multiple of the step (worker 0 only), report each divisor of number
// with the floor of the double-rounded extended quotient. It answers to the same
// sink as the scan, so the two event streams can be compared. number must be the
// exact candidate, which the extended type holds up to n = 64.
#pragma once

#include "Extended.h"
#include "ScanSink.h"

#include <cmath>
#include <limits>

inline bool LiteralTrialDivision(Extended number, Extended startNum, Extended endNum, Extended step,
                                 bool reportsProgress, DivisorScanSink& sink)
{
    const Extended zeroThreshold = std::numeric_limits<double>::min();
    for (Extended cur = startNum + 1; cur <= endNum; cur = cur + 1) {
        if (!sink.KeepScanning()) return false;
        if (std::fmod(cur, step) < zeroThreshold && reportsProgress) sink.ProgressPoint(WideFromWhole(cur));
        if (std::fmod(number, cur) < zeroThreshold)
            sink.DivisorFound(WideFromWhole(cur), static_cast<double>(FloorOfDouble(number / cur)));
    }
    return true;
}
