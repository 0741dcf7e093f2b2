// The second source of finds against the first: the divisors listed from the proven
// factorisation of 2^n − 1 give exactly the scan's events, their counts agree with
// an independent factorisation and with the count made in advance, and a factor
// list that is wrong is refused.
#include "EventRecorder.h"

#include "tests/support/FindCounter.h"
#include "numbertheory/DivisorListing.h"
#include "numbertheory/DivisorScan.h"
#include "numbertheory/LeadingBits.h"
#include "factoring/MersenneFactoring.h"
#include "numbertheory/MersenneFactorisation.h"
#include "numbertheory/PassSlices.h"

#include <QRandomGenerator>

#include <flint/fmpz.h>
#include <flint/fmpz_factor.h>

#include <malloc.h>
#include <mpfr.h>

#include <functional>

namespace {

MersenneFactorisation FactorisationOf(unsigned n)
{
    auto checked = MersenneFactorisation::Checked(n, MersenneFactoring::Factor(n).value());
    return std::move(checked).value();
}

struct WorkerSlice {
    Extended start;
    Extended end;
};

WorkerSlice SliceOfLaunch(int n, int i, int k)
{
    const Extended limit = PassSearchLimit(PassCandidate(n));
    return {SliceBoundary(i, k, limit), SliceBoundary(i + 1, k, limit)};
}

// The scan and the listing over one slice, stopped alike after stopAfter events.
void ExpectSameEvents(const MersenneFactorisation& factorisation, const DivisorSlice& slice, const QString& where,
                      std::size_t stopAfter = SIZE_MAX)
{
    EventRecorder scan(stopAfter), listing(stopAfter);
    const bool scanDone = ScanForDivisors(slice, scan);
    const bool listingDone = ListDivisors(factorisation, slice, listing);
    CompareStreams(where, scan, scanDone, listing, listingDone);
}

QString Where(int n, int k, int worker, const DivisorSlice& slice)
{
    return QStringLiteral("n=%1 k=%2 worker %3 (%4 … %5]")
        .arg(n).arg(k).arg(worker)
        .arg(QString::fromStdString(Whole(slice.lowest - 1).get_str()), QString::fromStdString(slice.highest.get_str()));
}

// The number of divisors of 2^n − 1 up to limit, from FLINT's factorisation of
// 2^n − 1 itself (not of its cyclotomic parts), by walking every divisor.
long DivisorsUpTo(unsigned n, const Whole& limit)
{
    fmpz_t number;
    fmpz_init(number);
    const Whole candidate = MersenneWhole(n);
    fmpz_set_mpz(number, candidate.get_mpz_t());
    fmpz_factor_t factors;
    fmpz_factor_init(factors);
    fmpz_factor(factors, number);
    std::vector<std::pair<Whole, unsigned>> powers;
    for (slong i = 0; i < factors->num; ++i) {
        Whole prime;
        fmpz_get_mpz(prime.get_mpz_t(), factors->p + i);
        powers.emplace_back(prime, static_cast<unsigned>(factors->exp[i]));
    }
    fmpz_factor_clear(factors);
    fmpz_clear(number);

    long count = 0;
    const std::function<void(std::size_t, Whole)> walk = [&](std::size_t i, Whole product) {
        if (i == powers.size()) {
            count += product <= limit ? 1 : 0;
            return;
        }
        for (unsigned e = 0; e <= powers[i].second && product <= limit; ++e, product *= powers[i].first)
            walk(i + 1, product);
    };
    walk(0, Whole(1));
    return count;
}

// Every integer of the slice tried in turn against the exact 2^n − 1, at any size.
bool WholeTrialDivision(const DivisorSlice& slice, DivisorScanSink& sink)
{
    const Whole candidate = MersenneWhole(slice.exponent);
    for (Whole d = slice.lowest; d <= slice.highest; ++d) {
        if (!sink.KeepScanning()) return false;
        if (slice.progressStep != 0 && d % slice.progressStep == 0) sink.ProgressPoint(d);
        if (candidate % d == 0) sink.DivisorFound(d, ExtendedNearest(candidate / d));
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Whole)

// A digest of a source's events, so that slices of millions of finds compare
// without being kept: how many events there were, the last one, and a hash of all
// of them in order. Says stop once stopAfter events have been seen.
class EventDigest : public DivisorScanSink {
public:
    explicit EventDigest(std::size_t stopAfter = SIZE_MAX) : stopAfter_(stopAfter) {}

    bool KeepScanning() override { return events < stopAfter_; }
    void ProgressPoint(const Whole& divisor) override { Take(false, divisor, 0); }
    void DivisorFound(const Whole& divisor, Extended cofactor) override { Take(true, divisor, cofactor); }

    bool operator==(const EventDigest& other) const
    {
        return events == other.events && hash == other.hash && last == other.last;
    }
    QString Describe() const
    {
        return QStringLiteral("%1 events, hash %2, last %3").arg(events).arg(hash).arg(QString::fromStdString(last.get_str()));
    }

    std::size_t events = 0;
    std::uint64_t hash = 0;
    Whole last;

private:
    void Take(bool isFind, const Whole& divisor, Extended cofactor)
    {
        ++events;
        last = divisor;
        const std::uint64_t parts[] = {isFind ? 1u : 2u, mpz_getlimbn(divisor.get_mpz_t(), 0), mpz_size(divisor.get_mpz_t()),
                                       static_cast<std::uint64_t>(std::hash<long double>{}(cofactor))};
        for (std::uint64_t part : parts) hash = (hash ^ part) * 0x100000001b3ULL;
    }

    std::size_t stopAfter_;
};

// The merge and the walk over one slice, stopped alike after stopAfter events.
void ExpectMergeEqualsWalk(const MersenneFactorisation& factorisation, const DivisorSlice& slice, const QString& where,
                           std::size_t stopAfter = SIZE_MAX)
{
    EventDigest walked(stopAfter), merged(stopAfter);
    const bool walkDone = WalkDivisors(factorisation, slice, walked);
    const bool mergeDone = ListDivisors(factorisation, slice, merged);
    QVERIFY2(walked == merged, qPrintable(where + ": walked " + walked.Describe() + ", merged " + merged.Describe()));
    QVERIFY2(walkDone == mergeDone, qPrintable(where + QStringLiteral(": only one of them finished")));
}

class DivisorListingTest : public QObject {
    Q_OBJECT
private slots:
    void sameEventsAsTheScan_data();
    void sameEventsAsTheScan();
    void stopEndsBothAlike_data();
    void stopEndsBothAlike();
    void divisorCounts_data();
    void divisorCounts();
    void countAheadEqualsTheListing_data();
    void countAheadEqualsTheListing();
    void wrongFactorListsAreRefused_data();
    void wrongFactorListsAreRefused();
    void exactPastTheScansReach_data();
    void exactPastTheScansReach();
    void mersennePrimesAndExponentsPast276();
    void roundingEqualsMpfr_data();
    void roundingEqualsMpfr();
    void mergeEqualsTheWalk_data();
    void mergeEqualsTheWalk();
    void mergeStopsWhereItIsTold_data();
    void mergeStopsWhereItIsTold();
    void mergeHoldsItsMemoryFlat();
    void leadingBitsOrderAsTheNumbers_data();
    void leadingBitsOrderAsTheNumbers();
};

void DivisorListingTest::sameEventsAsTheScan_data()
{
    QTest::addColumn<int>("n");
    for (int n = 1; n <= 80; ++n) QTest::addRow("n=%d", n) << n;
}

// Every slice of a launch with 1 to 3 workers, whole up to n = 60; beyond, where a
// whole scan is slow, sub-slices at each slice's ends, at random places and around
// divisors, keeping the slice's progress step.
void DivisorListingTest::sameEventsAsTheScan()
{
    QFETCH(int, n);
    const MersenneFactorisation factorisation = FactorisationOf(static_cast<unsigned>(n));
    QRandomGenerator random(static_cast<quint32>(n));
    for (int k = 1; k <= 3; ++k) {
        for (int i = 0; i < k; ++i) {
            const WorkerSlice worker = SliceOfLaunch(n, i, k);
            const DivisorSlice slice = DivisorSlice::OfWorker(n, PassCandidate(n), worker.start, worker.end, i == 0);
            if (n <= 60 || slice.Empty()) {
                ExpectSameEvents(factorisation, slice, Where(n, k, i, slice));
                if (QTest::currentTestFailed()) return;
                continue;
            }
            const Whole length = 1 << 18;
            std::vector<Whole> anchors{slice.lowest, slice.highest - length};
            const double share = random.generateDouble();
            anchors.push_back(slice.lowest + Whole(static_cast<double>(Whole(slice.highest - slice.lowest).get_d() * share)));
            EventRecorder all;
            ListDivisors(factorisation, slice, all);
            for (int pick = 0; pick < 3 && !all.events.empty(); ++pick)
                anchors.push_back(all.events[random.bounded(static_cast<quint32>(all.events.size()))].divisor - length / 2);
            for (const Whole& anchor : anchors) {
                DivisorSlice part = slice;
                part.lowest = std::max<Whole>(slice.lowest, anchor);
                part.highest = std::min<Whole>(slice.highest, part.lowest + length);
                ExpectSameEvents(factorisation, part, Where(n, k, i, part));
                if (QTest::currentTestFailed()) return;
            }
        }
    }
}

void DivisorListingTest::stopEndsBothAlike_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("stopAfter");
    QTest::newRow("n=15 after the first find") << 15 << 1;
    QTest::newRow("n=15 after a point that is also a find") << 15 << 8;
    QTest::newRow("n=36 among points and finds") << 36 << 40;
    QTest::newRow("n=60 among many finds") << 60 << 700;
}

void DivisorListingTest::stopEndsBothAlike()
{
    QFETCH(int, n);
    QFETCH(int, stopAfter);
    const WorkerSlice worker = SliceOfLaunch(n, 0, 1);
    const DivisorSlice slice = DivisorSlice::OfWorker(n, PassCandidate(n), worker.start, worker.end, true);
    ExpectSameEvents(FactorisationOf(static_cast<unsigned>(n)), slice, Where(n, 1, 0, slice),
                     static_cast<std::size_t>(stopAfter));
}

void DivisorListingTest::divisorCounts_data()
{
    QTest::addColumn<int>("n");
    for (int n = 101; n <= 130; ++n) QTest::addRow("n=%d", n) << n;
}

// The finds of a whole pass, over two slices, against the divisors up to the search
// limit counted from an independent factorisation.
void DivisorListingTest::divisorCounts()
{
    QFETCH(int, n);
    const MersenneFactorisation factorisation = FactorisationOf(static_cast<unsigned>(n));
    FindCounter counter;
    for (int i = 0; i < 2; ++i) {
        const WorkerSlice worker = SliceOfLaunch(n, i, 2);
        QVERIFY(ListDivisors(factorisation, DivisorSlice::OfWorker(n, PassCandidate(n), worker.start, worker.end, i == 0),
                             counter));
    }
    QCOMPARE(counter.finds, DivisorsUpTo(static_cast<unsigned>(n), WholeFromExtended(PassSearchLimit(PassCandidate(n)))));
}

void DivisorListingTest::countAheadEqualsTheListing_data()
{
    QTest::addColumn<int>("n");
    for (int n = 1; n <= 130; ++n) QTest::addRow("n=%d", n) << n;
}

// The finds counted in advance are the finds the listing reports, slice by slice,
// in every launch of 1 to 3 workers and over narrow slices that cut through the
// divisors (past the scan's reach too, where the counts are largest).
void DivisorListingTest::countAheadEqualsTheListing()
{
    QFETCH(int, n);
    const MersenneFactorisation factorisation = FactorisationOf(static_cast<unsigned>(n));
    const auto expectSameCount = [&](const DivisorSlice& slice) {
        FindCounter listed;
        QVERIFY(ListDivisors(factorisation, slice, listed));
        FindCounter asked;
        QCOMPARE(CountDivisors(factorisation, slice, asked), std::optional<Whole>(listed.finds));
    };
    for (int k = 1; k <= 3; ++k)
        for (int i = 0; i < k; ++i) {
            const WorkerSlice worker = SliceOfLaunch(n, i, k);
            expectSameCount(DivisorSlice::OfWorker(n, PassCandidate(n), worker.start, worker.end, i == 0));
        }
    EventRecorder all;
    const WorkerSlice whole = SliceOfLaunch(n, 0, 1);
    ListDivisors(factorisation, DivisorSlice::OfWorker(n, PassCandidate(n), whole.start, whole.end, false), all);
    const std::size_t stride = std::max<std::size_t>(1, all.events.size() / 64); // a sample of the finds
    for (std::size_t i = 0; i < all.events.size(); i += stride) {
        const Whole& divisor = all.events[i].divisor;
        expectSameCount({static_cast<unsigned>(n), divisor, divisor, 0});
        expectSameCount({static_cast<unsigned>(n), divisor + 1, 2 * divisor + 1, 0});
    }
}

void DivisorListingTest::wrongFactorListsAreRefused_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QList<int>>("primes"); // each with exponent 1 unless repeated
    QTest::newRow("n=12 a prime missing") << 12 << QList<int>{3, 5, 7, 13};
    QTest::newRow("n=12 a prime too many") << 12 << QList<int>{3, 3, 5, 7, 11, 13};
    QTest::newRow("n=15 right product, a composite") << 15 << QList<int>{151, 217};
    QTest::newRow("n=11 right product, 1 as a factor") << 11 << QList<int>{1, 23, 89};
    QTest::newRow("n=4 empty") << 4 << QList<int>{};
}

