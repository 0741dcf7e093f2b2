// The search engine driven through the window's state: slices of a launch, what
// each worker records, pass totals and verdict lines, how Stop and verdicts meet,
// and what the workers tell of a pass's end before it.
#include "FormFixture.h"
#include "LinearDuplicateRule.h"
#include "LogPatterns.h"
#include "Watchdog.h"
#include "ui/PassOutlook.h"
#include "search/FindsRate.h"
#include "numbertheory/KnownFactorisations.h"
#include "numbertheory/PassSlices.h"
#include "numbertheory/WholeNumber.h"

#include <QRegularExpression>

#include <cmath>
#include <map>
#include <memory>
#include <thread>

namespace {

Extended twoTo(int n)
{
    return std::ldexp(static_cast<Extended>(1), n);
}

QString line(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// n = 127: a pass that cannot end within any test. Its factorisation is withheld
// in this program, so its workers scan, and the scan's slice reaches 2^63.5.
constexpr int kLongPassExponent = 127;
constexpr int kLongPassIndex = kLongPassExponent - 1;
const QString kLongPassCandidate = QStringLiteral("1.70141183460469E38");

// Waits on the interface thread without running the event loop, so no
// synchronized call is served meanwhile.
template <class Predicate>
void spinUntil(Predicate done)
{
    while (!done()) std::this_thread::yield();
}

// Serves the workers' synchronized calls on this thread, without the event loop,
// until done.
template <class Predicate>
void serveUntil(Predicate done)
{
    while (!done()) {
        CheckSynchronize();
        std::this_thread::yield();
    }
}

const QString kDateTime = QStringLiteral("\\d{1,2} \\w{3} \\d{4} ") + kTimePattern;

// The rule's result for a positive whole extended real, from exact integer
// arithmetic: the value's bits rounded to 53, nearest with ties to even, at any size.
Whole ExactlyRoundedToDoubleBits(const Whole& value)
{
    const auto bits = static_cast<long>(mpz_sizeinbase(value.get_mpz_t(), 2));
    if (bits <= 53) return value;
    const long dropped = bits - 53;
    Whole kept, rest, half = 1;
    mpz_fdiv_q_2exp(kept.get_mpz_t(), value.get_mpz_t(), static_cast<mp_bitcnt_t>(dropped));
    mpz_fdiv_r_2exp(rest.get_mpz_t(), value.get_mpz_t(), static_cast<mp_bitcnt_t>(dropped));
    half <<= static_cast<mp_bitcnt_t>(dropped - 1);
    if (rest > half || (rest == half && mpz_odd_p(kept.get_mpz_t()))) ++kept;
    return kept << static_cast<mp_bitcnt_t>(dropped);
}

// The prime powers of 2^n − 1 from the built-in tables, equal primes merged.
std::map<Whole, unsigned> TabledPowers(unsigned n)
{
    const FactorList claim = KnownFactorisations::Embedded().Claim(n).value();
    std::map<Whole, unsigned> powers;
    for (const PrimePower& power : claim) powers[power.prime] += power.exponent;
    return powers;
}

// The divisors of 2^n − 1 from the built-in tables, ascending.
std::vector<Whole> TabledDivisors(unsigned n)
{
    std::vector<Whole> divisors{1};
    for (const auto& [prime, exponent] : TabledPowers(n)) {
        const std::size_t before = divisors.size();
        Whole power = 1;
        for (unsigned e = 1; e <= exponent; ++e) {
            power *= prime;
            for (std::size_t i = 0; i < before; ++i) divisors.push_back(divisors[i] * power);
        }
    }
    std::ranges::sort(divisors);
    return divisors;
}

// The values a pass of 2^n − 1 records, by the duplicate rule in its plain form,
// worker by worker over the pass's slices: every divisor up to the limit, in order,
// with its exact cofactor rounded to the extended real.
qint64 ReferenceCount(unsigned n, const TMainForm& form)
{
    const Whole candidate = MersenneWhole(n);
    qint64 count = 0;
    const std::vector<Whole> divisors = TabledDivisors(n);
    for (int i = 0; i < form.Cores_Count; ++i) {
        const Whole start = WholeFromExtended(form.Threads[i]->Start_Num), end = WholeFromExtended(form.Threads[i]->End_Num);
        LinearDuplicateRule rule;
        for (const Whole& d : divisors)
            if (d > start && d <= end)
                rule.Add(FloorOfDouble(ExtendedNearest(d)), FloorOfDouble(ExtendedNearest(candidate / d)), form.Number);
        count += static_cast<qint64>(rule.count);
    }
    return count;
}

bool IsPrimeExponent(int n)
{
    if (n < 2) return false;
    for (int q = 2; q * q <= n; ++q)
        if (n % q == 0) return false;
    return true;
}

} // namespace

class EngineTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        useCLocale();
        WithholdFactorisation(kLongPassExponent);
    }

    void slicesOfALaunch_data();
    void slicesOfALaunch();
    void workerRecords_data();
    void workerRecords();
    void passTotals_data();
    void passTotals();
    void verdictLines_data();
    void verdictLines();
    void searchRunsFromExponentToExponent();
    void countsGoOnPastTheTableAndThirtyTwoBits_data();
    void countsGoOnPastTheTableAndThirtyTwoBits();
    void workerRecordsTheFindsOfItsSlice_data();
    void workerRecordsTheFindsOfItsSlice();
    void duplicateRuleEqualsTheLinearOne_data();
    void duplicateRuleEqualsTheLinearOne();
    void stopDuringPassLeavesNoVerdict();
    void verdictAfterStopChangesNothing();
    void verdictAfterStopAndRestartChangesNothing();
    void workersEndingTogetherGiveOneVerdict();
    void restartEndsAWorkerInTheMiddleOfItsSlice();
    void destroyingARunningWorkerEndsItFirst();
    void findsToComeAreThoseOfTheTrialDivision_data();
    void findsToComeAreThoseOfTheTrialDivision();
    void outlookWords_data();
    void outlookWords();
    void timeLeftIsTheLastWorkersEnd_data();
    void timeLeftIsTheLastWorkersEnd();
    void rateFollowsTheListingsLaterPart();
    void floorOfDoubleIsExactRounding_data();
    void floorOfDoubleIsExactRounding();
    void passesAcrossTheExponents_data();
    void passesAcrossTheExponents();
    void passBeyondTheTablesIsToldAtOnce_data();
    void passBeyondTheTablesIsToldAtOnce();
};

