// The literal trial division of a slice: the reference the divisor scan must match.
//
// This is the worker's loop as it was before the scan: the progress step worked out
// in extended arithmetic, then every integer of (startNum, endNum] tried in turn
// with extended remainders: ask to go on, report a progress point at each multiple
// of the step (worker 0 only), report each divisor of number with the extended
// quotient, exact here. It answers to the same sink as the scan, so the two event
// streams can be compared. number must be the exact candidate, which the extended
// type holds up to n = 64.
#pragma once

#include "numbertheory/Extended.h"
#include "numbertheory/ScanSink.h"

#include <cmath>
#include <limits>

inline bool LiteralTrialDivision(Extended number, Extended startNum, Extended endNum, int threadNum,
                                 DivisorScanSink& sink)
{
    const Extended zeroThreshold = std::numeric_limits<double>::min();
    Extended step = 100;
    if (number > 10000 && threadNum == 0) step = FloorOfDouble((endNum - (startNum + 1)) * 0.01L);
    if (step == 0) step = 1;
    for (Extended cur = startNum + 1; cur <= endNum; cur = cur + 1) {
        if (!sink.KeepScanning()) return false;
        if (std::fmod(cur, step) < zeroThreshold && threadNum == 0) sink.ProgressPoint(WholeFromExtended(cur));
        if (std::fmod(number, cur) < zeroThreshold)
            sink.DivisorFound(WholeFromExtended(cur), number / cur);
    }
    return true;
}