void DivisorListingTest::wrongFactorListsAreRefused()
{
    QFETCH(int, n);
    QFETCH(QList<int>, primes);
    FactorList claimed;
    for (int p : primes) claimed.push_back({Whole(p), 1});
    QVERIFY(!MersenneFactorisation::Checked(static_cast<unsigned>(n), claimed).has_value());
    QVERIFY(MersenneFactorisation::Checked(static_cast<unsigned>(n), MersenneFactoring::Factor(n).value()).has_value());
}

void DivisorListingTest::exactPastTheScansReach_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<Whole>("anchor");
    QTest::addColumn<int>("step");
    // Divisors of 2^n − 1 near each anchor: 2^258 − 1 = (2^129 − 1)(2^129 + 1),
    // 2^256 − 1 holds 2^128 + 1, 2^270 − 1 holds 2^135 − 1, and 2^254 − 1 holds
    // 2^127 − 1, the scan's ceiling, and 2^127 + 1 beyond it.
    QTest::newRow("n=258 at 2^129 + 1") << 258 << Whole((Whole(1) << 129) + 1) << 7;
    QTest::newRow("n=256 at 2^128 + 1") << 256 << Whole((Whole(1) << 128) + 1) << 1000;
    QTest::newRow("n=270 at 2^135 − 1") << 270 << Whole((Whole(1) << 135) - 1) << 0;
    QTest::newRow("n=254 across the scan's ceiling") << 254 << Whole(Whole(1) << 127) << 3;
}

