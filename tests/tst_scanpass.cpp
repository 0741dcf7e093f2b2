// Whole passes through the window: from n = 65 on the extended Number is 2^n, yet
// the workers search the exact 2^n − 1, record its divisors with their cofactors
// rounded to doubles, and the verdicts follow, from the factorisation or, where it
// is refused, from the scan; and a factorisation in progress never holds up Stop.
#include "FormFixture.h"
#include "Watchdog.h"

#include "factoring/FactorisationCache.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>

namespace {

// The exponent whose factorisation is kept in progress: its pass waits for it.
constexpr int kPendingFactorisationExponent = 263;
// Stop and closing may take this long, a pause a person notices, with room for a
// loaded machine; a worker hears a Stop within 20 ms of processor time.
constexpr qint64 kStopBoundMs = 2000;
// How long a step that needs nothing but a loaded machine's time may take.
constexpr int kGenerousWaitMs = 300'000;
// Each test below, hung, is ended after this.
constexpr std::chrono::minutes kHangLimit{10};

} // namespace

class ScanPassTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useCLocale(); }

    void passOfTheExactCandidate_data();
    void passOfTheExactCandidate();
    void refusedFactorListFallsBackToTheScan_data();
    void refusedFactorListFallsBackToTheScan();
    void stopAndCloseDuringALongFactorisation();
    void passBeyondEveryReachWaitsForStop();
    void stopDuringAPassOfMillionsOfFinds();
};

void ScanPassTest::passOfTheExactCandidate_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("k");
    QTest::addColumn<QList<Extended>>("recorded"); // every worker's entries, ascending
    QTest::addColumn<QString>("verdict");

    const QString perfect = QString::fromUtf8(") - совершенное число!");
    // 2^61 − 1 is prime: only the divisor 1, its cofactor dropped as the candidate.
    const QList<Extended> prime61{1};
    // 2^65 − 1 = 31 · 8191 · 145295143558111; the cofactor of 31 is recorded as its
    // double, 33 below the exact 1190112520884487201.
    const QList<Extended> composite65{1, 31, 8191, 253921, 145295143558111, 4504149450301441, 1190112520884487168};
    // 2^67 − 1 = 193707721 · 761838257287.
    const QList<Extended> composite67{1, 193707721, 761838257287};
    for (int k : {1, 2}) {
        QTest::addRow("n=61 k=%d", k) << 61 << k << prime61 << QString("( n=61 ") + perfect;
        QTest::addRow("n=65 k=%d", k) << 65 << k << composite65 << QString::fromUtf8("Cобств. делителей 7.");
        QTest::addRow("n=67 k=%d", k) << 67 << k << composite67 << QString::fromUtf8("Cобств. делителей 3.");
        QTest::addRow("n=107 k=%d", k) << 107 << k << prime61 << QString("( n=107 ") + perfect;
        QTest::addRow("n=127 k=%d", k) << 127 << k << prime61 << QString("( n=127 ") + perfect;
    }
}

void ScanPassTest::passOfTheExactCandidate()
{
    QFETCH(int, n);
    QFETCH(int, k);
    QFETCH(QList<Extended>, recorded);
    QFETCH(QString, verdict);
    FormFixture form;
    QVERIFY(form.runOnePass(n, k));

    QList<Extended> entries;
    Extended sum = 0;
    for (int i = 0; i < k; ++i) {
        const ThreadClass* worker = form->Threads[i];
        for (std::uint64_t j = 0; j < worker->Delitel_Count; ++j) entries << worker->Delitel[j];
        sum += worker->Delitel_Sum;
    }
    std::ranges::sort(entries);
    QCOMPARE(entries, recorded);
    Extended expectedSum = 0;
    for (const Extended value : recorded) expectedSum += value;
    QCOMPARE(sum, expectedSum);
    QCOMPARE(form->All_Delitel_Count, static_cast<std::int64_t>(recorded.size()));
    const QString completedLine = form->Result_Str.toQString();
    QVERIFY2(completedLine.contains(verdict), qPrintable(completedLine));
    QVERIFY(form.log().contains(completedLine));
}

void ScanPassTest::refusedFactorListFallsBackToTheScan_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QList<int>>("claimed"); // primes, each once
    QTest::addColumn<QList<Extended>>("recorded"); // in the order recorded, one worker

    // 4095 = 3^2 · 5 · 7 · 13: a claim without the second 3 has the wrong product.
    QTest::newRow("n=12 wrong product") << 12 << QList<int>{3, 5, 7, 13}
        << QList<Extended>{1, 3, 1365, 5, 819, 7, 585, 9, 455, 13, 315, 15, 273, 21, 195, 35, 117, 39, 105, 45, 91, 63, 65};
    // 32767 = 7 · 31 · 151: 217 = 7 · 31 gives the right product but is no prime.
    QTest::newRow("n=15 a composite as a prime") << 15 << QList<int>{151, 217}
        << QList<Extended>{1, 7, 4681, 31, 1057, 151, 217};
}

