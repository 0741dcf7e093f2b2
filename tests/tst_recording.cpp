// The worker's recording over whole slices of passes past the table's 100,000
// values: each slice listed from the proven factorisation of 2^n − 1 and handed to
// AddDelitel as the worker hands it, without the window's reports. The bounded
// duplicate rule is checked find by find against the plain one, and the passes'
// counts and totals against figures from an independent replay of the rule (the
// proven divisors, the roundings to 64 and 53 bits done exactly in integers).
// Then the shared pieces of a settled slice against that one thread per slice:
// whole passes through the window, pieces cut at awkward places by hand, and a
// Stop in the middle of a piece.
#include "FormFixture.h"
#include "LinearDuplicateRule.h"
#include "Watchdog.h"

#include "factoring/MersenneFactoring.h"
#include "numbertheory/DivisorListing.h"
#include "numbertheory/PassSlices.h"
#include "search/PassCheckpoint.h"
#include "search/PieceLister.h"
#include "ui/Version.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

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

// Worker i of k of the pass for n, its slice and its rule opened as at its start,
// nothing recorded yet; the window's Number is the pass's candidate.
std::unique_ptr<ThreadClass> OpenedWorker(int n, int i, int k)
{
    const Extended number = PassCandidate(n);
    const Extended limit = PassSearchLimit(number);
    MainForm->Number = number;
    auto worker = std::make_unique<ThreadClass>();
    worker->Pass_Pow = n;
    worker->Start_Num = SliceBoundary(i, k, limit);
    worker->End_Num = SliceBoundary(i + 1, k, limit);
    worker->NameThread();
    return worker;
}

// Worker i of k of the pass for n, its slice as the window gives it, its rule opened
// as at its start, its finds recorded; the window's Number is the pass's candidate.
std::unique_ptr<ThreadClass> RecordSlice(const MersenneFactorisation& factorisation, int n, int i, int k,
                                         LinearDuplicateRule* reference, std::optional<QString>& disagreement)
{
    auto worker = OpenedWorker(n, i, k);
    const Extended number = MainForm->Number;
    SliceRecording recording(*worker, number, reference);
    const bool listed = ListDivisors(
        factorisation, DivisorSlice::OfWorker(n, number, worker->Start_Num, worker->End_Num, i == 0), recording);
    disagreement = recording.disagreement;
    if (!listed && !disagreement) disagreement = QStringLiteral("the listing stopped");
    return worker;
}


// Records a slice's finds in order as the worker does until its sum has settled,
// then stops, leaving the rest to pieces: where it settled, and the floor of the
// cofactor there.
class PrefixRecording : public DivisorScanSink {
public:
    explicit PrefixRecording(ThreadClass& worker) : worker_(worker) {}

    bool KeepScanning() override { return !settledAt; }
    void ProgressPoint(const Whole&) override {}
    void DivisorFound(const Whole& divisor, Extended cofactor) override
    {
        const Extended a = FloorOfDouble(ExtendedNearest(divisor));
        const Extended b = FloorOfDouble(cofactor);
        worker_.AddDelitel(a, b);
        if (!SumSettled(worker_.Delitel_Sum, a, b)) return;
        settledAt = divisor;
        lastCofactorFloor = b;
    }

    std::optional<Whole> settledAt;
    Extended lastCofactorFloor = 0;

private:
    ThreadClass& worker_;
};

// Records a slice's finds in order as the worker does, up to the last one at a
// position, as the worker holds positions (the nearest extended real).
class RecordingUpTo : public DivisorScanSink {
public:
    RecordingUpTo(ThreadClass& worker, Extended position) : worker_(worker), position_(position) {}

    bool KeepScanning() override { return !passed_; }
    void ProgressPoint(const Whole&) override {}
    void DivisorFound(const Whole& divisor, Extended cofactor) override
    {
        const Extended at = ExtendedNearest(divisor);
        passed_ = at > position_;
        if (!passed_) worker_.AddDelitel(FloorOfDouble(at), FloorOfDouble(cofactor));
    }

private:
    ThreadClass& worker_;
    Extended position_;
    bool passed_ = false;
};

