// The sink that lists one piece of a slice for the pass's shared pieces: each find
// counted and put through the slice's duplicate rule as within the piece alone, its
// tally kept for the slice's owner to record in order (PassPieces.h says why that
// is exact), and its finds shown as they come, a batch at a time, where the
// owner's display reads them.
#pragma once

#include "search/PassPieces.h"
#include "search/RecordedFloors.h"
#include "numbertheory/ScanSink.h"

#include <functional>

class PieceLister : public DivisorScanSink {
public:
    // keepGoing: whether the listing thread's search goes on.
    PieceLister(const PassPieces::Slice& slice, std::function<bool()> keepGoing);
    PieceLister(const PieceLister&) = delete;
    PieceLister& operator=(const PieceLister&) = delete;

    bool KeepScanning() override { return keepGoing_(); }
    void ProgressPoint(const Whole& divisor) override;
    void DivisorFound(const Whole& divisor, Extended cofactor) override;

    // What the piece gave, once listed whole; its finds all shown.
    PieceTally Tally();

private:
    void Keep(Extended value);
    void ShowFinds();

    const PassPieces::Slice slice_;
    std::function<bool()> keepGoing_;
    RecordedFloors floors_;
    PieceTally tally_;
    std::int64_t findsShown_ = 0;
};