void EngineTest::slicesOfALaunch_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("k");
    QTest::addColumn<Extended>("sqrtNumber");
    QTest::addColumn<QList<Extended>>("ends"); // End_Num of each worker; Start_Num is the previous end

    QTest::newRow("n=3 k=1") << 3 << 1 << Extended(2) << QList<Extended>{2};
    QTest::newRow("n=3 k=4") << 3 << 4 << Extended(2) << QList<Extended>{0, 1, 1, 2};
    QTest::newRow("n=1 k=2") << 1 << 2 << Extended(1) << QList<Extended>{0, 1};
    QTest::newRow("n=7 k=3") << 7 << 3 << Extended(11) << QList<Extended>{3, 7, 11};
    QTest::newRow("n=54 k=1 root rounds up") << 54 << 1 << twoTo(27) << QList<Extended>{twoTo(27)};
    QTest::newRow("n=64 k=2") << 64 << 2 << twoTo(32) << QList<Extended>{twoTo(31), twoTo(32)};
    const Extended exactThird = std::floor(twoTo(60) / 3);
    const Extended exactTwoThirds = std::floor(twoTo(61) / 3);
    QTest::newRow("n=120 k=3 double-rounded boundaries")
        << 120 << 3 << twoTo(60) << QList<Extended>{exactThird - 21, exactTwoThirds - 42, twoTo(60)};
}

// A launch outside a running search: the workers leave at once, the slices stay.
void EngineTest::slicesOfALaunch()
{
    QFETCH(int, n);
    QFETCH(int, k);
    QFETCH(Extended, sqrtNumber);
    QFETCH(QList<Extended>, ends);
    FormFixture form;
    form->Pow = n;
    form->Cores_Count = static_cast<std::uint16_t>(k);
    form->Timer1Timer(form->Timer1);

    QCOMPARE(form->Sqrt_Number, sqrtNumber);
    Extended start = 0;
    for (int i = 0; i < k; ++i) {
        QCOMPARE(form->Threads[i]->Thread_Num, i);
        QCOMPARE(form->Threads[i]->Start_Num, start);
        QCOMPARE(form->Threads[i]->End_Num, ends[i]);
        QCOMPARE(form->Threads[i]->Pass_Pow, Extended(n));
        start = ends[i];
    }
    QVERIFY(form->Threads[k] == nullptr);
}

void EngineTest::workerRecords_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("k");
    QTest::addColumn<QList<QList<Extended>>>("recorded"); // per worker, in order
    QTest::addColumn<QList<Extended>>("sums");

    QTest::newRow("n=1 k=1") << 1 << 1 << QList<QList<Extended>>{{1}} << QList<Extended>{1};
    QTest::newRow("n=1 k=2") << 1 << 2 << QList<QList<Extended>>{{}, {1}} << QList<Extended>{0, 1};
    QTest::newRow("n=3 k=1") << 3 << 1 << QList<QList<Extended>>{{1}} << QList<Extended>{1};
    QTest::newRow("n=3 k=2") << 3 << 2 << QList<QList<Extended>>{{1}, {}} << QList<Extended>{1, 0};
    QTest::newRow("n=4 k=1") << 4 << 1 << QList<QList<Extended>>{{1, 3, 5}} << QList<Extended>{9};
    QTest::newRow("n=4 k=2") << 4 << 2 << QList<QList<Extended>>{{1}, {3, 5}} << QList<Extended>{1, 8};
    QTest::newRow("n=11 k=1") << 11 << 1 << QList<QList<Extended>>{{1, 23, 89}} << QList<Extended>{113};
    QTest::newRow("n=11 k=2") << 11 << 2 << QList<QList<Extended>>{{1}, {23, 89}} << QList<Extended>{1, 112};
    QTest::newRow("n=15 k=1") << 15 << 1 << QList<QList<Extended>>{{1, 7, 4681, 31, 1057, 151, 217}}
                              << QList<Extended>{6145};
    QTest::newRow("n=15 k=2") << 15 << 2 << QList<QList<Extended>>{{1, 7, 4681, 31, 1057}, {151, 217}}
                              << QList<Extended>{5777, 368};
}

void EngineTest::workerRecords()
{
    QFETCH(int, n);
    QFETCH(int, k);
    QFETCH(QList<QList<Extended>>, recorded);
    QFETCH(QList<Extended>, sums);
    FormFixture form;
    QVERIFY(form.runOnePass(n, k));

    std::int64_t allCount = 0;
    QString tallies;
    for (int i = 0; i < k; ++i) {
        const ThreadClass* worker = form->Threads[i];
        QCOMPARE(worker->Delitel_Count.load(), static_cast<std::uint64_t>(recorded[i].size()));
        for (int j = 0; j < recorded[i].size(); ++j) QCOMPARE(worker->Delitel[j], recorded[i][j]);
        QCOMPARE(worker->Delitel_Sum, sums[i]);
        allCount += recorded[i].size();
        // What the reports showed is what the worker recorded, once its pass is over.
        QCOMPARE(form->Shown_Tallies[i], worker->Delitel_Count.load());
        tallies += QStringLiteral("%1 | ").arg(recorded[i].size());
    }
    QCOMPARE(form->All_Delitel_Count, allCount);
    if (allCount > 0) QCOMPARE(form->FoundedDelitel_ST->text(), tallies);
}

