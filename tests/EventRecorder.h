// The events a source of finds reports, recorded for comparison: the scan against
// the literal trial division, the divisor listing against the scan.
#pragma once

#include "numbertheory/MersenneNumber.h"
#include "numbertheory/DivisorSlice.h"
#include "numbertheory/ScanSink.h"

#include <QString>
#include <QtTest>

#include <cstdint>
#include <vector>

struct ScanEvent {
    bool isFind;
    Whole divisor;
    Extended cofactor;
    bool operator==(const ScanEvent& other) const
    {
        return isFind == other.isFind && divisor == other.divisor && cofactor == other.cofactor;
    }
};

inline QString Describe(const ScanEvent& event)
{
    const QString divisor = QString::fromStdString(event.divisor.get_str());
    return event.isFind ? QStringLiteral("find %1 cofactor %2")
                              .arg(divisor, QString::fromStdString(WholeFromExtended(event.cofactor).get_str()))
                        : QStringLiteral("point %1").arg(divisor);
}

// Records every event; says stop once stopAfterEvents events have been seen.
class EventRecorder : public DivisorScanSink {
public:
    explicit EventRecorder(std::size_t stopAfterEvents = SIZE_MAX) : stopAfter_(stopAfterEvents) {}

    bool KeepScanning() override { return events.size() < stopAfter_; }
    void ProgressPoint(const Whole& divisor) override { events.push_back({false, divisor, 0}); }
    void DivisorFound(const Whole& divisor, Extended cofactor) override { events.push_back({true, divisor, cofactor}); }

    std::vector<ScanEvent> events;

private:
    std::size_t stopAfter_;
};

// Both streams event by event, then their lengths and whether both finished.
inline void CompareStreams(const QString& where, const EventRecorder& reference, bool referenceDone,
                           const EventRecorder& other, bool otherDone)
{
    const std::size_t common = std::min(reference.events.size(), other.events.size());
    for (std::size_t i = 0; i < common; ++i)
        QVERIFY2(reference.events[i] == other.events[i],
                 qPrintable(where + QStringLiteral(": event %1 reference %2, other %3")
                                        .arg(i).arg(Describe(reference.events[i]), Describe(other.events[i]))));
    QVERIFY2(reference.events.size() == other.events.size(),
             qPrintable(where + QStringLiteral(": %1 events reference, %2 other")
                                    .arg(reference.events.size()).arg(other.events.size())));
    QVERIFY2(referenceDone == otherDone, qPrintable(where + QStringLiteral(": only one of them finished")));
}

// Every integer of the slice tried in turn with exact arithmetic: the reference past
// n = 64, where the extended loop no longer divides the exact candidate.
inline bool ExactTrialDivision(const DivisorSlice& slice, DivisorScanSink& sink)
{
    const MersenneNumber candidate(slice.exponent);
    const WideUnsigned lowest = WideFromWhole(slice.lowest), highest = WideFromWhole(slice.highest);
    const WideUnsigned step = WideFromWhole(slice.progressStep);
    for (WideUnsigned d = lowest; d <= highest; ++d) {
        if (!sink.KeepScanning()) return false;
        if (step != 0 && d % step == 0) sink.ProgressPoint(WholeFromWide(d));
        if (candidate.DividedBy(d)) sink.DivisorFound(WholeFromWide(d), candidate.CofactorNearest(d));
    }
    return true;
}