// Slices above 2^127, out of the scan's reach: divisors, cofactors and progress
// points as exact trial division gives them.
void DivisorListingTest::exactPastTheScansReach()
{
    QFETCH(int, n);
    QFETCH(Whole, anchor);
    QFETCH(int, step);
    const DivisorSlice slice{static_cast<unsigned>(n), anchor - 1500, anchor + 1500, Whole(step)};
    QVERIFY(!WithinScanReach(slice));
    EventRecorder exact, listing;
    const bool exactDone = WholeTrialDivision(slice, exact);
    const MersenneFactorisation factorisation = FactorisationOf(static_cast<unsigned>(n));
    const bool listingDone = ListDivisors(factorisation, slice, listing);
    CompareStreams(QStringLiteral("n=%1").arg(n), exact, exactDone, listing, listingDone);
    int finds = 0;
    for (const ScanEvent& event : listing.events) finds += event.isFind ? 1 : 0;
    QVERIFY(finds >= 1);
    FindCounter asked;
    QCOMPARE(CountDivisors(factorisation, slice, asked), std::optional<Whole>(finds));
}

void DivisorListingTest::mersennePrimesAndExponentsPast276()
{
    // 2^280 − 1: 24 cyclotomic parts, factored in a fraction of a second.
    QVERIFY(MersenneFactorisation::Checked(280, MersenneFactoring::Factor(280).value()).has_value());
    QVERIFY(MersenneFactorisation::LucasLehmer(127));
    QVERIFY(!MersenneFactorisation::LucasLehmer(67));
    const FactorList mersenne127 = MersenneFactoring::Factor(127).value();
    QCOMPARE(mersenne127.size(), std::size_t{1});
}

