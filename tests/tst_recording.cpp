// The worker's recording over whole slices of passes past the table's 100,000
// values: each slice listed from the proven factorisation of 2^n − 1 and handed to
// AddDelitel as the worker hands it, without the window's reports. The bounded
// duplicate rule is checked find by find against the plain one, and the passes'
// counts and totals against figures from an independent replay of the rule (the
// proven divisors, the roundings to 64 and 53 bits done exactly in integers).
#include "FormFixture.h"
#include "LinearDuplicateRule.h"

#include "factoring/MersenneFactoring.h"
#include "numbertheory/DivisorListing.h"
#include "numbertheory/PassSlices.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace {

MersenneFactorisation FactorisationOf(unsigned n)
{
    auto checked = MersenneFactorisation::Checked(n, MersenneFactoring::Factor(n).value());
    return std::move(checked).value();
}

// Each find recorded as the worker records it: the floors of the divisor and of its
// cofactor (the nearest extended real), each rounded to a double. With a reference,
// the plain rule records the same find, and the first disagreement ends the listing.
class SliceRecording : public DivisorScanSink {
public:
    SliceRecording(ThreadClass& worker, Extended number, LinearDuplicateRule* reference)
        : worker_(worker), number_(number), reference_(reference)
    {
    }

    bool KeepScanning() override { return !disagreement; }
    void ProgressPoint(const Whole&) override {}
    void DivisorFound(const Whole& divisor, Extended cofactor) override
    {
        const Extended a = FloorOfDouble(ExtendedNearest(divisor));
        const Extended b = FloorOfDouble(cofactor);
        worker_.AddDelitel(a, b);
        if (!reference_) return;
        reference_->Add(a, b, number_);
        if (worker_.Delitel_Count != reference_->count || worker_.Delitel_Sum != reference_->sum)
            disagreement = QStringLiteral("at the divisor %1: %2 values recorded, %3 by the plain rule")
                               .arg(QString::fromStdString(divisor.get_str()))
                               .arg(worker_.Delitel_Count.load())
                               .arg(reference_->count);
    }

    std::optional<QString> disagreement;

private:
    ThreadClass& worker_;
    Extended number_;
    LinearDuplicateRule* reference_;
};

// Worker i of k of the pass for n, its slice as the window gives it, its rule opened
// as at its start, its finds recorded; the window's Number is the pass's candidate.
std::unique_ptr<ThreadClass> RecordSlice(const MersenneFactorisation& factorisation, int n, int i, int k,
                                         LinearDuplicateRule* reference, std::optional<QString>& disagreement)
{
    const Extended number = PassCandidate(n);
    const Extended limit = PassSearchLimit(number);
    MainForm->Number = number;
    auto worker = std::make_unique<ThreadClass>();
    worker->Pass_Pow = n;
    worker->Start_Num = SliceBoundary(i, k, limit);
    worker->End_Num = SliceBoundary(i + 1, k, limit);
    worker->NameThread();
    SliceRecording recording(*worker, number, reference);
    const bool listed = ListDivisors(
        factorisation, DivisorSlice::OfWorker(n, number, worker->Start_Num, worker->End_Num, i == 0), recording);
    disagreement = recording.disagreement;
    if (!listed && !disagreement) disagreement = QStringLiteral("the listing stopped");
    return worker;
}

} // namespace

class RecordingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useCLocale(); }
    void boundedRuleEqualsThePlainOne_data();
    void boundedRuleEqualsThePlainOne();
    void passCountsAndTotals_data();
    void passCountsAndTotals();
};

void RecordingTest::boundedRuleEqualsThePlainOne_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("worker");

    QTest::newRow("n=144, the one worker: 262,142 values") << 144 << 1 << 0;
    // 2^90 + 1 comes after 2^90 − 1, both the double 2^90, past the 100,000th value.
    QTest::newRow("n=180, worker 1 of 2: 2^90 - 1 and 2^90 + 1") << 180 << 2 << 1;
    // The cofactors of 2^54 − 1 and 2^54 + 1 both round to the double 2^162.
    QTest::newRow("n=216, worker 0 of 2: the cofactors of 2^54 - 1 and 2^54 + 1") << 216 << 2 << 0;
    QTest::newRow("n=252, worker 1 of 2") << 252 << 2 << 1;
}

// Every value counted and summed as comparing with every value recorded decides,
// and the table holding the first of them in order.
void RecordingTest::boundedRuleEqualsThePlainOne()
{
    QFETCH(int, n);
    QFETCH(int, k);
    QFETCH(int, worker);
    FormFixture form;
    LinearDuplicateRule reference;
    std::optional<QString> disagreement;
    const auto recorded = RecordSlice(FactorisationOf(static_cast<unsigned>(n)), n, worker, k, &reference, disagreement);

    QVERIFY2(!disagreement, qPrintable(disagreement.value_or(QString())));
    QVERIFY2(reference.count > ThreadClass::kDelitelCapacity, "the slice must reach past the table");
    for (std::size_t i = 0; i < ThreadClass::kDelitelCapacity; ++i) QCOMPARE(recorded->Delitel[i], reference.kept[i]);
}

void RecordingTest::passCountsAndTotals_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("k");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<Extended>("total");

    QTest::newRow("n=144, 1 worker") << 144 << 1 << qint64{262'142} << 0xcfde80e18739f518p81L;
    QTest::newRow("n=180, 2 workers") << 180 << 2 << qint64{6'291'454} << 0xfde7817b840f022dp117L;
    QTest::newRow("n=182, 2 workers") << 182 << 2 << qint64{2'046} << 0xc129e6f982447644p117L;
    QTest::newRow("n=216, 2 workers") << 216 << 2 << qint64{655'343} << 0xccd92e800ea4248ap153L;
}

// The count and the total the verdict reads: every worker's values, and their sums
// added in extended arithmetic from worker 0 on.
void RecordingTest::passCountsAndTotals()
{
    QFETCH(int, n);
    QFETCH(int, k);
    QFETCH(qint64, count);
    QFETCH(Extended, total);
    FormFixture form;
    const MersenneFactorisation factorisation = FactorisationOf(static_cast<unsigned>(n));
    Extended sum = 0;
    std::uint64_t workersCount = 0;
    for (int i = 0; i < k; ++i) {
        std::optional<QString> disagreement;
        const auto recorded = RecordSlice(factorisation, n, i, k, nullptr, disagreement);
        QVERIFY2(!disagreement, qPrintable(disagreement.value_or(QString())));
        sum += recorded->Delitel_Sum;
        workersCount += recorded->Delitel_Count;
    }
    QCOMPARE(workersCount, static_cast<std::uint64_t>(count));
    QCOMPARE(sum, total);
}

QTEST_MAIN(RecordingTest)
#include "tst_recording.moc"
