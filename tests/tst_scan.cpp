// The divisor scan against the literal trial division it replaces: identical event
// streams on every launched slice of small exponents and on random sub-slices up to
// n = 64, the same ending when told to stop, and the exact arithmetic it rests on.
#include "EventRecorder.h"
#include "FormFixture.h"
#include "tests/support/LiteralTrialDivision.h"

#include "numbertheory/DivisorScan.h"
#include "numbertheory/MersenneNumber.h"
#include "numbertheory/PassSlices.h"

#include <QRandomGenerator>

#include <cmath>
#include <vector>

namespace {

// Says stop at its limit-th question, and counts the events it still got.
class QuestionCounter : public DivisorScanSink {
public:
    explicit QuestionCounter(int limit) : limit_(limit) {}
    bool KeepScanning() override { return ++questions <= limit_; }
    void ProgressPoint(const Whole&) override { ++events; }
    void DivisorFound(const Whole&, Extended) override { ++events; }

    int questions = 0;
    int events = 0;

private:
    int limit_;
};

struct Slice {
    Extended start;
    Extended end;
};

// The slices a launch gives its k workers, read from the window after a launch
// outside a running search (the workers leave at once).
std::vector<Slice> LaunchedSlices(int n, int k)
{
    FormFixture form;
    form->Pow = n;
    form->Cores_Count = static_cast<std::uint16_t>(k);
    form->Timer1Timer(form->Timer1);
    std::vector<Slice> slices;
    for (int i = 0; i < k; ++i) slices.push_back({form->Threads[i]->Start_Num, form->Threads[i]->End_Num});
    return slices;
}

// Runs the literal loop once and the worker's scan with each segment length over one
// slice, and compares what each reported.
void ExpectSameEvents(int n, Slice slice, int threadNum, std::initializer_list<std::size_t> segmentLengths,
                      std::size_t stopAfter = SIZE_MAX)
{
    const Extended number = PassCandidate(n);
    EventRecorder literal(stopAfter);
    const bool literalDone = LiteralTrialDivision(number, slice.start, slice.end, threadNum, literal);
    const DivisorSlice scanSlice = DivisorSlice::OfWorker(n, number, slice.start, slice.end, threadNum == 0);
    for (const std::size_t segmentLength : segmentLengths) {
        EventRecorder scan(stopAfter);
        const bool scanDone = ScanForDivisors(scanSlice, scan, segmentLength);
        CompareStreams(QStringLiteral("n=%1 slice (%2, %3] worker %4 segment %5")
                           .arg(n).arg(static_cast<double>(slice.start), 0, 'f', 0)
                           .arg(static_cast<double>(slice.end), 0, 'f', 0).arg(threadNum).arg(segmentLength),
                       literal, literalDone, scan, scanDone);
        if (QTest::currentTestFailed()) return;
    }
}

} // namespace

Q_DECLARE_METATYPE(WideUnsigned)

class ScanTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useCLocale(); }

    void matchesLiteralOnLaunchedSlices_data();
    void matchesLiteralOnLaunchedSlices();
    void matchesLiteralOnRandomSubSlices();
    void matchesExactTrialDivisionPastTheExtendedRange();
    void stopDuringAReportEndsBothAlike_data();
    void stopDuringAReportEndsBothAlike();
    void stopBeforeTheSliceReportsNothing();
    void stopIsHeardBetweenFinds();
    void findsAboveTheExtendedRange_data();
    void findsAboveTheExtendedRange();
    void remainderMatchesLongDivision();
    void divisionIsExact_data();
    void divisionIsExact();
};

void ScanTest::matchesLiteralOnLaunchedSlices_data()
{
    QTest::addColumn<int>("n");
    for (int n = 1; n <= 40; ++n) QTest::addRow("n=%d", n) << n;
}

// Every slice of every launch with 1 to 5 workers, with the default segment and with
// a short one that puts many segment boundaries inside each slice.
void ScanTest::matchesLiteralOnLaunchedSlices()
{
    QFETCH(int, n);
    for (int k = 1; k <= 5; ++k) {
        const std::vector<Slice> slices = LaunchedSlices(n, k);
        for (int i = 0; i < k; ++i) {
            ExpectSameEvents(n, slices[i], i, {kDefaultScanSegmentLength, 61});
            if (QTest::currentTestFailed()) return;
        }
    }
}