// Finds of a slice's rest, from its lowest divisor on, as few as asked for.
class FirstFinds : public DivisorScanSink {
public:
    explicit FirstFinds(std::size_t wanted) : wanted_(wanted) {}

    bool KeepScanning() override { return divisors.size() < wanted_; }
    void ProgressPoint(const Whole&) override {}
    void DivisorFound(const Whole& divisor, Extended) override { divisors.push_back(divisor); }

    std::vector<Whole> divisors;

private:
    std::size_t wanted_;
};

// The worker's slice as a piece's rule opens it, with room for the table's rest.
PassPieces::Slice PieceSliceOf(const ThreadClass& worker, std::atomic<std::int64_t>& findsShown)
{
    const std::uint64_t count = worker.Delitel_Count.load();
    const std::size_t room = count < ThreadClass::kDelitelCapacity ? ThreadClass::kDelitelCapacity - count + 1 : 0;
    return {worker.Pass_Pow, worker.End_Num, MainForm->Number, room, &findsShown};
}

// Lists each piece with its own lister, as any worker of the pass would, and
// records its tally into the worker after the pieces before it.
void RecordPieces(const DivisorListing& listing, const std::vector<DivisorSlice>& pieces, ThreadClass& worker,
                  Extended lastCofactorFloor)
{
    std::atomic<std::int64_t> findsShown{0};
    const PassPieces::Slice slice = PieceSliceOf(worker, findsShown);
    std::uint64_t count = worker.Delitel_Count.load();
    for (const DivisorSlice& piece : pieces) {
        PieceLister lister(slice, [] { return true; });
        QVERIFY(listing.List(piece, lister));
        RecordPieceInto(lister.Tally(), worker.Delitel_Sum, worker.Delitel, count, lastCofactorFloor);
    }
    worker.Delitel_Count = count;
}

// The two recordings of one slice agree value for value.
void CompareRecordings(const ThreadClass& shared, const ThreadClass& alone, const QString& where)
{
    QVERIFY2(shared.Delitel_Count.load() == alone.Delitel_Count.load(),
             qPrintable(QStringLiteral("%1: %2 values recorded, %3 by one thread")
                            .arg(where)
                            .arg(shared.Delitel_Count.load())
                            .arg(alone.Delitel_Count.load())));
    QVERIFY2(shared.Delitel_Sum == alone.Delitel_Sum, qPrintable(where + QStringLiteral(": the sums differ")));
    const std::uint64_t tabled = std::min<std::uint64_t>(alone.Delitel_Count.load(), ThreadClass::kDelitelCapacity);
    for (std::uint64_t i = 0; i < tabled; ++i)
        QVERIFY2(shared.Delitel[i] == alone.Delitel[i],
                 qPrintable(QStringLiteral("%1: value %2 of the table differs").arg(where).arg(i)));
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
    void sharedPassesEqualOneThreadPerSlice_data();
    void sharedPassesEqualOneThreadPerSlice();
    void piecesCutAwkwardlyJoinAsTheSlice_data();
    void piecesCutAwkwardlyJoinAsTheSlice();
    void aTwinAcrossAPiecesEdgeIsDropped();
    void stopInAPieceKeepsWhatWasRecorded();
    void stoppedPassGoesOnFromItsCheckpoint_data();
    void stoppedPassGoesOnFromItsCheckpoint();
    void checkpointReadsBackAsWritten();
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

void RecordingTest::sharedPassesEqualOneThreadPerSlice_data()
{
    QTest::addColumn<int>("k");
    for (int k = 1; k <= 4; ++k) QTest::addRow("%d worker(s)", k) << k;
}

// Every pass up to n = 200 through the window, whose workers share the pieces of
// each settled slice, records what one thread per slice records: each worker's
// table, count and sum, so the count and the verdict are the same too.
void RecordingTest::sharedPassesEqualOneThreadPerSlice()
{
    QFETCH(int, k);
    const Watchdog watchdog("the passes up to n = 200", std::chrono::minutes(10));
    FormFixture form;
    for (int n = 2; n <= 200; ++n) {
        QVERIFY(form.runOnePass(n, k));
        const MersenneFactorisation factorisation = FactorisationOf(static_cast<unsigned>(n));
        std::uint64_t count = 0;
        for (int i = 0; i < k; ++i) {
            std::optional<QString> disagreement;
            const auto alone = RecordSlice(factorisation, n, i, k, nullptr, disagreement);
            QVERIFY2(!disagreement, qPrintable(disagreement.value_or(QString())));
            CompareRecordings(*form->Threads[i], *alone, QStringLiteral("n=%1, worker %2").arg(n).arg(i));
            if (QTest::currentTestFailed()) return;
            count += alone->Delitel_Count;
        }
        QCOMPARE(form->All_Delitel_Count, static_cast<std::int64_t>(count));
    }
}

void RecordingTest::piecesCutAwkwardlyJoinAsTheSlice_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("worker");
    QTest::newRow("n=240, worker 0 of 2") << 240 << 2 << 0;
    QTest::newRow("n=252, worker 0 of 3") << 252 << 3 << 0;
}