QTEST_GUILESS_MAIN(DivisorListingTest)
void DivisorListingTest::roundingEqualsMpfr_data()
{
    QTest::addColumn<int>("bits"); // of the numbers rounded
    for (int bits : {64, 65, 66, 127, 128, 129, 192, 360, 1100, 8192, 16384, 16385}) QTest::addRow("%d bits", bits) << bits;
}

// The rounding of a whole number to the nearest extended real from its limbs, against
// MPFR's: random numbers, and each tie and its neighbours (the 65th bit set, with
// and without a bit below it, under an even and an odd 64th bit), and all ones.
void DivisorListingTest::roundingEqualsMpfr()
{
    QFETCH(int, bits);
    mpfr_t real;
    mpfr_init2(real, 64);
    const auto mpfrNearest = [&real](const Whole& value) {
        mpfr_set_z(real, value.get_mpz_t(), MPFR_RNDN);
        return mpfr_get_ld(real, MPFR_RNDN);
    };
    const Whole top = Whole(1) << static_cast<mp_bitcnt_t>(bits - 1);
    const Whole tie = bits > 64 ? Whole(Whole(1) << static_cast<mp_bitcnt_t>(bits - 65)) : Whole(0);
    std::vector<Whole> values{top, top + tie, top + tie - 1, top + tie + 1, top + 3 * tie, top + 3 * tie - 1,
                              (top << 1) - 1, top + 2 * tie};
    QRandomGenerator random(static_cast<quint32>(bits));
    for (int i = 0; i < 2000; ++i) {
        Whole value = top;
        for (int limb = 0; limb * 32 < bits - 1; ++limb) value += Whole(random.generate()) << static_cast<mp_bitcnt_t>(limb * 32);
        value = top + value % top;
        values.push_back(value);
    }
    for (const Whole& value : values) {
        QCOMPARE(ExtendedNearest(value), mpfrNearest(value));
        QCOMPARE(ExtendedNearest(Whole(-value)), -mpfrNearest(value));
    }
    mpfr_clear(real);
}