// Sub-slices of the exponents 41 … 64 (and a few smaller ones): at random places,
// and around the known divisors 2^m − 1 (m | n) and 2^m + 1 (2m | n), so finds and
// progress points fall near the ends of slices and segments.
void ScanTest::matchesLiteralOnRandomSubSlices()
{
    QRandomGenerator random(20261215);
    for (int round = 0; round < 400; ++round) {
        const int n = round < 320 ? 41 + round % 24 : 1 + static_cast<int>(random.bounded(40));
        const Extended top = FloorOfDouble(std::sqrt(PassCandidate(n)));
        std::vector<Extended> anchors{FloorOfDouble(top * random.generateDouble())};
        for (int m = 1; 2 * m <= n; ++m) {
            if (n % m == 0) anchors.push_back(PassCandidate(m));
            if (n % (2 * m) == 0) anchors.push_back(PassCandidate(m) + 2);
        }
        const Extended anchor = anchors[random.bounded(static_cast<quint32>(anchors.size()))];
        const Extended length = 1 + random.bounded(1 << (round % 3 == 0 ? 16 : 10));
        const Extended start = std::max<Extended>(0, anchor - FloorOfDouble(length * random.generateDouble()));
        const Slice slice{std::min(start, top), std::min(start + length, top)};
        const auto shortSegment = static_cast<std::size_t>(1 + random.bounded(300));
        ExpectSameEvents(n, slice, static_cast<int>(random.bounded(2)), {kDefaultScanSegmentLength, shortSegment});
        if (QTest::currentTestFailed()) return;
    }
}

// Sub-slices of the exponents 65 … 130, where the smooth and rough parts of a
// divisor take other shapes and, from n = 129, divisors pass 2^64: at random places
// and around the known divisors, with random progress steps.
void ScanTest::matchesExactTrialDivisionPastTheExtendedRange()
{
    QRandomGenerator random(130);
    for (int round = 0; round < 264; ++round) {
        const unsigned n = 65 + round % 66;
        const auto top = static_cast<WideUnsigned>(FloorOfDouble(std::sqrt(std::ldexp(Extended{1}, static_cast<int>(n)))));
        std::vector<WideUnsigned> anchors{1 + static_cast<WideUnsigned>(static_cast<Extended>(top) * random.generateDouble())};
        for (unsigned m = 2; 2 * m <= n; ++m) {
            if (n % m == 0) anchors.push_back((WideUnsigned{1} << m) - 1);
            if (n % (2 * m) == 0) anchors.push_back((WideUnsigned{1} << m) + 1);
        }
        const WideUnsigned anchor = anchors[random.bounded(static_cast<quint32>(anchors.size()))];
        const WideUnsigned length = 1 + random.bounded(n >= 129 ? 1 << 9 : 1 << 12);
        const WideUnsigned lowest = std::max<WideUnsigned>(1, anchor - random.bounded(static_cast<quint32>(length)));
        const DivisorSlice slice{n, WholeFromWide(lowest), WholeFromWide(std::min(lowest + length - 1, top)),
                                 Whole(random.bounded(2) == 0 ? 0 : 1 + random.bounded(1000))};
        EventRecorder exact;
        const bool exactDone = ExactTrialDivision(slice, exact);
        for (const std::size_t segmentLength : {kDefaultScanSegmentLength, static_cast<std::size_t>(1 + random.bounded(300))}) {
            EventRecorder scan;
            const bool scanDone = ScanForDivisors(slice, scan, segmentLength);
            CompareStreams(QStringLiteral("n=%1 from %2, %3 integers, step %4, segment %5")
                               .arg(n).arg(static_cast<double>(lowest), 0, 'g', 20).arg(static_cast<quint64>(length))
                               .arg(QString::fromStdString(slice.progressStep.get_str())).arg(segmentLength),
                           exact, exactDone, scan, scanDone);
            if (QTest::currentTestFailed()) return;
        }
    }
}