// The slice recorded in order up to where its sum settles, then its rest in pieces
// cut by hand: a piece of its first divisor alone, an empty piece between two
// divisors, a piece ending just below a divisor and the next starting on it, the
// sampled cuts for the remainder, and an empty piece past the slice's last divisor.
void RecordingTest::piecesCutAwkwardlyJoinAsTheSlice()
{
    QFETCH(int, n);
    QFETCH(int, k);
    QFETCH(int, worker);
    FormFixture form;
    const MersenneFactorisation factorisation = FactorisationOf(static_cast<unsigned>(n));
    const DivisorListing listing(factorisation);
    std::optional<QString> disagreement;
    const auto alone = RecordSlice(factorisation, n, worker, k, nullptr, disagreement);
    QVERIFY2(!disagreement, qPrintable(disagreement.value_or(QString())));

    const auto shared = OpenedWorker(n, worker, k);
    const DivisorSlice slice = DivisorSlice::OfWorker(n, MainForm->Number, shared->Start_Num, shared->End_Num, worker == 0);
    PrefixRecording prefix(*shared);
    QVERIFY(!listing.List(slice, prefix));
    QVERIFY2(prefix.settledAt, "the slice's sum must settle");
    const DivisorSlice rest{slice.exponent, *prefix.settledAt + 1, slice.highest, slice.progressStep};
    FirstFinds first(3);
    listing.List(rest, first);
    QCOMPARE(first.divisors.size(), std::size_t{3});
    const Whole& d0 = first.divisors[0];
    const Whole& d1 = first.divisors[1];
    const Whole& d2 = first.divisors[2];
    QVERIFY2(d1 - d0 > 1, "an empty piece needs a gap");
    std::vector<DivisorSlice> pieces{{slice.exponent, rest.lowest, d0, slice.progressStep},
                                     {slice.exponent, d0 + 1, d1 - 1, slice.progressStep},
                                     {slice.exponent, d1, d2 - 1, slice.progressStep}};
    Whole lowest = d2;
    const DivisorSlice remainder{slice.exponent, d2, slice.highest, slice.progressStep};
    for (const Whole& cut : listing.Cuts(remainder, 7)) {
        pieces.push_back({slice.exponent, lowest, cut - 1, slice.progressStep});
        lowest = cut;
    }
    pieces.push_back({slice.exponent, lowest, slice.highest, slice.progressStep});
    pieces.push_back({slice.exponent, slice.highest + 1, slice.highest, slice.progressStep});
    RecordPieces(listing, pieces, *shared, prefix.lastCofactorFloor);
    CompareRecordings(*shared, *alone, QStringLiteral("n=%1").arg(n));
}

