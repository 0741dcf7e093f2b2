// The scan loop: sieve a segment, test its survivors, and merge the finds with the
// progress points so the sink sees them in ascending order.
#include "DivisorScan.h"

#include "DivisorProgression.h"
#include "MersenneNumber.h"

namespace {

// Hands the sink its events in order. Progress points come from the step alone;
// finds come from the sieve; at every divisor with events the sink is asked once,
// as the literal loop asks once per trial divisor.
class EventOrder {
public:
    EventOrder(const ScanSlice& slice, DivisorScanSink& sink) : slice_(slice), sink_(sink)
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

} // namespace

bool ScanForDivisors(const ScanSlice& slice, DivisorScanSink& sink, std::size_t segmentLength)
{
    if (slice.highest < slice.lowest) return true;
    const MersenneNumber candidate(slice.exponent);
    const DivisorProgression progression = DivisorProgression::For(slice.exponent);
    const WideUnsigned firstIndex = progression.FirstIndexAtOrAbove(slice.lowest);
    const WideUnsigned lastIndex = progression.FirstIndexAtOrAbove(slice.highest + 1); // one past
    CandidateSieve sieve(candidate, progression, firstIndex, lastIndex - 1, slice.highest, segmentLength);
    EventOrder events(slice, sink);

    while (sink.KeepScanning()) {
        if (!sieve.NextSegment()) return events.PointsBelow(slice.highest + 1);
        const auto survivors = sieve.Survivors();
        const WideUnsigned first = sieve.SegmentFirstIndex();
        for (std::size_t i = 0; i < survivors.size(); ++i) {
            if (survivors[i] == 0) continue;
            const WideUnsigned divisor = progression.Candidate(first + i);
            if (candidate.DividedBy(divisor) && !events.Find(divisor, candidate.CofactorRounded(divisor)))
                return false;
        }
        if (!events.PointsBelow(progression.Candidate(first + survivors.size()))) return false;
    }
    return false;
}