void ScanTest::stopDuringAReportEndsBothAlike_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("worker");
    QTest::addColumn<int>("stopAfter");

    QTest::newRow("n=15 after the first find") << 15 << 1 << 0 << 1;
    QTest::newRow("n=15 after a point that is also a find") << 15 << 1 << 0 << 8;
    QTest::newRow("n=36 after a progress point") << 36 << 2 << 0 << 40;
    QTest::newRow("n=36 among worker 1's finds") << 36 << 2 << 1 << 3;
    QTest::newRow("n=40 among the last events") << 40 << 3 << 0 << 99;
}

// A stop that arrives while an event is being reported: the rest of the events at
// that divisor still come, then nothing more, and neither finishes its slice.
void ScanTest::stopDuringAReportEndsBothAlike()
{
    QFETCH(int, n);
    QFETCH(int, k);
    QFETCH(int, worker);
    QFETCH(int, stopAfter);
    ExpectSameEvents(n, LaunchedSlices(n, k)[worker], worker, {kDefaultScanSegmentLength, 61},
                     static_cast<std::size_t>(stopAfter));
}

// A stop before a non-empty slice is begun ends it unscanned, even when no integer in
// it could be a divisor; an empty slice is over without a question.
void ScanTest::stopBeforeTheSliceReportsNothing()
{
    for (const auto& [lowest, highest] : {std::pair<int, int>{1, 1000}, {2, 2}, {8, 7}}) {
        QuestionCounter sink(0);
        const bool done = ScanForDivisors({15, lowest, highest, 0}, sink);
        QCOMPARE(done, highest < lowest);
        QCOMPARE(sink.events, 0);
        QCOMPARE(sink.questions, highest < lowest ? 0 : 1);
    }
}

// 2^61 − 1 is prime, so (2^20, 2^30] holds no find and no progress point here: the
// scan still asks as it goes, and stops when told.
void ScanTest::stopIsHeardBetweenFinds()
{
    QuestionCounter sink(5);
    QVERIFY(!ScanForDivisors({61, (Whole(1) << 20) + 1, Whole(1) << 30, 0}, sink, 4096));
    QCOMPARE(sink.questions, 6);
    QCOMPARE(sink.events, 0);
}

void ScanTest::findsAboveTheExtendedRange_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<WideUnsigned>("lowest");
    QTest::addColumn<WideUnsigned>("highest");
    QTest::addColumn<QList<WideUnsigned>>("divisors");
    QTest::addColumn<QList<Extended>>("cofactors"); // the exact ones rounded to extended reals

    // Here the extended candidate is 2^n, whose divisors are powers of two; the
    // exact 2^n − 1 has these. Its cofactor 2^65 − 1 is 65 one-bits: a tie at 64 bits,
    // rounded to the even 2^65.
    QTest::newRow("n=65 (0, 300000]") << 65 << WideUnsigned{1} << WideUnsigned{300000}
                                      << QList<WideUnsigned>{1, 31, 8191, 253921}
                                      << QList<Extended>{0x1p65L, 1190112520884487201.0L, 4504149450301441.0L, 145295143558111.0L};
    QTest::newRow("n=67 around its factor") << 67 << WideUnsigned{193707000} << WideUnsigned{193708000}
                                            << QList<WideUnsigned>{193707721} << QList<Extended>{761838257287.0L};
    // Past 2^64: 2^130 − 1 = (2^65 − 1)(2^65 + 1).
    QTest::newRow("n=130 past 2^64") << 130 << (WideUnsigned{1} << 65) - 200 << (WideUnsigned{1} << 65)
                                     << QList<WideUnsigned>{(WideUnsigned{1} << 65) - 1} << QList<Extended>{0x1p65L};
}