// Past 2^53 two neighbouring divisors' cofactors can round to one double: the later
// cofactor is a twin of the earlier and is dropped. Cut between them, the later
// one opens a piece whose rule has not seen the earlier: recording the piece after
// the one before drops it all the same. Every cut of the finds, and every pair of
// cuts with an empty piece between, gives what the worker records alone.
void RecordingTest::aTwinAcrossAPiecesEdgeIsDropped()
{
    const Extended number = std::ldexp(static_cast<Extended>(1), 62) - 1;
    const Extended e60 = std::ldexp(static_cast<Extended>(1), 60);
    const std::vector<std::pair<int, Extended>> finds{{3, e60 + 200}, {5, e60 + 129}, {7, e60 + 128},
                                                      {9, e60 + 1},   {11, e60},      {13, e60 - 64}};
    FormFixture form;
    form->Number = number;
    const auto recordAlone = [&](std::size_t upTo) {
        auto worker = std::make_unique<ThreadClass>();
        worker->NameThread();
        for (std::size_t j = 0; j < upTo; ++j) worker->AddDelitel(finds[j].first, FloorOfDouble(finds[j].second));
        return worker;
    };
    const auto alone = recordAlone(finds.size());
    // The twins are the point of the case.
    QVERIFY(alone->Delitel_Count.load() < 2 * finds.size());
    const Extended settled = std::ldexp(static_cast<Extended>(1), 200); // the pieces add nothing to it
    for (std::size_t cut = 1; cut < finds.size(); ++cut)
        for (std::size_t second = cut; second <= finds.size(); ++second) {
            auto shared = recordAlone(cut);
            std::atomic<std::int64_t> findsShown{0};
            const PassPieces::Slice slice = PieceSliceOf(*shared, findsShown);
            std::uint64_t count = shared->Delitel_Count.load();
            Extended last = FloorOfDouble(finds[cut - 1].second);
            for (const auto& [from, to] : {std::pair{cut, second}, std::pair{second, second}, std::pair{second, finds.size()}}) {
                PieceLister lister(slice, [] { return true; });
                for (std::size_t j = from; j < to; ++j) lister.DivisorFound(Whole(finds[j].first), finds[j].second);
                RecordPieceInto(lister.Tally(), settled, shared->Delitel, count, last);
            }
            QVERIFY2(count == alone->Delitel_Count.load(),
                     qPrintable(QStringLiteral("cut at %1 and %2: %3 values, %4 alone").arg(cut).arg(second).arg(count).arg(alone->Delitel_Count.load())));
            for (std::uint64_t i = 0; i < count; ++i) QCOMPARE(shared->Delitel[i], alone->Delitel[i]);
        }
}

// A Stop while the pass's pieces are listed drops the pieces in flight: each
// worker's count is what one thread records up to the last position it recorded,
// and the tallies show those counts.
void RecordingTest::stopInAPieceKeepsWhatWasRecorded()
{
    constexpr int kN = 300;
    const Watchdog watchdog("a Stop in a piece");
    FormFixture form;
    form.launchOnePass(kN, 2);
    ThreadClass& owner = *form->Threads[0];
    while (owner.Pieces_Finds.load() == 0 && !owner.Finished()) {
        CheckSynchronize();
        std::this_thread::yield();
    }
    form->StopSearch();
    for (int i = 0; i < 2; ++i) form->Threads[i]->WaitFor();
    QVERIFY(!form->Result_Shown);
    ThreadClass::DrawReports(form.form());

    const Extended position = form->Thread_Pos[0].load();
    const auto alone = OpenedWorker(kN, 0, 2);
    const DivisorSlice slice = DivisorSlice::OfWorker(kN, MainForm->Number, alone->Start_Num, alone->End_Num, true);
    RecordingUpTo recording(*alone, position);
    QVERIFY(!ListDivisors(FactorisationOf(kN), slice, recording));
    QCOMPARE(owner.Delitel_Count.load(), alone->Delitel_Count.load());
    QCOMPARE(form->Shown_Tallies[0], owner.Delitel_Count.load());
    QCOMPARE(form->All_Delitel_Count_ST->Caption().toQString(),
             QString::number(owner.Delitel_Count.load() + form->Threads[1]->Delitel_Count.load()));
}

namespace {

// Each worker's count and sum once the launched pass has its verdict.
struct PassRecord {
    std::vector<std::uint64_t> counts;
    std::vector<Extended> sums;
    bool operator==(const PassRecord&) const = default;
};

PassRecord RecordOf(TMainForm& form, int k)
{
    PassRecord record;
    for (int i = 0; i < k; ++i) {
        record.counts.push_back(form.Threads[i]->Delitel_Count.load());
        record.sums.push_back(form.Threads[i]->Delitel_Sum);
    }
    return record;
}

} // namespace