void EngineTest::passTotals_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("k");
    QTest::addColumn<Extended>("total");
    QTest::addColumn<int>("count");

    const struct { int n; Extended total; int count; } table[] = {
        {1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 9, 3}, {5, 1, 1}, {6, 41, 5}, {7, 1, 1},
        {8, 177, 7}, {11, 113, 3}, {12, 4641, 23}, {13, 1, 1},
    };
    for (const auto& row : table)
        for (int k : {1, 2, 3})
            QTest::addRow("n=%d k=%d", row.n, k) << row.n << k << row.total << row.count;
}

void EngineTest::passTotals()
{
    QFETCH(int, n);
    QFETCH(int, k);
    QFETCH(Extended, total);
    QFETCH(int, count);
    FormFixture form;
    QVERIFY(form.runOnePass(n, k));

    Extended sum = 0;
    for (int i = 0; i < k; ++i) sum += form->Threads[i]->Delitel_Sum;
    QCOMPARE(sum, total);
    QCOMPARE(form->All_Delitel_Count, std::int64_t{count});
    QCOMPARE(form->Pow, Extended(n + 1));
    QVERIFY(form->Timer1->Enabled());
}

void EngineTest::verdictLines_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("patterns"); // the log after the processor-count line

    const QString dashes(23, QLatin1Char('-'));
    QTest::newRow("n=1 not perfect: 1 is not a prime")
        << 1 << QStringList{openingPattern("1") + line(" :\\( Число 1 не является совершенным\\. Cобств\\. делителей 1\\. Время финиша: ") + kDateTime + "$"};
    QTest::newRow("n=4 not perfect")
        << 4 << QStringList{openingPattern("15") + line(" :\\( Число 120 не является совершенным\\. Cобств\\. делителей 3\\. Время финиша: ") + kDateTime + "$"};
    QTest::newRow("n=5 perfect")
        << 5 << QStringList{"^" + dashes + "$",
                            openingPattern("31") + line("Ура! Число 496, \\( n=5 \\) - совершенное число! Время финиша: ") + kDateTime + "$",
                            "^" + dashes + "$"};
    QTest::newRow("n=31 perfect, scientific")
        << 31 << QStringList{"^" + dashes + "$",
                             openingPattern("2147483647") + line("Ура! Число 2\\.30584300813995E18, \\( n=31 \\) - совершенное число! Время финиша: ") + kDateTime + "$",
                             "^" + dashes + "$"};
}

void EngineTest::verdictLines()
{
    QFETCH(int, n);
    QFETCH(QStringList, patterns);
    FormFixture form;
    QVERIFY(form.runOnePass(n, 1));

    const QStringList log = form.log();
    QCOMPARE(log.size(), patterns.size() + 1);
    for (int i = 0; i < patterns.size(); ++i)
        QVERIFY2(QRegularExpression(patterns[i]).match(log[i + 1]).hasMatch(), qPrintable(log[i + 1]));
    QVERIFY(log[0].startsWith(line("Количество ядер в системе: ")));
    QVERIFY(log.contains(form->Result_Str.toQString()));
}

