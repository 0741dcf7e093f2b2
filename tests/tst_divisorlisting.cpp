// The second source of finds against the first: the divisors listed from the proven
// factorisation of 2^n − 1 give exactly the scan's events, their counts agree with
// an independent factorisation and with the count made in advance, and a factor
// list that is wrong is refused.
#include "EventRecorder.h"

#include "tests/support/FindCounter.h"
#include "numbertheory/DivisorListing.h"
#include "numbertheory/DivisorScan.h"
#include "numbertheory/MersenneFactorisation.h"
#include "numbertheory/PassSlices.h"

#include <QRandomGenerator>

#include <flint/fmpz.h>
#include <flint/fmpz_factor.h>

#include <functional>

namespace {

MersenneFactorisation FactorisationOf(unsigned n)
{
    auto checked = MersenneFactorisation::Checked(n, MersenneFactorisation::Factor(n).value());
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
    QVERIFY(MersenneFactorisation::Checked(static_cast<unsigned>(n), MersenneFactorisation::Factor(n).value()).has_value());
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
    QVERIFY(MersenneFactorisation::Checked(280, MersenneFactorisation::Factor(280).value()).has_value());
    QVERIFY(MersenneFactorisation::LucasLehmer(127));
    QVERIFY(!MersenneFactorisation::LucasLehmer(67));
    const FactorList mersenne127 = MersenneFactorisation::Factor(127).value();
    QCOMPARE(mersenne127.size(), std::size_t{1});
}

QTEST_GUILESS_MAIN(DivisorListingTest)
#include "tst_divisorlisting.moc"