void ScanTest::findsAboveTheExtendedRange()
{
    QFETCH(int, n);
    QFETCH(WideUnsigned, lowest);
    QFETCH(WideUnsigned, highest);
    QFETCH(QList<WideUnsigned>, divisors);
    QFETCH(QList<Extended>, cofactors);
    EventRecorder sink;
    QVERIFY(ScanForDivisors({static_cast<unsigned>(n), WholeFromWide(lowest), WholeFromWide(highest), 0}, sink));

    QCOMPARE(sink.events.size(), static_cast<std::size_t>(divisors.size()));
    for (qsizetype i = 0; i < divisors.size(); ++i)
        QVERIFY2(sink.events[i] == (ScanEvent{true, WholeFromWide(divisors[i]), cofactors[i]}),
                 qPrintable(Describe(sink.events[i])));
}

// The hardware-division remainder against the bitwise long division, for random
// exponents and moduli of every size up to 64 bits.
void ScanTest::remainderMatchesLongDivision()
{
    QRandomGenerator random(65);
    for (int round = 0; round < 20000; ++round) {
        const MersenneNumber candidate(1 + random.bounded(300));
        const std::uint64_t modulus = std::max<std::uint64_t>(1, random.generate64() >> random.bounded(64));
        QCOMPARE(static_cast<quint64>(candidate.Remainder(modulus)),
                 static_cast<quint64>(candidate.LongDivision(modulus).remainder));
    }
}

void ScanTest::divisionIsExact_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<WideUnsigned>("divisor");
    QTest::addColumn<WideUnsigned>("remainder");
    QTest::addColumn<Extended>("quotient"); // rounded to the extended real, ties to even

    QTest::newRow("n=62 d=3, exact in 64 bits") << 62 << WideUnsigned{3} << WideUnsigned{0} << 1537228672809129301.0L;
    QTest::newRow("n=64 d=641") << 64 << WideUnsigned{641} << WideUnsigned{0} << 28778071877862015.0L;
    QTest::newRow("n=106 d=2^53-1") << 106 << (WideUnsigned{1} << 53) - 1 << WideUnsigned{0} << 9007199254740993.0L;
    // 65-bit quotients ending in a one: halfway between two extended reals.
    QTest::newRow("n=66 d=3, a tie goes down to even") << 66 << WideUnsigned{3} << WideUnsigned{0} << 0xaaaaaaaaaaaaaaaap1L;
    QTest::newRow("n=70 d=33, a tie goes up to even") << 70 << WideUnsigned{33} << WideUnsigned{0} << 0xf83e0f83e0f83e10p1L;
    QTest::newRow("n=200 d=3, bits beyond the kept ones") << 200 << WideUnsigned{3} << WideUnsigned{0} << 0xaaaaaaaaaaaaaaabp135L;
    QTest::newRow("n=1 d=1") << 1 << WideUnsigned{1} << WideUnsigned{0} << 1.0L;
    QTest::newRow("n=61 d=1, exact") << 61 << WideUnsigned{1} << WideUnsigned{0} << 2305843009213693951.0L;
    QTest::newRow("n=11 d=24") << 11 << WideUnsigned{24} << WideUnsigned{2047 % 24} << 85.0L;
    QTest::newRow("n=130 d=2^65+1, a wide divisor") << 130 << (WideUnsigned{1} << 65) + 1 << WideUnsigned{0} << 0x1p65L;
    QTest::newRow("n=130 d=2^65-3, wide, not a divisor") << 130 << (WideUnsigned{1} << 65) - 3
                                                         << WideUnsigned{8} << 0x8000000000000001p2L; // 2^130 − 1 = (2^65 − 3)(2^65 + 3) + 8
}

void ScanTest::divisionIsExact()
{
    QFETCH(int, n);
    QFETCH(WideUnsigned, divisor);
    QFETCH(WideUnsigned, remainder);
    QFETCH(Extended, quotient);
    const MersenneNumber candidate(static_cast<unsigned>(n));
    QVERIFY(candidate.Remainder(divisor) == remainder);
    QVERIFY(candidate.DividedBy(divisor) == (remainder == 0));
    QCOMPARE(candidate.LongDivision(divisor).quotient, quotient);
}

QTEST_MAIN(ScanTest)
#include "tst_scan.moc"