void RecordingTest::stoppedPassGoesOnFromItsCheckpoint_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("percent"); // of slice 0's finds recorded when stopped
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr int kLong = 252; // the sanitizers' passes take tens of times as long
#else
    constexpr int kLong = 300;
#endif
    for (const int percent : {25, 50, 75})
        QTest::addRow("n=%d, 2 workers, %d %%", kLong, percent) << kLong << 2 << percent;
    QTest::newRow("n=252, 1 worker, 50 %") << 252 << 1 << 50;
    QTest::newRow("n=240, 3 workers, 50 %") << 240 << 3 << 50;
}

// A pass stopped part way and resumed from its checkpoint records what the pass
// never stopped records: each worker's count and exact sum, so its verdict too.
void RecordingTest::stoppedPassGoesOnFromItsCheckpoint()
{
    QFETCH(int, n);
    QFETCH(int, k);
    QFETCH(int, percent);
    const Watchdog watchdog("a pass stopped and resumed", std::chrono::minutes(10));
    FormFixture form;
    // A checkpoint is taken only for as many workers as the machine has processors.
    k = std::min(k, static_cast<int>(form->Cores_In_System));
    QVERIFY(form.runOnePass(n, k));
    const PassRecord unstopped = RecordOf(form.form(), k);

    form.launchOnePass(n, k);
    std::optional<PassCheckpoint> checkpoint;
    const auto reached = [&] {
        checkpoint = form->Checkpoint();
        const std::int64_t toCome = form->Threads[0]->Finds_To_Come.load();
        return checkpoint && checkpoint->slices[0] && toCome > 0 && checkpoint->slices[0]->finds * 100 >= toCome * percent;
    };
    QVERIFY(QTest::qWaitFor(reached, 300'000));
    QVERIFY(!form->Result_Shown);
    form->StopSearch();
    for (int i = 0; i < k; ++i) form->Threads[i]->WaitFor();

    const PassCheckpoint read = *PassCheckpoint::Parse(checkpoint->Text());
    QCOMPARE(form->GoOnFrom(read), std::optional<std::string>());
    QVERIFY(form->GoingOnFromACheckpoint());
    QVERIFY(form.runOnePass(n, k));
    QVERIFY(!form->GoingOnFromACheckpoint());
    QCOMPARE(RecordOf(form.form(), k).counts, unstopped.counts);
    QVERIFY(RecordOf(form.form(), k).sums == unstopped.sums);
}

// The text holds every bit of the state; a text changed anywhere is refused or
// reads otherwise, and one for another exponent, workers or version is ignored.
void RecordingTest::checkpointReadsBackAsWritten()
{
    PassCheckpoint checkpoint{"1.0", 300, {}};
    checkpoint.slices.push_back(SliceCheckpoint{Whole("123456789012345678901234567890"), 150'000, 0x1.23456789abcdef2p100L,
                                                0x1.8p40L, 120'000});
    checkpoint.slices.push_back(std::nullopt);
    const std::string text = checkpoint.Text();
    QCOMPARE(PassCheckpoint::Parse(text), std::optional<PassCheckpoint>(checkpoint));
    for (const std::string& bad : {std::string(), text.substr(0, text.size() - 1), text + "slice 2 none\n",
                                   "x" + text, std::string(PassCheckpoint::kLargestText + 1, '\n')})
        QVERIFY2(!PassCheckpoint::Parse(bad), bad.c_str());
    std::string otherWorkers = text;
    otherWorkers.replace(otherWorkers.find("workers 2"), 9, "workers 3");
    QVERIFY(!PassCheckpoint::Parse(otherWorkers));

    FormFixture form;
    PassCheckpoint otherVersion = checkpoint;
    otherVersion.version = "0.9";
    QVERIFY(form->GoOnFrom(otherVersion).has_value());
    QVERIFY(!form->GoingOnFromACheckpoint());
    PassCheckpoint outside = checkpoint;
    outside.version = kOrvalisVersion;
    outside.slices[0]->recordedThrough = Whole(1) << 200; // past slice 0 of n = 300 with 2 workers
    QVERIFY(form->GoOnFrom(outside).has_value());
    QVERIFY(!form->GoingOnFromACheckpoint());
}

QTEST_MAIN(RecordingTest)
#include "tst_recording.moc"