// A claimed factor list that fails its check is never used: the pass scans and
// records the true divisors.
void ScanPassTest::refusedFactorListFallsBackToTheScan()
{
    QFETCH(int, n);
    QFETCH(QList<int>, claimed);
    QFETCH(QList<Extended>, recorded);
    FactorList list;
    for (int p : claimed) list.push_back({Whole(p), 1});
    ClaimFactorisation(static_cast<unsigned>(n), list);
    QVERIFY(TestPassSources().factorisation(static_cast<unsigned>(n), {}, {}).outcome
            == FactorisationCache::Outcome::Unavailable);

    FormFixture form;
    QVERIFY(form.runOnePass(n, 1));
    const ThreadClass* worker = form->Threads[0];
    QList<Extended> entries;
    for (std::uint64_t j = 0; j < worker->Delitel_Count; ++j) entries << worker->Delitel[j];
    QCOMPARE(entries, recorded);
}

// The workers of n = 263 wait for its factorisation; Stop, a new Start and closing
// the window each end them at once, and the factorisation goes on unseen. Nothing
// here counts on the factorisation still running: whatever the search has reached,
// Stop and closing end it within the bound.
void ScanPassTest::stopAndCloseDuringALongFactorisation()
{
    Watchdog watchdog("stopping during a factorisation", kHangLimit);
    KeepFactorisationPending(kPendingFactorisationExponent);
    auto* form = new TMainForm({}, TestPassSources());
    MainForm = form;
    form->Cores_Count = 2;
    form->StartSearch();
    form->Pow = kPendingFactorisationExponent;
    QVERIFY(QTest::qWaitFor([&] { return form->Threads[1] != nullptr; }, kGenerousWaitMs));
    QTest::qWait(300);

    QElapsedTimer clock;
    clock.start();
    form->StopSearch();
    for (int i = 0; i < 2; ++i) form->Threads[i]->WaitFor();
    QVERIFY2(clock.elapsed() < kStopBoundMs, qPrintable(QString("Stop took %1 ms").arg(clock.elapsed())));
    QCOMPARE(form->Memo->Lines().last(), QString::fromUtf8("Поиск прерван!"));

    const qsizetype linesBefore = form->Memo->Lines().size();
    form->StartSearch(); // again: the same exponent, still being factored
    form->Pow = kPendingFactorisationExponent;
    QVERIFY(QTest::qWaitFor([&] { return form->Memo->Lines().size() > linesBefore; }, kGenerousWaitMs));
    QTest::qWait(300);
    clock.restart();
    QVERIFY(form->close());
    delete form;
    MainForm = nullptr;
    QVERIFY2(clock.elapsed() < kStopBoundMs, qPrintable(QString("closing took %1 ms").arg(clock.elapsed())));
}

// Without the factorisation of 2^300 − 1 the slices of n = 300, past the scan's 128
// bits, have no source: the pass never ends in a verdict; Stop ends it.
void ScanPassTest::passBeyondEveryReachWaitsForStop()
{
    Watchdog watchdog("stopping a pass beyond every reach", kHangLimit);
    WithholdFactorisation(300);
    FormFixture form;
    form->Cores_Count = 2;
    form->StartSearch();
    form->Pow = 300;
    QVERIFY(QTest::qWaitFor([&] { return form->Threads[1] != nullptr; }, kGenerousWaitMs));
    QTest::qWait(500);
    QVERIFY(!form->Result_Shown);
    QCOMPARE(form->All_Delitel_Count, std::int64_t{0});

    QElapsedTimer clock;
    clock.start();
    form->StopSearch();
    for (int i = 0; i < 2; ++i) form->Threads[i]->WaitFor();
    QVERIFY2(clock.elapsed() < kStopBoundMs, qPrintable(QString("Stop took %1 ms").arg(clock.elapsed())));
    QCOMPARE(form.log().last(), QString::fromUtf8("Поиск прерван!"));
}

// 2^240 − 1 has millions of divisors below its root: Stop ends the listing among
// them at once.
void ScanPassTest::stopDuringAPassOfMillionsOfFinds()
{
    Watchdog watchdog("stopping a pass of millions of finds", kHangLimit);
    FormFixture form;
    form->Cores_Count = 2;
    form->StartSearch();
    form->Pow = 240;
    QVERIFY(QTest::qWaitFor([&] { return form->All_Delitel_Count > 1000; }, kGenerousWaitMs));

    QElapsedTimer clock;
    clock.start();
    form->StopSearch();
    for (int i = 0; i < 2; ++i) form->Threads[i]->WaitFor();
    QVERIFY2(clock.elapsed() < kStopBoundMs, qPrintable(QString("Stop took %1 ms").arg(clock.elapsed())));
    QVERIFY(!form->Result_Shown);
}

QTEST_MAIN(ScanPassTest)
#include "tst_scanpass.moc"