void DivisorListingTest::mergeEqualsTheWalk_data()
{
    QTest::addColumn<int>("n");
    for (int n = 1; n <= 200; ++n) QTest::addRow("n=%d", n) << n;
    for (int n : {240, 252}) QTest::addRow("n=%d", n) << n;
}

// The merge against the walk, event for event: up to n = 200 the slices of a launch
// with 2 workers whole (with 1 and 3 as well up to n = 120); past it, pieces of the
// slices cut at awkward places: at their ends, across the root, a piece of one
// divisor, an empty one, and pieces ending one before and one after a divisor.
void DivisorListingTest::mergeEqualsTheWalk()
{
    QFETCH(int, n);
    const MersenneFactorisation factorisation = FactorisationOf(static_cast<unsigned>(n));
    for (int k = 1; k <= 3; ++k) {
        if (k != 2 && n > 120) continue;
        for (int i = 0; i < k; ++i) {
            const WorkerSlice worker = SliceOfLaunch(n, i, k);
            const DivisorSlice slice = DivisorSlice::OfWorker(n, PassCandidate(n), worker.start, worker.end, i == 0);
            if (n <= 200) {
                ExpectMergeEqualsWalk(factorisation, slice, Where(n, k, i, slice));
                if (QTest::currentTestFailed()) return;
                continue;
            }
            EventRecorder first(64);
            ListDivisors(factorisation, slice, first);
            std::vector<std::pair<Whole, Whole>> pieces{{slice.lowest, slice.lowest + (Whole(1) << 40)},
                                                        {slice.highest - (slice.highest >> 40), slice.highest},
                                                        {slice.lowest + 1, slice.lowest}};
            for (const ScanEvent& event : first.events) {
                if (!event.isFind) continue;
                pieces.push_back({event.divisor, event.divisor});
                pieces.push_back({event.divisor + 1, event.divisor * 3 - 1});
                pieces.push_back({event.divisor / 2 + 1, event.divisor + 1});
            }
            for (const auto& [low, high] : pieces) {
                DivisorSlice part = slice;
                part.lowest = std::max<Whole>(slice.lowest, low);
                part.highest = std::min<Whole>(slice.highest, high);
                ExpectMergeEqualsWalk(factorisation, part, Where(n, k, i, part));
                if (QTest::currentTestFailed()) return;
            }
        }
    }
}

void DivisorListingTest::mergeStopsWhereItIsTold_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("stopAfter"); // events
    QTest::newRow("n=60 at once") << 60 << 0;
    QTest::newRow("n=60 after the first event") << 60 << 1;
    QTest::newRow("n=120 among points and finds") << 120 << 5000;
    QTest::newRow("n=180 deep in the first slice") << 180 << 1'000'000;
}