// The timer alone carries the search from pass to pass.
void EngineTest::searchRunsFromExponentToExponent()
{
    FormFixture form;
    form->Cores_Count = 2;
    form->Pow = 1;
    form->StartSearch();
    QVERIFY(QTest::qWaitFor([&] { return form->Pow >= 14; }, 120'000));
    form->StopSearch();

    QStringList verdicts;
    for (const QString& entry : form.log())
        if (entry.contains(line("Время финиша"))) verdicts << entry;
    QCOMPARE(verdicts.size(), 13);
    const int notPerfectCounts[] = {1, 0, 0, 3, 0, 5, 0, 7, 3, 7, 3, 23, 0}; // 0: perfect; 1 is not a prime
    for (int n = 1; n <= 13; ++n) {
        const QString& verdict = verdicts[n - 1];
        const int count = notPerfectCounts[n - 1];
        QVERIFY2(verdict.contains(line("числа %1....").arg((1 << n) - 1)), qPrintable(verdict));
        if (count == 0)
            QVERIFY2(verdict.contains(line(", ( n=%1 ) - совершенное число!").arg(n)), qPrintable(verdict));
        else
            QVERIFY2(verdict.contains(line("Cобств. делителей %1.").arg(count)), qPrintable(verdict));
    }
    QCOMPARE(form.log().last(), line("Поиск прерван!"));
}

void EngineTest::countsGoOnPastTheTableAndThirtyTwoBits_data()
{
    QTest::addColumn<quint64>("workerCount"); // values the worker recorded before the find
    QTest::newRow("the table's last slot") << quint64{ThreadClass::kDelitelCapacity - 1};
    QTest::newRow("past 32 bits") << quint64{0xFFFF'FFFF};
}

// A find past the table is counted and summed without overrunning it, and the counts
// do not wrap where 32-bit ones would, neither the worker's nor the pass's as the
// displays read it; the verdict prints the pass's count whole.
void EngineTest::countsGoOnPastTheTableAndThirtyTwoBits()
{
    QFETCH(quint64, workerCount);
    FormFixture form;
    form->Number = 15;
    form->Cores_Count = 1;
    auto* worker = new ThreadClass;
    form->Threads[0] = worker; // the window disposes of it
    worker->Delitel_Count = workerCount;
    worker->AddDelitel(3, 5);
    ThreadClass::DrawReports(form.form());

    if (workerCount < ThreadClass::kDelitelCapacity) QCOMPARE(worker->Delitel[workerCount], Extended(3));
    QCOMPARE(worker->Delitel_Count.load(), workerCount + 2);
    QCOMPARE(worker->Delitel_Sum, Extended(8));
    const auto passCount = static_cast<std::int64_t>(workerCount + 2);
    QCOMPARE(form->All_Delitel_Count, passCount);
    const QString verdict = SearchEngine::VerdictText(false, 4, 15, form->All_Delitel_Count, "F"_a).toQString();
    QVERIFY2(verdict.contains(line("Cобств. делителей %1. ").arg(passCount)), qPrintable(verdict));
}

void EngineTest::workerRecordsTheFindsOfItsSlice_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<Extended>("start");
    QTest::addColumn<Extended>("end");
    QTest::addColumn<QList<Extended>>("recorded");

    QTest::newRow("n=11, while the window shows n=4") << 11 << Extended(0) << Extended(45) << QList<Extended>{1, 23, 89};
    // (2^62 − 1)/3 is exact in 64 bits; its double lies 85 below it.
    QTest::newRow("n=62 at 3") << 62 << Extended(2) << Extended(3) << QList<Extended>{3, 1537228672809129216.0L};
    // (2^182 − 1)/2731 has the bits 0 1111111111 after its 53rd: at 64 bits it rounds
    // up to a tie at 53, which goes to even, up again; straight to a double it would
    // go down, 2^118 lower.
    QTest::newRow("n=182 at 2731, rounded through the extended real")
        << 182 << Extended(2730) << Extended(2731) << QList<Extended>{2731, 0xbffa002ffe801000p107L};
}

// A worker given a slice by hand, while the window's Pow is another: it searches the
// exponent it was given with its slice, and records each divisor with the floor of
// its cofactor rounded to the extended real and then to a double.
void EngineTest::workerRecordsTheFindsOfItsSlice()
{
    QFETCH(int, n);
    QFETCH(Extended, start);
    QFETCH(Extended, end);
    QFETCH(QList<Extended>, recorded);
    FormFixture form;
    form.runTicksByHand();
    form->Pow = 4;
    form->Number = PassCandidate(n);
    form->Cores_Count = 1;
    form->Active_Threads = 1;
    form->Started = true;
    auto* worker = new ThreadClass();
    form->Threads[0] = worker; // the window owns it from here
    worker->Start_Num = start;
    worker->End_Num = end;
    worker->Pass_Pow = n;
    worker->Resume();
    QVERIFY(QTest::qWaitFor([&] { return form->Result_Shown; }, 120'000));

    QCOMPARE(worker->Delitel_Count.load(), static_cast<std::uint64_t>(recorded.size()));
    for (int j = 0; j < recorded.size(); ++j) QCOMPARE(worker->Delitel[j], recorded[j]);
}

// Each row: the candidate, the exponent and end of the slice the rule is opened for
// (0: never opened, so it keeps every divisor), how many finds come first, and the
// finds (divisor, cofactor) in a slice's order, whose outcomes the two rules must
// agree on, value by value.
void EngineTest::duplicateRuleEqualsTheLinearOne_data()
{
    QTest::addColumn<Extended>("number");
    QTest::addColumn<int>("n");
    QTest::addColumn<Extended>("end");
    QTest::addColumn<int>("prefill");
    QTest::addColumn<QList<QList<Extended>>>("finds");

    const Extended e53 = twoTo(53), e60 = twoTo(60), e61 = twoTo(61);
    QTest::newRow("n=15") << Extended(32767) << 15 << Extended(181) << 0
                          << QList<QList<Extended>>{{1, 32767}, {7, 4681}, {31, 1057}, {151, 217}};
    // Past the root, the cofactor of 9 is the divisor 7, recorded before the last one.
    QTest::newRow("n=6, a slice past the root")
        << Extended(63) << 6 << Extended(9) << 0 << QList<QList<Extended>>{{1, 63}, {3, 21}, {7, 9}, {9, 7}};
    QTest::newRow("square root") << Extended(9) << 0 << Extended(0) << 0 << QList<QList<Extended>>{{1, 9}, {3, 3}};
    // Above 2^53 neighbouring whole numbers round to one double (ties to even).
    QTest::newRow("double rounding")
        << (twoTo(62) - 1) << 0 << Extended(0) << 0
        << QList<QList<Extended>>{{3, e60 + 200}, {5, e60 + 129}, {7, e60 + 128}, {9, e60 + 1},  {11, e53 + 4},
                                  {13, e53 + 3},  {15, e53 + 2},  {17, e53 + 1},  {19, e53},     {21, 21},
                                  {23, 7.75L},    {25, 7.25L},    {29, 0},        {31, -0.0L}};
    // The cofactor of 1 is the candidate; values that round to its double count as it.
    QTest::newRow("candidate")
        << (e61 - 1) << 0 << Extended(0) << 0
        << QList<QList<Extended>>{{1, e61 - 1}, {3, e61 - 100}, {5, e61 - 129}, {7, e61 - 301}, {9, e61 - 384}};
    // 49,999 finds record 99,998 values; the table then fills, and what comes past
    // its end is still compared: the divisor just recorded, the last cofactor, a
    // divisor recorded past the end, and one recorded long before.
    QTest::newRow("past the table's end")
        << Extended(1e15L) << 0 << Extended(0) << 49'999
        << QList<QList<Extended>>{{1000001, 1000009}, {1000003, 1000003}, {1000005, 1000003},
                                  {1000007, 1000005}, {1000009, 999999},  {1000011, 999999},
                                  {1000013, 7}};
}

void EngineTest::duplicateRuleEqualsTheLinearOne()
{
    QFETCH(Extended, number);
    QFETCH(int, n);
    QFETCH(Extended, end);
    QFETCH(int, prefill);
    QFETCH(QList<QList<Extended>>, finds);
    FormFixture form;
    form->Number = number;
    auto worker = std::make_unique<ThreadClass>();
    worker->Pass_Pow = n;
    worker->End_Num = end;
    worker->NameThread();
    LinearDuplicateRule reference;
    const auto add = [&](Extended a, Extended b) {
        worker->AddDelitel(a, b);
        reference.Add(a, b, number);
        QCOMPARE(worker->Delitel_Count.load(), reference.count);
    };
    for (int i = 0; i < prefill; ++i) add(2 * i + 1, 1e12L - 2 * i);

    for (const QList<Extended>& find : finds) {
        add(find[0], find[1]);
        const QByteArray where = QByteArray::number(static_cast<double>(find[0]), 'f', 0);
        QVERIFY2(worker->Delitel_Count == reference.count, where);
        QVERIFY2(worker->Delitel_Sum == reference.sum, where);
    }
    const std::size_t tabled = std::min<std::size_t>(reference.kept.size(), ThreadClass::kDelitelCapacity);
    for (std::size_t i = 0; i < tabled; ++i) QCOMPARE(worker->Delitel[i], reference.kept[i]);
}

// A long pass stopped in the middle: its opening line stays, Stop's line follows,
// and no verdict ever comes.
void EngineTest::stopDuringPassLeavesNoVerdict()
{
    FormFixture form;
    form->Start_Pow_CB->SetItemIndex(kLongPassIndex);
    form->Start_Pow_CBChange(form->Start_Pow_CB);
    form->StartSearch();
    QVERIFY(QTest::qWaitFor([&] { return form->Threads[0] && form->Thread_Pos[0].load() > 0; }, 60'000));
    form->StopSearch();
    form->Threads[0]->WaitFor();
    QTest::qWait(50);

    const QStringList log = form.log();
    QCOMPARE(log.size(), 3);
    QVERIFY(QRegularExpression(openingPattern(kLongPassCandidate) + "$").match(log[1]).hasMatch());
    QCOMPARE(log[2], line("Поиск прерван!"));
    QCOMPARE(form->Pow, Extended(kLongPassExponent));
    QVERIFY(!form->Timer1->Enabled());
    QVERIFY(!form->Result_Shown);
    QVERIFY(form->Active_Threads.load() > 0);
}

// n = 1 with one worker: the slice is (0, 1] and its one divisor is found after the
// worker's last test of Started. With the event loop held back, the worker records
// it and waits to show it; a Stop made now comes before the verdict.
void EngineTest::verdictAfterStopChangesNothing()
{
    FormFixture form;
    form->Start_Pow_CB->SetItemIndex(0);
    form->Pow = 1;
    form->StartSearch();
    form->Timer1Timer(form->Timer1);   // its first tick, at once
    spinUntil([&] { return form->Threads[0]->Delitel_Count.load() == 1; });
    form->StopSearch();
    form->Threads[0]->WaitFor();       // serves the find's reports and the verdict

    const QStringList log = form.log();
    QCOMPARE(log.size(), 3);
    QCOMPARE(log[2], line("Поиск прерван!"));
    QCOMPARE(form->Pow, Extended(1));
    QVERIFY(!form->Timer1->Enabled());
    QVERIFY(!form->Result_Shown);
}

void EngineTest::verdictAfterStopAndRestartChangesNothing()
{
    FormFixture form;
    form->Start_Pow_CB->SetItemIndex(0);
    form->Pow = 1;
    form->StartSearch();
    form->Timer1Timer(form->Timer1);
    spinUntil([&] { return form->Threads[0]->Delitel_Count.load() == 1; });
    form->StopSearch();
    form->StartSearch(); // again, before the verdict has run
    form->Threads[0]->WaitFor();

    QStringList log = form.log();
    QCOMPARE(log.size(), 3);
    QCOMPARE(log[2], line("Поиск прерван!"));
    QCOMPARE(form->Pow, Extended(1));
    QVERIFY(form->Timer1->Enabled()); // the new search's first tick is still to come
    QVERIFY(QTest::qWaitFor([&] { return form->Result_Shown; }, 60'000));
    log = form.log();
    QCOMPARE(log[2], line("Поиск прерван!"));
    QVERIFY2(log[3].contains(line("Начинаем поиск делителей числа 1.... :( Число 1 не является совершенным")), qPrintable(log[3]));
}

// Many workers with empty slices count down at nearly the same moment.
void EngineTest::workersEndingTogetherGiveOneVerdict()
{
    for (int round = 0; round < 20; ++round) {
        FormFixture form;
        QVERIFY(form.runOnePass(1, 8));
        QTest::qWait(5);
        QCOMPARE(form.log().size(), 2); // processor count, then the verdict: 1 is not prime
        QCOMPARE(form->Pow, Extended(2));
    }
}

// A worker of a long pass is in the middle of its slice while the user stops and
// starts again: the new search's first launch must not wait for the old slice.
void EngineTest::restartEndsAWorkerInTheMiddleOfItsSlice()
{
    FormFixture form;
    form->Start_Pow_CB->SetItemIndex(kLongPassIndex);
    form->Start_Pow_CBChange(form->Start_Pow_CB);
    form->StartSearch();
    form->Timer1Timer(form->Timer1);
    serveUntil([&] { return form->Thread_Pos[0].load() > 0; });
    form->StopSearch();
    form->StartSearch();
    form->Timer1Timer(form->Timer1);   // disposes of the old worker, then launches

    QVERIFY(form->Threads[0] != nullptr);
    const QStringList log = form.log();
    QCOMPARE(log.size(), 4);
    QCOMPARE(log[2], line("Поиск прерван!"));
    QVERIFY(log[3].contains(line("Начинаем поиск делителей числа ") + kLongPassCandidate + "...."));
}

// A worker destroyed while its pass runs, in the middle of its slice, ends before
// its members go: its destructor asks it to end and waits for it.
void EngineTest::destroyingARunningWorkerEndsItFirst()
{
    Watchdog watchdog("destroying a running worker");
    FormFixture form;
    form.launchOnePass(kLongPassExponent, 1);
    serveUntil([&] { return form->Thread_Pos[0].load() > 0; });
    delete form->Threads[0];
    form->Threads[0] = nullptr;
    QVERIFY(!form->Result_Shown);
    QCOMPARE(form.log().size(), 2);
}

void EngineTest::findsToComeAreThoseOfTheTrialDivision_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("k");
    QTest::newRow("n=36, one worker") << 36 << 1;
    QTest::newRow("n=40, two workers") << 40 << 2;
    QTest::newRow("n=48, three workers") << 48 << 3;
}

// The finds counted from the factorisation before the listing, told to the window,
// equal the divisors of 2^n - 1 that literal trial division finds up to the search
// limit, and the finds the workers report; at the verdict none are left to come.
void EngineTest::findsToComeAreThoseOfTheTrialDivision()
{
    QFETCH(int, n);
    QFETCH(int, k);
    const std::uint64_t candidate = (std::uint64_t{1} << n) - 1;
    const auto limit = static_cast<std::uint64_t>(PassSearchLimit(PassCandidate(n)));
    std::int64_t divisors = 0;
    for (std::uint64_t d = 1; d <= limit; ++d) divisors += candidate % d == 0 ? 1 : 0;

    FormFixture form;
    QVERIFY(form.runOnePass(n, k));
    QCOMPARE(form->All_Finds_Count, divisors);
    QStringList told;
    for (const AnsiString& sentence : form->OutlookWords("«Стоп!»"_a)) told << sentence.toQString();
    QCOMPARE(told, QStringList{line("Найдено пар «делитель и частное»: %1 из %1; по их темпу осталось около 00:00:00.").arg(divisors)});
}

void EngineTest::outlookWords_data()
{
    QTest::addColumn<bool>("awaiting");     // a worker waits for the factorisation
    QTest::addColumn<int>("findsToCome");   // -1: not every slice counted
    QTest::addColumn<int>("reported");      // finds reported so far
    QTest::addColumn<double>("seconds");    // since the listing began
    QTest::addColumn<bool>("beyondReach");
    QTest::addColumn<bool>("unavailable"); // the factorisation cannot be had: the pass scans
    QTest::addColumn<QStringList>("words");

    const QString beyond = line("Степень n = 300 вне досягаемости поиска.");
    const QString why = line("Разложить 2^300 - 1 на простые множители не удалось, а перебор делителей не считает "
                             "дальше 128 бит.");
    const QString ends = line("Этот проход не закончится никогда; его завершает «Стоп!».");
    const QString awaiting = line("Ждём разложения 2^300 - 1 на простые множители.");
    QTest::newRow("nothing known") << false << -1 << 0 << 0.0 << false << false << QStringList{};
    QTest::newRow("awaiting the factorisation") << true << -1 << 0 << 5.0 << false << false << QStringList{awaiting};
    QTest::newRow("not every slice counted") << false << -1 << 3 << 5.0 << false << false << QStringList{};
    const auto pairs = [](const char* found) { return QStringList{line("Найдено пар «делитель и частное»: ") + line(found)}; };
    QTest::newRow("no find yet: no rate") << false << 30 << 0 << 5.0 << false << false << pairs("0 из 30.");
    QTest::newRow("a third in 10 s") << false << 30 << 10 << 10.0 << false << false
                                     << pairs("10 из 30; по их темпу осталось около 00:00:20.");
    QTest::newRow("all found") << false << 30 << 30 << 10.0 << false << false
                               << pairs("30 из 30; по их темпу осталось около 00:00:00.");
    QTest::newRow("days to come") << false << 1000000 << 1 << 1.0 << false << false
                                  << pairs("1 из 1000000; по их темпу осталось около 277:46:39.");
    QTest::newRow("the factoriser failed: the pass scans")
        << false << -1 << 0 << 5.0 << false << true
        << QStringList{line("Разложение 2^300 - 1 на простые множители недоступно: процесс разложения не запустился "
                            "или завершился сбоем; проход перебирает делители.")};
    QTest::newRow("beyond reach") << true << -1 << 0 << 5.0 << true << false << QStringList{beyond, why, ends};
}

// What the tooltips and the console's progress line add, from what the workers told.
void EngineTest::outlookWords()
{
    QFETCH(bool, awaiting);
    QFETCH(int, findsToCome);
    QFETCH(int, reported);
    QFETCH(double, seconds);
    QFETCH(bool, beyondReach);
    QFETCH(bool, unavailable);
    QFETCH(QStringList, words);

    constexpr TDateTime kListingBegan = 1; // small, so the seconds after it are exact enough
    PassOutlook outlook;
    outlook.Open(300);
    if (beyondReach) outlook.MarkBeyondReach();
    PassMoment moment;
    moment.awaitingFactorisation = awaiting;
    if (findsToCome >= 0) moment.findsToCome = findsToCome;
    moment.findsReported = reported;
    moment.listingBegan = kListingBegan;
    moment.now = kListingBegan + seconds / 86400;
    moment.workerCount = 1;
    moment.workers[0] = {findsToCome, reported, kListingBegan, std::nullopt};
    if (unavailable) moment.factorisationMissing = FactorisationCache::Reason::Failed;
    QStringList told;
    for (const AnsiString& sentence : outlook.Words(moment, "«Стоп!»"_a)) told << sentence.toQString();
    QCOMPARE(told, words);
}

void EngineTest::timeLeftIsTheLastWorkersEnd_data()
{
    // Two workers; the clock stands at 10 s after the first listing began. Each
    // worker: finds to come, finds shown, seconds when its listing began, and
    // where given, the second and the finds shown of the sample its rate is
    // measured from.
    QTest::addColumn<QList<int>>("worker0");
    QTest::addColumn<QList<int>>("worker1");
    QTest::addColumn<double>("leftSeconds"); // negative: no estimate
    QTest::newRow("worker 1 ended: worker 0 alone, at its own rate")
        << QList<int>{100, 25, 0} << QList<int>{5, 5, 0} << 30.0;
    QTest::newRow("both listing: the slower one's end")
        << QList<int>{100, 50, 0} << QList<int>{10, 2, 0} << 40.0;
    QTest::newRow("a worker whose listing began later, at its own rate")
        << QList<int>{100, 90, 0} << QList<int>{10, 3, 4} << 14.0;
    QTest::newRow("an empty slice waits for nothing")
        << QList<int>{40, 20, 0} << QList<int>{0, 0, 0} << 10.0;
    QTest::newRow("every find shown") << QList<int>{4, 4, 0} << QList<int>{6, 6, 0} << 0.0;
    QTest::newRow("a worker with finds to come and none shown yet: no rate")
        << QList<int>{100, 50, 0} << QList<int>{10, 0, 0} << -1.0;
    QTest::newRow("a slice not yet counted: no estimate")
        << QList<int>{100, 50, 0} << QList<int>{-1, 0, 0} << -1.0;
    QTest::newRow("a rate that changed: the rate since the sample")
        << QList<int>{100, 50, 0, 6, 30} << QList<int>{5, 5, 0} << 10.0;
    QTest::newRow("no find since the sample: the whole listing's rate")
        << QList<int>{100, 25, 0, 8, 25} << QList<int>{5, 5, 0} << 30.0;
}

// The pass ends when its last worker does: the time left is the longest, over the
// workers with finds still to come, of each one's at its own rate. Over all finds
// at the pass's rate, the first row would say 25 s and the second 14.6 s.
void EngineTest::timeLeftIsTheLastWorkersEnd()
{
    QFETCH(QList<int>, worker0);
    QFETCH(QList<int>, worker1);
    QFETCH(double, leftSeconds);
    constexpr TDateTime kFirstBegan = 1;
    PassMoment moment;
    moment.now = kFirstBegan + 10 / kSecondsPerDay;
    moment.workerCount = 2;
    bool everyCounted = true;
    std::int64_t toCome = 0;
    for (int i = 0; i < 2; ++i) {
        const QList<int>& worker = i == 0 ? worker0 : worker1;
        moment.workers[i] = {worker[0], worker[1], kFirstBegan + worker[2] / kSecondsPerDay, std::nullopt};
        if (worker.size() > 3) moment.workers[i].rateFrom = FindsSample{kFirstBegan + worker[3] / kSecondsPerDay, worker[4]};
        everyCounted = everyCounted && worker[0] >= 0;
        toCome += worker[0];
        moment.findsReported += worker[1];
    }
    if (everyCounted) moment.findsToCome = toCome;
    const std::optional<TDateTime> left = moment.LeftAtFindsRate();
    QCOMPARE(left.has_value(), leftSeconds >= 0);
    if (left) QVERIFY2(std::fabs(*left * kSecondsPerDay - leftSeconds) < 1e-6, qPrintable(QString::number(*left * kSecondsPerDay)));
}

// Noted every quarter second, a listing's rate is measured from a sample made
// between about a quarter and a half of its age ago (a note's spacing apart), with
// the finds shown at that sample; a listing with another beginning is measured
// from its own start.
void EngineTest::rateFollowsTheListingsLaterPart()
{
    constexpr TDateTime kBegan = 2;
    constexpr double kSpacing = 0.25;
    const auto at = [&](double seconds) { return kBegan + seconds / kSecondsPerDay; };
    FindsRate rate;
    for (int note = 1; note <= 160; ++note) {
        const double age = note * kSpacing;
        rate.Note(kBegan, at(age), 100 * note);
        const FindsSample from = rate.From(kBegan).value();
        const double fromAge = (from.at - kBegan) * kSecondsPerDay;
        if (age >= 1)
            QVERIFY2(fromAge >= age / 4 - kSpacing && fromAge <= age / 2 + 1e-6,
                     qPrintable(QStringLiteral("age %1 s, measured from %2 s").arg(age).arg(fromAge)));
        QCOMPARE(from.reported, static_cast<std::int64_t>(std::llround(fromAge / kSpacing * 100)));
    }
    QVERIFY(!rate.From(at(50)));
    rate.Note(at(50), at(51), 3);
    QCOMPARE(rate.From(at(50))->at, at(50));
    QCOMPARE(rate.From(at(50))->reported, std::int64_t{0});
    QVERIFY(!rate.From(kBegan));
}

QTEST_MAIN(EngineTest)
void EngineTest::floorOfDoubleIsExactRounding_data()
{
    QTest::addColumn<int>("power"); // the values around 2^power
    for (int power : {53, 54, 64, 65, 1023, 1024, 1025, 4096, 16383, 16384})
        QTest::addRow("2^%d", power) << power;
}

// Whole values just below, at and just above 2^power, their last bits at every
// place of the 11 a double drops (ties both ways included): the rule agrees with
// exact rounding, and where a double holds the value, with the hardware's floor of
// it too. Just below 2^16384, past the largest extended real, rounding overflows.
void EngineTest::floorOfDoubleIsExactRounding()
{
    QFETCH(int, power);
    const Whole top = Whole(1) << static_cast<mp_bitcnt_t>(power);
    const Whole ulp = top >> 64; // the extended real's step just below 2^power
    for (long below = -4100; below <= 4100; below += 3) {
        const Whole value = top + ulp * below;
        if (mpz_sizeinbase(value.get_mpz_t(), 2) > 16384) continue;
        const Extended extended = ExtendedNearest(value);
        if (WholeFromExtended(extended) != value) continue; // not a whole extended real
        const Extended floored = FloorOfDouble(extended);
        const Whole exact = ExactlyRoundedToDoubleBits(value);
        if (mpz_sizeinbase(exact.get_mpz_t(), 2) > 16384) {
            QVERIFY2(std::isinf(floored), qPrintable(QString::number(below)));
            continue;
        }
        QVERIFY2(std::isfinite(floored), qPrintable(QString::number(below)));
        QCOMPARE(WholeFromExtended(floored).get_str(16), exact.get_str(16));
        if (std::isfinite(static_cast<double>(extended)))
            QCOMPARE(floored, static_cast<Extended>(std::floor(static_cast<double>(extended))));
    }
    if (power <= 63) QCOMPARE(FloorOfDouble(twoTo(power) - Extended(0.5)), twoTo(power)); // a tie, to the even 2^power
}

void EngineTest::passesAcrossTheExponents_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("perfect");
    QTest::addColumn<qint64>("count"); // -1: the plain rule's count over the tables' divisors
    QTest::newRow("n=1: 1 is not a prime") << 1 << false << qint64{1};
    for (int n : {1023, 1024, 1025}) QTest::addRow("n=%d, composite", n) << n << false << qint64{-1};
    // Every prime n from 1024 to the end of the tables: 2^n − 1 has k distinct
    // primes and 2^k divisors, half below the root, so the count is 2^k − 1, the
    // cofactors above 2^1024 included.
    for (int n = 1024; n <= 1206; ++n)
        if (IsPrimeExponent(n))
            QTest::addRow("n=%d, prime", n) << n << false << (qint64{1} << TabledPowers(static_cast<unsigned>(n)).size()) - 1;
    for (int n : {1279, 2203, 2281, 3217, 4253, 4423})
        QTest::addRow("n=%d, a Mersenne prime", n) << n << true << qint64{1};
}

// A whole pass with two workers, from the launch to the verdict line.
void EngineTest::passesAcrossTheExponents()
{
    QFETCH(int, n);
    QFETCH(bool, perfect);
    QFETCH(qint64, count);
    Watchdog watchdog("a pass across the exponents");
    FormFixture form;
    QVERIFY(form.runOnePass(n, 2));

    if (count < 0) count = ReferenceCount(static_cast<unsigned>(n), form.form());
    QCOMPARE(form->All_Delitel_Count, count);
    QVERIFY(std::isfinite(form->Sqrt_Number));
    const QString verdict = form.log().value(perfect ? form.log().size() - 2 : form.log().size() - 1);
    QVERIFY2(verdict.contains(perfect ? line("совершенное число!") : line("не является совершенным")), qPrintable(verdict));
    if (!perfect) QVERIFY2(verdict.contains(line("делителей %1.").arg(count)), qPrintable(verdict));
    QCOMPARE(form->Pow, Extended(n + 1));
}

void EngineTest::passBeyondTheTablesIsToldAtOnce_data()
{
    QTest::addColumn<int>("n");
    for (int n : {1277, 2047, 2048, 8192}) QTest::addRow("n=%d", n) << n;
}

// A composite 2^n − 1 past the built-in tables: its pass is launched with a finite
// limit and slices that cover it, and before its factorisation can come the workers
// tell that it is beyond the tables and proven composite, which the words say; Stop
// then ends it, the factoring given up.
void EngineTest::passBeyondTheTablesIsToldAtOnce()
{
    QFETCH(int, n);
    Watchdog watchdog("a pass beyond the tables");
    FormFixture form;
    form.launchOnePass(n, 2);
    QVERIFY(std::isfinite(form->Sqrt_Number) && form->Sqrt_Number > twoTo(n / 2 - 1));
    QCOMPARE(form->Threads[0]->Start_Num, Extended(0));
    QCOMPARE(form->Threads[1]->Start_Num, form->Threads[0]->End_Num);
    QCOMPARE(form->Threads[1]->End_Num, form->Sqrt_Number);
    QVERIFY(QTest::qWaitFor([&] {
        const PassMoment moment = PassMoment::Of(form.form(), Now());
        return moment.awaitingFactorisation && moment.beyondTables && moment.provenComposite;
    }, 60'000));
    const QString words = form->Outlook.WaitingCaption(PassMoment::Of(form.form(), Now()), 0).toQString();
    QVERIFY2(words.contains(line("В опубликованных таблицах его нет")), qPrintable(words));
    QVERIFY2(words.contains(line("2^%1 - 1 — составное число").arg(n)), qPrintable(words));
    form->StopSearch();
    form->Threads[0]->WaitFor();
    form->Threads[1]->WaitFor();
    QVERIFY(!form->Result_Shown);
}

#include "tst_engine.moc"