// A Stop is heard before the next event, wherever it comes: the merge and the walk
// end at the same event, and neither says it finished.
void DivisorListingTest::mergeStopsWhereItIsTold()
{
    QFETCH(int, n);
    QFETCH(int, stopAfter);
    const MersenneFactorisation factorisation = FactorisationOf(static_cast<unsigned>(n));
    const WorkerSlice worker = SliceOfLaunch(n, 0, 2);
    const DivisorSlice slice = DivisorSlice::OfWorker(n, PassCandidate(n), worker.start, worker.end, true);
    ExpectMergeEqualsWalk(factorisation, slice, QStringLiteral("n=%1").arg(n), static_cast<std::size_t>(stopAfter));
    EventDigest stopped(static_cast<std::size_t>(stopAfter));
    QVERIFY(!ListDivisors(factorisation, slice, stopped));
    QCOMPARE(stopped.events, static_cast<std::size_t>(stopAfter));
}

// What the listing holds is made before its first find: the heap in use stays
// where it was, within a little, from the first hundred thousand finds of n = 240's
// first slice (2.3 million) to its last.
void DivisorListingTest::mergeHoldsItsMemoryFlat()
{
    class HeapSampler final : public DivisorScanSink {
    public:
        bool KeepScanning() override { return true; }
        void ProgressPoint(const Whole&) override {}
        void DivisorFound(const Whole&, Extended) override
        {
            if (++finds % 100'000 != 0) return;
            const auto used = static_cast<long>(mallinfo2().uordblks);
            lowest = std::min(lowest, used);
            highest = std::max(highest, used);
        }
        long finds = 0, lowest = LONG_MAX, highest = 0;
    } sampler;
    const int n = 240;
    const WorkerSlice worker = SliceOfLaunch(n, 0, 2);
    QVERIFY(ListDivisors(FactorisationOf(n), DivisorSlice::OfWorker(n, PassCandidate(n), worker.start, worker.end, false),
                         sampler));
    QVERIFY(sampler.finds > 2'000'000);
    QVERIFY2(sampler.highest - sampler.lowest < (1 << 20),
             qPrintable(QStringLiteral("%1 to %2 bytes").arg(sampler.lowest).arg(sampler.highest)));
}

void DivisorListingTest::leadingBitsOrderAsTheNumbers_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    const Whole two100 = Whole(1) << 100;
    const auto text = [](const Whole& value) { return QString::fromStdString(value.get_str()); };
    QTest::newRow("equal leading bits, above 2^64: the exact tie-break") << text(two100 + 1) << text(two100 + 2);
    QTest::newRow("equal leading bits, far below the top limb") << text((two100 << 40) + 5) << text((two100 << 40) + 7);
    QTest::newRow("the same top 64 bits, across a limb") << text((Whole(0xFFFF'FFFF'FFFF'FFFFu) << 80) + 1)
                                                         << text((Whole(0xFFFF'FFFF'FFFF'FFFFu) << 80) + 2);
    QTest::newRow("the top bits differ") << text(two100) << text(two100 + (Whole(1) << 40));
    QTest::newRow("the lengths differ") << text(two100 - 1) << text(two100);
    QTest::newRow("one limb") << text(Whole(5)) << text(Whole(6));
}

// The merge's key orders two numbers as the numbers are ordered, both ways round,
// the exact comparison deciding where the first 64 bits agree; equal numbers are
// neither less.
void DivisorListingTest::leadingBitsOrderAsTheNumbers()
{
    QFETCH(QString, x);
    QFETCH(QString, y);
    const Whole lesser(x.toStdString()), greater(y.toStdString());
    QVERIFY(lesser < greater);
    const LeadingBits lesserKey = LeadingBits::Of(lesser), greaterKey = LeadingBits::Of(greater);
    QCOMPARE(lesserKey.bits, static_cast<std::uint32_t>(mpz_sizeinbase(lesser.get_mpz_t(), 2)));
    QVERIFY(LeadingBits::Less(lesserKey, lesser, greaterKey, greater));
    QVERIFY(!LeadingBits::Less(greaterKey, greater, lesserKey, lesser));
    QVERIFY(!LeadingBits::Less(lesserKey, lesser, lesserKey, lesser));
}

#include "tst_divisorlisting.moc"
