// The factorisation cache under faults injected through its own sources: every
// fault ends in an unavailable entry (the pass then does without) or in a proven
// factorisation, never in a hang or an exception; the disk store is trusted only
// as far as its records pass the check, and a hostile record is refused at once
// and replaced; factor lists are read within the bound of their product; the
// budget ends PARI's child process, whatever the program inherited; a child
// killed from outside is started again; one child runs at a time and none
// outlives what wanted it; and memory stays flat over many factorisations.
#include "Watchdog.h"

#include "numbertheory/FactorListText.h"
#include "factoring/FactorisationCache.h"
#include "factoring/FactorisationStore.h"
#include "factoring/FactoringChild.h"
#include "factoring/FactoringProcess.h"
#include "factoring/MersenneFactoring.h"
#include "numbertheory/KnownFactorisations.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

using Reason = FactorisationCache::Reason;
using Outcome = FactorisationCache::Outcome;

// 2^15 − 1 = 7 · 31 · 151, small enough to claim by hand.
constexpr unsigned kExponent = 15;
const FactorList kFactors15{{7, 1}, {31, 1}, {151, 1}};

enum class Fault {
    None,
    NoThread,          // the thread cannot be created
    ThrowingFactoriser, // the factoriser throws
    FailedFactoriser,  // PARI's child ended without a list
    NoProc,            // no child can start, /proc not being mounted
    NoProgram,         // no child can start, its program not being installed
    NoProcess,         // no child can start within the processes limit
    KilledEveryTime,   // each child started is killed from outside
    BeyondBudget,      // PARI's child used up its processor time
    WrongClaim,        // the factoriser's list fails the check
    UnwritableStore,   // the cache directory cannot be made
    CorruptRecord,     // a record on disk that is not one
    WrongRecord,       // a record on disk whose product is not 2^n − 1
    GoodRecord,        // a record on disk that passes the check
};

// The cache's sources with one fault, counting the factoriser's calls.
struct FaultySources {
    Fault fault;
    QString directory;
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);

    FactorisationCache::Sources Make() const
    {
        FactorisationCache::Sources sources = FactorisationCache::ProgramSources();
        sources.known = nullptr; // the factoriser's faults, without the table's answer
        sources.store = FactorisationStore(fault == Fault::UnwritableStore
                                               ? (directory + "/a-file/orvalis").toStdString()
                                               : directory.toStdString());
        const Fault injected = fault;
        const auto counter = calls;
        sources.factor = [injected, counter](unsigned exponent, unsigned, std::stop_token) -> FactoringAttempt {
            if (exponent != kExponent) return {FactoringStatus::Failed, {}}; // the next pass's
            ++*counter;
            switch (injected) {
            case Fault::ThrowingFactoriser: throw std::bad_alloc();
            case Fault::FailedFactoriser: return {FactoringStatus::Failed, {}};
            case Fault::NoProc: return {FactoringStatus::NoProc, {}};
            case Fault::NoProgram: return {FactoringStatus::NoProgram, {}};
            case Fault::NoProcess: return {FactoringStatus::NoProcess, {}};
            case Fault::KilledEveryTime: return {FactoringStatus::Killed, {}};
            case Fault::BeyondBudget: return {FactoringStatus::BeyondBudget, {}};
            case Fault::WrongClaim: return {FactoringStatus::Factored, {{7, 1}, {4681, 1}}};
            default: return MersenneFactoring::Attempt(exponent);
            }
        };
        if (fault == Fault::NoThread)
            sources.startThread = [](std::function<void(std::stop_token)>) -> std::jthread {
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            };
        return sources;
    }
};

// What stands at a record's path: a file with a text, or what a reader could
// block on, follow or fail at.
enum class RecordShape { Text, Fifo, LinkToOtherFile, Folder };

QByteArray RandomDigits(int count)
{
    QRandomGenerator random(21);
    QByteArray digits(count, '1');
    for (int i = 1; i < count; ++i) digits[i] = static_cast<char>('0' + random.bounded(10));
    return digits;
}

QByteArray Decimal(const Whole& value)
{
    return QByteArray::fromStdString(value.get_str());
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QString RecordPath(const QString& directory, unsigned exponent)
{
    return directory + QStringLiteral("/mersenne-%1.txt").arg(exponent);
}

FactorisationCache::Answer AwaitAnswer(FactorisationCache& cache, unsigned exponent)
{
    return cache.Await(exponent, {});
}

// The start of a file of /proc/<pid>; a process that ends between the open and the
// read fails the read (ESRCH), which is read as an empty file, never thrown.
std::string ProcessFile(const std::string& path)
{
    std::string text(4096, '\0');
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (!file) return {};
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    return text;
}

// The factoring children of this process now alive, found in /proc by their
// parent and their command line.
std::vector<pid_t> FactoringChildren()
{
    std::vector<pid_t> children;
    DIR* processes = opendir("/proc");
    if (!processes) return children;
    while (const dirent* process = readdir(processes)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(process->d_name));
        if (pid <= 0) continue;
        const std::string directory = "/proc/" + std::string(process->d_name);
        const std::string line = ProcessFile(directory + "/stat");
        const std::size_t nameEnd = line.rfind(')');
        if (nameEnd == std::string::npos) continue;
        std::istringstream fields(line.substr(nameEnd + 1));
        char state = 0;
        pid_t parent = 0;
        fields >> state >> parent;
        if (parent != getpid() || state == 'Z') continue;
        const std::string arguments = ProcessFile(directory + "/cmdline");
        if (arguments.rfind("orvalis-factoring-child", 0) == 0) children.push_back(pid);
    }
    closedir(processes);
    return children;
}

// The most factoring children seen alive at once, looked for without pause on a
// thread of its own while it exists.
class ChildCensus {
public:
    ChildCensus() : thread_([this] { Count(); }) {}
    ~ChildCensus()
    {
        done_ = true;
        thread_.join();
    }
    int Most() const { return most_; }

private:
    void Count()
    {
        while (!done_) most_ = std::max(most_.load(), static_cast<int>(FactoringChildren().size()));
    }

    std::atomic<bool> done_{false};
    std::atomic<int> most_{0};
    std::thread thread_;
};

// What the program inherited, set up in the test's process for the child to
// inherit in turn, and undone.
enum class Inherited {
    ClosedStandardDescriptors,
    IgnoredProcessorTimeSignal,
    BlockedProcessorTimeSignal,
    IgnoredChildSignal, // the kernel would reap every child at once
};

class InheritedSurroundings {
public:
    explicit InheritedSurroundings(Inherited inherited) : inherited_(inherited)
    {
        switch (inherited_) {
        case Inherited::ClosedStandardDescriptors:
            for (int standard = 0; standard < 3; ++standard) saved_[standard] = fcntl(standard, F_DUPFD_CLOEXEC, 3);
            for (int standard = 0; standard < 3; ++standard) close(standard);
            break;
        case Inherited::IgnoredProcessorTimeSignal: previousAction_ = signal(SIGXCPU, SIG_IGN); break;
        case Inherited::IgnoredChildSignal: previousAction_ = signal(SIGCHLD, SIG_IGN); break;
        case Inherited::BlockedProcessorTimeSignal: {
            sigset_t processorTime;
            sigemptyset(&processorTime);
            sigaddset(&processorTime, SIGXCPU);
            pthread_sigmask(SIG_BLOCK, &processorTime, &previousMask_);
            break;
        }
        }
    }
    ~InheritedSurroundings()
    {
        switch (inherited_) {
        case Inherited::ClosedStandardDescriptors:
            for (int standard = 0; standard < 3; ++standard) {
                dup2(saved_[standard], standard);
                close(saved_[standard]);
            }
            break;
        case Inherited::IgnoredProcessorTimeSignal: signal(SIGXCPU, previousAction_); break;
        case Inherited::IgnoredChildSignal: signal(SIGCHLD, previousAction_); break;
        case Inherited::BlockedProcessorTimeSignal: pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr); break;
        }
    }
    InheritedSurroundings(const InheritedSurroundings&) = delete;
    InheritedSurroundings& operator=(const InheritedSurroundings&) = delete;

private:
    Inherited inherited_;
    int saved_[3]{};
    sighandler_t previousAction_ = SIG_DFL;
    sigset_t previousMask_{};
};

// The product of two primes of 45 digits, which PARI's quadratic sieve needs many
// seconds for.
Whole HardSemiprime()
{
    Whole p, q;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, 44);
    mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
    mpz_ui_pow_ui(q.get_mpz_t(), 10, 45);
    mpz_nextprime(q.get_mpz_t(), q.get_mpz_t());
    return p * q;
}

bool HoldsAGoodRecord(const FactorisationStore& store, unsigned exponent)
{
    FactorisationStore::Loaded recorded = store.Load(exponent);
    return recorded.claim && MersenneFactorisation::Checked(exponent, std::move(*recorded.claim));
}

long ResidentKilobytes()
{
    std::ifstream status("/proc/self/statm");
    long pages = 0, resident = 0;
    status >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

class FactorisationCacheTest : public QObject {
    Q_OBJECT
private slots:
    void faultEndsInTheFallbackOrAProof_data();
    void faultEndsInTheFallbackOrAProof();
    void hostileRecordIsReplacedAtOnce_data();
    void hostileRecordIsReplacedAtOnce();
    void factorListIsReadWithinItsProductsBits_data();
    void factorListIsReadWithinItsProductsBits();
    void abandonedTemporaryFileIsSwept();
    void accidentalFailureIsTriedAgain();
    void processesSharingTheStoreAgree();
    void storeFollowsTheBaseDirectoryRules_data();
    void storeFollowsTheBaseDirectoryRules();
    void storeMakesFoldersOnlyInsideItsBase();
    void storeIsUsableWhateverTheUmask();
    void unusableStoreIsToldOnce();
    void budgetEndsTheFactoringProcess();
    void inheritedSurroundingsLeaveTheChildAlone_data();
    void inheritedSurroundingsLeaveTheChildAlone();
    void easyExponentsNeedNoChild();
    void tableClaimIsUsedOnlyOnceChecked_data();
    void tableClaimIsUsedOnlyOnceChecked();
    void embeddedTableMultipliesOutUpTo1206();
    void hardExponentStartsNoChild();
    void stopEndsTheWaitAndLetsTheFactoringGo();
    void budgetIsOneAllowanceAnExponent_data();
    void budgetIsOneAllowanceAnExponent();
    void passBeyondReachFetchesNothingAhead();
    void childKilledFromOutsideIsStartedAgain_data();
    void childKilledFromOutsideIsStartedAgain();
    void oneChildAtATimeAndNoneUnwanted();
    void cacheDestroyedWhileFactoringEndsItsChild();
    void childStartedByHandSaysWhyItWillNotRun_data();
    void childStartedByHandSaysWhyItWillNotRun();
    void memoryStaysFlatOverManyFactorisations();
};

void FactorisationCacheTest::faultEndsInTheFallbackOrAProof_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<Reason>("reason");
    QTest::addColumn<int>("factoriserCalls");
    QTest::addColumn<bool>("recordStored"); // a good record for n is on disk afterwards

    QTest::newRow("no fault") << Fault::None << Outcome::Ready << Reason::None << 1 << true;
    QTest::newRow("no thread") << Fault::NoThread << Outcome::Unavailable << Reason::Failed << 0 << false;
    QTest::newRow("factoriser throws") << Fault::ThrowingFactoriser << Outcome::Unavailable << Reason::Failed << 1 << false;
    QTest::newRow("factoring process fails") << Fault::FailedFactoriser << Outcome::Unavailable << Reason::Failed << 1 << false;
    QTest::newRow("no /proc") << Fault::NoProc << Outcome::Unavailable << Reason::NoProc << 1 << false;
    QTest::newRow("no child program") << Fault::NoProgram << Outcome::Unavailable << Reason::NoProgram << 1 << false;
    QTest::newRow("processes limit") << Fault::NoProcess << Outcome::Unavailable << Reason::NoProcess << 1 << false;
    QTest::newRow("killed at every start") << Fault::KilledEveryTime << Outcome::Unavailable << Reason::Killed
                                           << FactorisationCache::kChildStarts << false;
    QTest::newRow("beyond the budget") << Fault::BeyondBudget << Outcome::Unavailable << Reason::BeyondBudget << 1 << false;
    QTest::newRow("claim fails the check") << Fault::WrongClaim << Outcome::Unavailable << Reason::Refused << 1 << false;
    QTest::newRow("cache directory unwritable") << Fault::UnwritableStore << Outcome::Ready << Reason::None << 1 << false;
    QTest::newRow("corrupt record replaced") << Fault::CorruptRecord << Outcome::Ready << Reason::None << 1 << true;
    QTest::newRow("wrong record replaced") << Fault::WrongRecord << Outcome::Ready << Reason::None << 1 << true;
    QTest::newRow("good record used") << Fault::GoodRecord << Outcome::Ready << Reason::None << 0 << true;
}

void FactorisationCacheTest::faultEndsInTheFallbackOrAProof()
{
    QFETCH(Fault, fault);
    QFETCH(Outcome, outcome);
    QFETCH(Reason, reason);
    QFETCH(int, factoriserCalls);
    QFETCH(bool, recordStored);
    Watchdog watchdog("awaiting a factorisation under a fault");
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    WriteFile(directory.filePath("a-file"), "not a directory");
    const QString record = RecordPath(directory.path(), kExponent);
    if (fault == Fault::CorruptRecord) WriteFile(record, "2^15-1\n7 1\n31 one\n");
    if (fault == Fault::WrongRecord) WriteFile(record, "2^15-1\n7 1\n4681 1\n");
    if (fault == Fault::GoodRecord) WriteFile(record, "2^15-1\n7 1\n31 1\n151 1\n");

    const FaultySources sources{fault, directory.path()};
    FactorisationCache cache(sources.Make());
    const FactorisationCache::Answer answer = AwaitAnswer(cache, kExponent);
    QCOMPARE(answer.outcome, outcome);
    QCOMPARE(answer.reason, reason);
    if (outcome == Outcome::Ready) QCOMPARE(answer.factorisation->Factors().size(), kFactors15.size());
    QCOMPARE(sources.calls->load(), factoriserCalls);
    QCOMPARE(HoldsAGoodRecord(FactorisationStore(directory.path().toStdString()), kExponent), recordStored);
}

void FactorisationCacheTest::hostileRecordIsReplacedAtOnce_data()
{
    QTest::addColumn<RecordShape>("shape");
    QTest::addColumn<QByteArray>("text"); // the record's, or the linked file's

    const QByteArray header = "2^15-1\n";
    const QByteArray good = header + "7 1\n31 1\n151 1\n";
    QTest::newRow("exponent 2^32 - 1") << RecordShape::Text << header + "4294967291 4294967295\n";
    QTest::newRow("prime of more than n bits") << RecordShape::Text << header + "65537 1\n";
    QTest::newRow("1 MiB random prime") << RecordShape::Text
                                        << header + RandomDigits((1 << 20) - 1 - header.size() - 3) + " 1\n";
    QTest::newRow("FIFO") << RecordShape::Fifo << QByteArray();
    QTest::newRow("link to another file") << RecordShape::LinkToOtherFile << good;
    QTest::newRow("folder") << RecordShape::Folder << QByteArray();
    QTest::newRow("truncated") << RecordShape::Text << good.left(good.size() - 4);
    QTest::newRow("3 -1") << RecordShape::Text << header + "3 -1\n";
    QTest::newRow("1031-digit prime (a repunit)") << RecordShape::Text << header + QByteArray(1031, '1') + " 1\n";
    QTest::newRow("2^100003 - 1 as a prime, 30 KB") << RecordShape::Text
                                                     << header + Decimal(MersenneWhole(100003)) + " 1\n";
    QTest::newRow("1 MB of one line repeated") << RecordShape::Text
                                               << header + QByteArray("34359738421 65535\n").repeated(55555);
}

// Each record is refused without a proof or a number larger than 2^n − 1, so in a
// moment: the watchdog's bound is far below what a proof of any of these claimed
// primes, or the number one of these exponents makes, takes.
void FactorisationCacheTest::hostileRecordIsReplacedAtOnce()
{
    QFETCH(RecordShape, shape);
    QFETCH(QByteArray, text);
    Watchdog watchdog("refusing a hostile record", std::chrono::seconds(60));
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString record = RecordPath(directory.path(), kExponent);
    const QString otherFile = directory.filePath("other-file");
    switch (shape) {
    case RecordShape::Text: WriteFile(record, text); break;
    case RecordShape::Fifo: QCOMPARE(mkfifo(QFile::encodeName(record).constData(), 0600), 0); break;
    case RecordShape::LinkToOtherFile:
        WriteFile(otherFile, text);
        QVERIFY(QFile::link(otherFile, record));
        break;
    case RecordShape::Folder: QVERIFY(QDir().mkdir(record)); break;
    }

    const FaultySources sources{Fault::None, directory.path()};
    FactorisationCache cache(sources.Make());
    const auto refused = std::make_shared<std::vector<FactorisationCache::RefusedRecord>>();
    cache.OnRefusedRecord([refused](const FactorisationCache::RefusedRecord& told) { refused->push_back(told); });
    const FactorisationCache::Answer answer = AwaitAnswer(cache, kExponent);
    QCOMPARE(answer.outcome, Outcome::Ready);
    QCOMPARE(sources.calls->load(), 1); // factored afresh
    QCOMPARE(refused->size(), std::size_t{1});
    QCOMPARE(refused->front().exponent, kExponent);
    QCOMPARE(QString::fromStdString(refused->front().path), record);
    const QFileInfo replaced(record);
    QVERIFY(replaced.isFile() && !replaced.isSymLink());
    QVERIFY(HoldsAGoodRecord(FactorisationStore(directory.path().toStdString()), kExponent));
    if (shape == RecordShape::LinkToOtherFile) QCOMPARE(ReadFile(otherFile), text);
}

void FactorisationCacheTest::factorListIsReadWithinItsProductsBits_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<unsigned>("productBits");
    QTest::addColumn<int>("primePowers"); // -1: refused

    // Σ e·(bits(p) − 1) < bits: 15 = 3 · 5 has primes of 2 + 3 bits in 4.
    QTest::newRow("empty product") << QByteArray() << 1u << 0;
    QTest::newRow("2^15 - 1") << QByteArray("7 1\n31 1\n151 1\n") << 15u << 3;
    QTest::newRow("3 * 5 in 4 bits") << QByteArray("3 1\n5 1\n") << 4u << 2;
    QTest::newRow("17-bit prime in 17 bits") << QByteArray("65537 1\n") << 17u << 1;
    QTest::newRow("17-bit prime in 16 bits") << QByteArray("65537 1\n") << 16u << -1;
    QTest::newRow("2^100003 - 1 in its bits") << Decimal(MersenneWhole(100003)) + " 1\n" << 100003u << 1;
    QTest::newRow("exponent 2^32 - 1") << QByteArray("7 4294967295\n") << 15u << -1;
    QTest::newRow("exponent past the bits") << QByteArray("3 15\n") << 15u << -1;
    QTest::newRow("more lines than bits") << QByteArray("3 1\n").repeated(15) << 15u << -1;
    QTest::newRow("megabyte line") << QByteArray(1 << 20, '7') + " 1\n" << 15u << -1;
    QTest::newRow("negative exponent") << QByteArray("3 -1\n") << 15u << -1;
    QTest::newRow("exponent 0") << QByteArray("7 0\n") << 15u << -1;
    QTest::newRow("prime 1") << QByteArray("1 1\n") << 15u << -1;
    QTest::newRow("leading zero") << QByteArray("07 1\n") << 15u << -1;
    QTest::newRow("sign") << QByteArray("+7 1\n") << 15u << -1;
    QTest::newRow("two spaces") << QByteArray("7  1\n") << 15u << -1;
    QTest::newRow("carriage return") << QByteArray("7 1\r\n") << 15u << -1;
    QTest::newRow("last line cut off") << QByteArray("7 1\n31 1") << 15u << -1;
}

void FactorisationCacheTest::factorListIsReadWithinItsProductsBits()
{
    QFETCH(QByteArray, text);
    QFETCH(unsigned, productBits);
    QFETCH(int, primePowers);
    const std::optional<FactorList> parsed = FactorListText::Parse(text.toStdString(), productBits);
    QCOMPARE(parsed ? static_cast<int>(parsed->size()) : -1, primePowers);
    if (parsed) QCOMPARE(QByteArray::fromStdString(FactorListText::Format(*parsed)), text);
}

// A writer that ended mid-write left its temporary file, unlocked; one that is
// still writing (here this process, as another would) holds its own locked. A new
// cache on the directory removes the first and leaves the second and whatever
// else is there.
void FactorisationCacheTest::abandonedTemporaryFileIsSwept()
{
    QTemporaryDir directory;
    const QString abandoned = directory.filePath(".mersenne-15-a1B2c3");
    const QString writing = directory.filePath(".mersenne-16-d4E5f6");
    const QString unrelated = directory.filePath(".mersenne-notes");
    WriteFile(abandoned, "2^15-1\n7 1\n");
    WriteFile(writing, "2^16-1\n");
    WriteFile(unrelated, "kept");
    const int writersLock = open(QFile::encodeName(writing).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(writersLock >= 0);
    QCOMPARE(flock(writersLock, LOCK_EX), 0);
    const FactorisationCache sweeping(FaultySources{Fault::None, directory.path()}.Make());
    close(writersLock);
    QVERIFY(!QFile::exists(abandoned));
    QVERIFY(QFile::exists(writing));
    QVERIFY(QFile::exists(unrelated));
}

// A failure by accident (the factoring process failed, or none could start) is
// tried again by the next question; a factorisation beyond its budget is not.
void FactorisationCacheTest::accidentalFailureIsTriedAgain()
{
    Watchdog watchdog("asking again after failures");
    for (const Fault fault : {Fault::FailedFactoriser, Fault::NoProc, Fault::NoProgram, Fault::NoProcess, Fault::BeyondBudget}) {
        QTemporaryDir directory;
        FaultySources sources{fault, directory.path()};
        FactorisationCache::Sources made = sources.Make();
        const auto failing = made.factor;
        const auto asked = std::make_shared<std::atomic<int>>(0);
        made.factor = [failing, asked](unsigned exponent, unsigned budget, std::stop_token unwanted) {
            if (exponent != kExponent) return failing(exponent, budget, unwanted);
            return ++*asked == 1 ? failing(exponent, budget, unwanted) : MersenneFactoring::Attempt(exponent);
        };
        FactorisationCache cache(std::move(made));
        QCOMPARE(AwaitAnswer(cache, kExponent).outcome, Outcome::Unavailable);
        const FactorisationCache::Answer again = AwaitAnswer(cache, kExponent);
        QCOMPARE(again.outcome, fault == Fault::BeyondBudget ? Outcome::Unavailable : Outcome::Ready);
        QCOMPARE(asked->load(), fault == Fault::BeyondBudget ? 1 : 2);
    }
}

// Two caches on one directory, as two processes would be, store the same
// exponents at once: each answer is proven and every record passes the check.
void FactorisationCacheTest::processesSharingTheStoreAgree()
{
    Watchdog watchdog("two caches sharing a directory");
    QTemporaryDir directory;
    constexpr unsigned kLast = 60;
    const FactorisationStore store(directory.path().toStdString());
    auto search = [&] {
        FactorisationCache::Sources sources = FactorisationCache::ProgramSources();
        sources.store = store;
        sources.factor = [](unsigned n, unsigned, std::stop_token) {
            return n > kLast ? FactoringAttempt{FactoringStatus::Failed, {}} : MersenneFactoring::Attempt(n);
        };
        FactorisationCache cache(std::move(sources));
        int ready = 0;
        for (unsigned n = 2; n <= kLast; ++n) ready += AwaitAnswer(cache, n).outcome == Outcome::Ready ? 1 : 0;
        return ready;
    };
    int readyElsewhere = 0;
    std::thread other([&] { readyElsewhere = search(); });
    const int ready = search();
    other.join();
    QCOMPARE(ready, static_cast<int>(kLast) - 1);
    QCOMPARE(readyElsewhere, static_cast<int>(kLast) - 1);
    for (unsigned n = 2; n <= kLast; ++n) {
        QVERIFY2(HoldsAGoodRecord(store, n), qPrintable(QString::number(n)));
    }
    QVERIFY(QDir(directory.path()).entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty()); // no temporary file
}

void FactorisationCacheTest::storeFollowsTheBaseDirectoryRules_data()
{
    QTest::addColumn<QByteArray>("cacheHome"); // "-": unset
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("directory");

    QTest::newRow("cache home set") << QByteArray("/var/c") << QByteArray("/home/u") << "/var/c/orvalis";
    QTest::newRow("cache home unset") << QByteArray("-") << QByteArray("/home/u") << "/home/u/.cache/orvalis";
    QTest::newRow("cache home empty") << QByteArray("") << QByteArray("/home/u") << "/home/u/.cache/orvalis";
    QTest::newRow("cache home relative") << QByteArray("c") << QByteArray("/home/u") << "/home/u/.cache/orvalis";
    QTest::newRow("no home") << QByteArray("-") << QByteArray("-") << "";
}

void FactorisationCacheTest::storeFollowsTheBaseDirectoryRules()
{
    QFETCH(QByteArray, cacheHome);
    QFETCH(QByteArray, home);
    QFETCH(QString, directory);
    const QByteArray savedCacheHome = qgetenv("XDG_CACHE_HOME"), savedHome = qgetenv("HOME");
    const auto set = [](const char* name, const QByteArray& value) {
        if (value == "-")
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("XDG_CACHE_HOME", cacheHome);
    set("HOME", home);
    const std::string found = FactorisationStore::UserDirectory();
    qputenv("XDG_CACHE_HOME", savedCacheHome);
    qputenv("HOME", savedHome);
    QCOMPARE(QString::fromStdString(found), directory);
}

// The store makes its folders below a base that exists, never the base: a home
// that does not exist is not made (as root could make any path).
void FactorisationCacheTest::storeMakesFoldersOnlyInsideItsBase()
{
    QTemporaryDir directory;
    const QString missingHome = directory.filePath("nonexistent/x");
    const FactorisationStore homeless((missingHome + "/.cache/orvalis").toStdString(), missingHome.toStdString());
    QVERIFY(homeless.Unusable());
    QVERIFY(!homeless.Store(kExponent, kFactors15));
    QVERIFY(!QFileInfo::exists(directory.filePath("nonexistent")));

    const FactorisationStore housed(directory.filePath(".cache/orvalis").toStdString(), directory.path().toStdString());
    QVERIFY(housed.Store(kExponent, kFactors15));
    QVERIFY(!housed.Unusable());
    QVERIFY(HoldsAGoodRecord(housed, kExponent));
}

// Under a umask of 777 the folders are still made usable, and a folder of the
// user's own left with no rights by such an earlier run is given them back; a
// store without any folder says why.
void FactorisationCacheTest::storeIsUsableWhateverTheUmask()
{
    QTemporaryDir directory;
    const mode_t saved = umask(0777);
    const FactorisationStore store(directory.filePath(".cache/orvalis").toStdString(), directory.path().toStdString());
    const bool stored = store.Store(kExponent, kFactors15);
    umask(saved);
    QVERIFY(stored);
    QVERIFY(!store.Unusable());
    QCOMPARE(QFileInfo(directory.filePath(".cache/orvalis")).permissions() & QFileDevice::ExeOwner, QFileDevice::ExeOwner);
    QVERIFY(HoldsAGoodRecord(store, kExponent));

    QVERIFY(QDir().mkpath(directory.filePath("earlier/orvalis")));
    QCOMPARE(chmod(QFile::encodeName(directory.filePath("earlier/orvalis")).constData(), 0), 0);
    const FactorisationStore earlier(directory.filePath("earlier/orvalis").toStdString(), directory.path().toStdString());
    QVERIFY(!earlier.Unusable());
    QCOMPARE(QFileInfo(directory.filePath("earlier/orvalis")).permissions() & QFileDevice::WriteOwner, QFileDevice::WriteOwner);
    QVERIFY(earlier.Store(kExponent, kFactors15));

    QVERIFY(FactorisationStore("").Unusable());
}

// A cache directory with a file in its place is told once, naming the folder,
// and no record is refused for it, however many exponents are asked for.
void FactorisationCacheTest::unusableStoreIsToldOnce()
{
    Watchdog watchdog("a store in a file's place");
    QTemporaryDir directory;
    WriteFile(directory.filePath("a-file"), "not a directory");
    FactorisationCache::Sources sources = FactorisationCache::ProgramSources();
    sources.store = FactorisationStore(directory.filePath("a-file").toStdString());
    FactorisationCache cache(std::move(sources));
    const auto told = std::make_shared<std::vector<std::string>>();
    const auto refused = std::make_shared<std::atomic<int>>(0);
    cache.OnUnusableStore([told](const std::string& folder, const char*) { told->push_back(folder); });
    cache.OnRefusedRecord([refused](const FactorisationCache::RefusedRecord&) { ++*refused; });
    for (unsigned n = 10; n <= 20; ++n) QCOMPARE(AwaitAnswer(cache, n).outcome, Outcome::Ready);
    QCOMPARE(*told, std::vector<std::string>{directory.filePath("a-file").toStdString()});
    QCOMPARE(refused->load(), 0);
}

// PARI's child: a list for a number it factors at once, the budget's end for one
// its quadratic sieve needs many seconds for (two primes of 45 digits).
void FactorisationCacheTest::budgetEndsTheFactoringProcess()
{
    Watchdog watchdog("factoring under a budget");
    const FactoringAttempt fermat6 = FactoringProcess::Factor({(Whole(1) << 64) + 1});
    QCOMPARE(fermat6.status, FactoringStatus::Factored);
    QCOMPARE(fermat6.factors.size(), std::size_t{2});
    QCOMPARE(fermat6.factors[0].prime, Whole(274177));

    QCOMPARE(FactoringProcess::Factor({HardSemiprime()}, 1).status, FactoringStatus::BeyondBudget);
}

void FactorisationCacheTest::inheritedSurroundingsLeaveTheChildAlone_data()
{
    QTest::addColumn<Inherited>("inherited");
    QTest::newRow("descriptors 0-2 closed") << Inherited::ClosedStandardDescriptors;
    QTest::newRow("SIGXCPU ignored") << Inherited::IgnoredProcessorTimeSignal;
    QTest::newRow("SIGXCPU blocked") << Inherited::BlockedProcessorTimeSignal;
    QTest::newRow("SIGCHLD ignored") << Inherited::IgnoredChildSignal;
}

// The child's report and the budget's end hold whatever the program inherited:
// its standard descriptors closed (a new pipe then takes their places), the
// budget's signal ignored or blocked, the children's signal ignored.
void FactorisationCacheTest::inheritedSurroundingsLeaveTheChildAlone()
{
    QFETCH(Inherited, inherited);
    Watchdog watchdog("factoring with inherited surroundings");
    const Whole hard = HardSemiprime();
    FactoringAttempt fermat6, beyond;
    {
        const InheritedSurroundings surroundings(inherited);
        fermat6 = FactoringProcess::Factor({(Whole(1) << 64) + 1});
        beyond = FactoringProcess::Factor({hard}, 1);
    }
    QCOMPARE(fermat6.status, FactoringStatus::Factored);
    QCOMPARE(fermat6.factors.size(), std::size_t{2});
    QCOMPARE(fermat6.factors[0].prime, Whole(274177));
    QCOMPARE(fermat6.factors[1].prime, Whole(67280421310721));
    QCOMPARE(beyond.status, FactoringStatus::BeyondBudget);
}

// Every 2^n − 1 up to n = 130 (n = 1 the empty product) is factored in the process:
// nobody wants a child's answer here, so a child would be given up before it
// started.
void FactorisationCacheTest::easyExponentsNeedNoChild()
{
    Watchdog watchdog("factoring without a child");
    std::stop_source nobodyWants;
    nobodyWants.request_stop();
    for (unsigned n = 1; n <= 130; ++n) {
        FactoringAttempt attempt =
            MersenneFactoring::Attempt(n, FactoringProcess::kBudgetSeconds, nobodyWants.get_token());
        QVERIFY2(attempt.status == FactoringStatus::Factored, qPrintable(QString::number(n)));
        QVERIFY2(MersenneFactorisation::Checked(n, std::move(attempt.factors)), qPrintable(QString::number(n)));
    }
}

// 2^22 − 1 = 3 · 23 · 89 · 683, its parts Φ_2(2) = 3, Φ_11(2) = 23 · 89 and
// Φ_22(2) = 683, as a table of primitive parts holds them.
constexpr unsigned kTableExponent = 22;
const QByteArray kTable22 = "2 3\n11 23 89\n22 683\n";

void FactorisationCacheTest::tableClaimIsUsedOnlyOnceChecked_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<int>("factoriserCalls");
    QTest::addColumn<int>("refusalsTold");

    QTest::newRow("good lines") << kTable22 << 0 << 0;
    QTest::newRow("a line whose product is wrong") << QByteArray("2 3\n11 23 83\n22 683\n") << 1 << 1;
    QTest::newRow("a composite \"prime\" of the right product") << QByteArray("2 3\n11 2047\n22 683\n") << 1 << 1;
    QTest::newRow("a prime missing") << QByteArray("2 3\n11 23\n22 683\n") << 1 << 1;
    QTest::newRow("a divisor's line missing") << QByteArray("2 3\n22 683\n") << 1 << 0;
    QTest::newRow("a line named twice") << kTable22 + "11 23 89\n" << 1 << 0;
    QTest::newRow("two spaces in a line") << QByteArray("2 3\n11 23  89\n22 683\n") << 1 << 0;
    QTest::newRow("a leading zero") << QByteArray("2 3\n11 023 89\n22 683\n") << 1 << 0;
}

// The table's claim goes through a record's checks; one that fails is not used,
// is told once, and the exponent is factored as without a table: the answer is
// the proven factorisation either way, and it is what the store keeps.
void FactorisationCacheTest::tableClaimIsUsedOnlyOnceChecked()
{
    QFETCH(QByteArray, table);
    QFETCH(int, factoriserCalls);
    QFETCH(int, refusalsTold);
    Watchdog watchdog("a factorisation from a table");
    QTemporaryDir directory;
    FactorisationCache::Sources sources = FactorisationCache::ProgramSources();
    const auto known = std::make_shared<const KnownFactorisations>(table.toStdString());
    sources.known = [known](unsigned exponent) { return known->Claim(exponent); };
    sources.store = FactorisationStore(directory.path().toStdString());
    const auto calls = std::make_shared<std::atomic<int>>(0);
    sources.factor = [calls](unsigned exponent, unsigned, std::stop_token) {
        if (exponent != kTableExponent) return FactoringAttempt{FactoringStatus::Failed, {}};
        ++*calls;
        return MersenneFactoring::Attempt(exponent);
    };
    FactorisationCache cache(std::move(sources));
    const auto refused = std::make_shared<std::atomic<int>>(0);
    cache.OnRefusedKnownFactorisation([refused](unsigned exponent) {
        if (exponent == kTableExponent) ++*refused;
    });
    const FactorisationCache::Answer answer = AwaitAnswer(cache, kTableExponent);
    QCOMPARE(answer.outcome, Outcome::Ready);
    std::vector<Whole> primes;
    for (const PrimePower& power : answer.factorisation->Factors()) primes.push_back(power.prime);
    QCOMPARE(primes, (std::vector<Whole>{3, 23, 89, 683}));
    QCOMPARE(calls->load(), factoriserCalls);
    QCOMPARE(refused->load(), refusalsTold);
    QVERIFY(HoldsAGoodRecord(FactorisationStore(directory.path().toStdString()), kTableExponent));
}

// The table built into the program claims, for every n up to 1206, a list whose
// product is 2^n − 1 (its primes are proven when an exponent is asked for), and
// nothing past it.
void FactorisationCacheTest::embeddedTableMultipliesOutUpTo1206()
{
    const KnownFactorisations& table = KnownFactorisations::Embedded();
    for (unsigned n = 1; n <= 1206; ++n) {
        const std::optional<FactorList> claim = table.Claim(n);
        QVERIFY2(claim, qPrintable(QString::number(n)));
        Whole product = 1;
        for (const PrimePower& power : *claim) product *= power.prime;
        QVERIFY2(product == MersenneWhole(n), qPrintable(QString::number(n)));
    }
    QVERIFY(!table.Claim(1207));
    QVERIFY(!table.Claim(0));
}

// 2^311 − 1 has factors of 31 and 57 digits that PARI needs about an hour for:
// the program's sources answer it from the table, proven, without a factoring
// child or a call of the factoriser.
void FactorisationCacheTest::hardExponentStartsNoChild()
{
    Watchdog watchdog("a hard exponent from the table");
    constexpr unsigned kHardExponent = 311;
    QTemporaryDir directory;
    FactorisationCache::Sources sources = FactorisationCache::ProgramSources();
    sources.store = FactorisationStore(directory.path().toStdString());
    const auto calls = std::make_shared<std::atomic<int>>(0);
    const auto factor = sources.factor;
    sources.factor = [calls, factor](unsigned exponent, unsigned budget, std::stop_token unwanted) {
        ++*calls;
        return factor(exponent, budget, std::move(unwanted));
    };
    FactorisationCache cache(std::move(sources));
    FactorisationCache::Answer answer{Outcome::Stopped, nullptr};
    int mostAlive = 0;
    {
        const ChildCensus census;
        answer = AwaitAnswer(cache, kHardExponent);
        mostAlive = census.Most();
    }
    QCOMPARE(answer.outcome, Outcome::Ready);
    QCOMPARE(answer.factorisation->Candidate(), MersenneWhole(kHardExponent));
    QCOMPARE(answer.factorisation->Factors().size(), std::size_t{3});
    QCOMPARE(calls->load(), 0);
    QCOMPARE(mostAlive, 0);
    QVERIFY(HoldsAGoodRecord(FactorisationStore(directory.path().toStdString()), kHardExponent));
}

// A wait told to stop ends Stopped, having said once that it waits; the factoring
// it waited for is then no longer wanted and gives up. A second wait, for an
// exponent settled meanwhile, answers without saying it waits.
void FactorisationCacheTest::stopEndsTheWaitAndLetsTheFactoringGo()
{
    Watchdog watchdog("stopping a wait for a factorisation");
    QTemporaryDir directory;
    FactorisationCache::Sources sources = FactorisationCache::ProgramSources();
    sources.known = nullptr;
    sources.store = FactorisationStore(directory.path().toStdString());
    const auto started = std::make_shared<std::atomic<bool>>(false);
    sources.factor = [started](unsigned exponent, unsigned, std::stop_token unwanted) -> FactoringAttempt {
        if (exponent != kExponent) return MersenneFactoring::Attempt(exponent);
        started->store(true);
        while (!unwanted.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return {FactoringStatus::Abandoned, {}};
    };
    FactorisationCache cache(std::move(sources));
    std::stop_source stop;
    std::atomic<int> toldWaiting{0};
    FactorisationCache::Answer answer{Outcome::Ready, nullptr};
    std::thread worker([&] { answer = cache.Await(kExponent, stop.get_token(), [&] { ++toldWaiting; }); });
    while (!started->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop.request_stop();
    worker.join();
    QCOMPARE(answer.outcome, Outcome::Stopped);
    QCOMPARE(toldWaiting.load(), 1);

    cache.SearchStopped(); // nothing fetched ahead: the entry is wanted by nobody
    QCOMPARE(AwaitAnswer(cache, kExponent - 1).outcome, Outcome::Ready);
    int toldAgain = 0;
    QCOMPARE(cache.Await(kExponent - 1, {}, [&] { ++toldAgain; }).outcome, Outcome::Ready);
    QCOMPARE(toldAgain, 0);
}

void FactorisationCacheTest::budgetIsOneAllowanceAnExponent_data()
{
    QTest::addColumn<FactoringStatus>("status"); // of every child
    QTest::addColumn<double>("used");            // processor seconds of every child
    QTest::addColumn<QList<unsigned>>("budgets"); // the children's budgets, in turn
    QTest::addColumn<FactorisationCache::Reason>("reason");
    QTest::newRow("killed early: each restart gets what is left")
        << FactoringStatus::Killed << 250.0 << QList<unsigned>{600, 350, 100} << FactorisationCache::Reason::Killed;
    QTest::newRow("killed late: the budget runs out before the third")
        << FactoringStatus::Killed << 400.0 << QList<unsigned>{600, 200} << FactorisationCache::Reason::BeyondBudget;
    QTest::newRow("beyond the budget") << FactoringStatus::BeyondBudget << 600.0 << QList<unsigned>{600}
                                       << FactorisationCache::Reason::BeyondBudget;
}

// However many children an exponent needs, they share one budget; one that runs
// out is remembered in the store, so a later run under the same budget starts no
// child and says so at once, and a larger budget tries again.
void FactorisationCacheTest::budgetIsOneAllowanceAnExponent()
{
    QFETCH(FactoringStatus, status);
    QFETCH(double, used);
    QFETCH(QList<unsigned>, budgets);
    QFETCH(FactorisationCache::Reason, reason);
    Watchdog watchdog("a budget shared by restarts");
    QTemporaryDir directory;
    const auto given = std::make_shared<std::vector<unsigned>>();
    const auto sourcesGiving = [&](std::shared_ptr<std::vector<unsigned>> seen) {
        FactorisationCache::Sources sources = FactorisationCache::ProgramSources();
        sources.known = nullptr;
        sources.store = FactorisationStore(directory.path().toStdString());
        sources.factor = [seen, status, used](unsigned exponent, unsigned budget, std::stop_token) {
            if (exponent != kExponent) return FactoringAttempt{FactoringStatus::Failed, {}};
            seen->push_back(budget);
            return FactoringAttempt{status, {}, used};
        };
        return sources;
    };
    {
        FactorisationCache cache(sourcesGiving(given));
        cache.SetBudget(600);
        const FactorisationCache::Answer answer = AwaitAnswer(cache, kExponent);
        QCOMPARE(answer.outcome, Outcome::Unavailable);
        QCOMPARE(answer.reason, reason);
        QCOMPARE(QList<unsigned>(given->begin(), given->end()), budgets);
    }
    const bool remembered = reason == FactorisationCache::Reason::BeyondBudget;
    QCOMPARE(FactorisationStore(directory.path().toStdString()).BudgetSpent(kExponent),
             remembered ? std::optional<unsigned>(600) : std::nullopt);
    for (const unsigned budget : {600u, 1200u}) {
        const auto again = std::make_shared<std::vector<unsigned>>();
        FactorisationCache cache(sourcesGiving(again));
        cache.SetBudget(budget);
        QCOMPARE(AwaitAnswer(cache, kExponent).outcome, Outcome::Unavailable);
        QCOMPARE(again->empty(), remembered && budget == 600);
    }
}

// Once the pass of n is beyond reach the search stays at n: the factorisation of
// n + 1 fetched ahead is given up, and a later wait for n fetches nothing ahead.
void FactorisationCacheTest::passBeyondReachFetchesNothingAhead()
{
    Watchdog watchdog("no factoring ahead of a pass beyond reach");
    QTemporaryDir directory;
    FactorisationCache::Sources sources = FactorisationCache::ProgramSources();
    sources.known = nullptr;
    sources.store = FactorisationStore(directory.path().toStdString());
    const auto asked = std::make_shared<std::atomic<int>>(0);
    const auto givenUp = std::make_shared<std::atomic<int>>(0);
    sources.factor = [asked, givenUp](unsigned exponent, unsigned, std::stop_token unwanted) -> FactoringAttempt {
        if (exponent == kExponent) return {FactoringStatus::BeyondBudget, {}};
        ++*asked;
        while (!unwanted.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ++*givenUp;
        return {FactoringStatus::Abandoned, {}};
    };
    FactorisationCache cache(std::move(sources));
    QCOMPARE(AwaitAnswer(cache, kExponent).outcome, Outcome::Unavailable);
    QTRY_COMPARE_WITH_TIMEOUT(asked->load(), 1, 60'000); // n + 1, fetched ahead
    cache.PassBeyondReach(kExponent);
    QTRY_COMPARE_WITH_TIMEOUT(givenUp->load(), 1, 60'000);
    QCOMPARE(AwaitAnswer(cache, kExponent).outcome, Outcome::Unavailable);
    QTest::qWait(50);
    QCOMPARE(asked->load(), 1);
}

void FactorisationCacheTest::childKilledFromOutsideIsStartedAgain_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGKILL") << SIGKILL;
    // Another process's SIGXCPU, far below the budget, is no budget spent.
    QTest::newRow("SIGXCPU") << SIGXCPU;
    // A child stopped from outside, and left so, is ended after a bound.
    QTest::newRow("SIGSTOP") << SIGSTOP;
}

// The first child for n is sent the signal as soon as it is seen among the
// process's children, which is before it can have ended (it needs far more
// processor time than the looks take); the cache starts another, and the answer is
// the proven factorisation.
void FactorisationCacheTest::childKilledFromOutsideIsStartedAgain()
{
    QFETCH(int, signalNumber);
    Watchdog watchdog("factoring after a killed child");
    constexpr unsigned kHardExponent = 149; // a part of 2^149 − 1 needs PARI
    QTemporaryDir directory;
    FactorisationCache::Sources sources = FactorisationCache::ProgramSources();
    sources.known = nullptr;
    sources.store = FactorisationStore(directory.path().toStdString());
    const auto calls = std::make_shared<std::atomic<int>>(0);
    const auto kills = std::make_shared<std::atomic<int>>(0);
    sources.factor = [calls](unsigned exponent, unsigned, std::stop_token unwanted) {
        if (exponent != kHardExponent) return FactoringAttempt{FactoringStatus::Failed, {}};
        ++*calls;
        return MersenneFactoring::Attempt(exponent, FactoringProcess::kBudgetSeconds, std::move(unwanted));
    };
    FactorisationCache cache(std::move(sources));
    std::jthread killer([kills, signalNumber](std::stop_token stop) {
        while (!stop.stop_requested() && kills->load() == 0) {
            for (const pid_t child : FactoringChildren()) kills->fetch_add(kill(child, signalNumber) == 0 ? 1 : 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const FactorisationCache::Answer answer = AwaitAnswer(cache, kHardExponent);
    killer.request_stop();
    killer.join();
    QCOMPARE(kills->load(), 1);
    QCOMPARE(calls->load(), 2);
    QCOMPARE(answer.outcome, Outcome::Ready);
    QCOMPARE(answer.factorisation->Candidate(), MersenneWhole(kHardExponent));
}

// Searches start at exponents whose factorisations need PARI for minutes, are
// stopped or moved elsewhere, from two threads as from two windows' workers: never
// more than one factoring child is alive, and none once nothing is wanted.
void FactorisationCacheTest::oneChildAtATimeAndNoneUnwanted()
{
    Watchdog watchdog("starting and stopping hard factorisations");
    QTemporaryDir directory;
    FactorisationCache::Sources sources = FactorisationCache::ProgramSources();
    sources.known = nullptr; // the table would answer them all without a child
    sources.store = FactorisationStore(directory.path().toStdString());
    FactorisationCache cache(std::move(sources));
    constexpr unsigned kHardExponents[] = {277, 289, 293, 311, 313, 317};
    constexpr auto kWaitBeforeStop = std::chrono::milliseconds(160);
    int mostAlive = 0;
    {
        const ChildCensus census;
        for (int round = 0; round < 4; ++round) {
            std::vector<std::jthread> workers;
            for (int worker = 0; worker < 2; ++worker)
                workers.emplace_back([&cache, &kHardExponents, round, worker](std::stop_token stop) {
                    cache.Await(kHardExponents[(2 * round + worker) % std::size(kHardExponents)], stop);
                });
            std::this_thread::sleep_for(kWaitBeforeStop);
            workers.clear(); // each asked to stop, then joined
            if (round % 2 == 1) cache.SearchStopped(); // else the next round starts elsewhere
        }
        cache.SearchStopped();
        while (!FactoringChildren().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        mostAlive = census.Most();
    }
    QVERIFY2(mostAlive <= 1, qPrintable(QStringLiteral("%1 children alive at once").arg(mostAlive)));
}

// A cache destroyed while its thread waits for a factoring child (2^277 − 1,
// fetched ahead of a pass of 276, needs PARI for minutes) ends the child and
// joins the thread: nothing of it is left when the destructor returns.
void FactorisationCacheTest::cacheDestroyedWhileFactoringEndsItsChild()
{
    Watchdog watchdog("destroying a cache while it factors");
    constexpr unsigned kPass = 276;
    QTemporaryDir directory;
    {
        FactorisationCache::Sources sources = FactorisationCache::ProgramSources();
        sources.known = nullptr;
        sources.store = FactorisationStore(directory.path().toStdString());
        sources.factor = [](unsigned n, unsigned, std::stop_token unwanted) {
            return n == kPass ? FactoringAttempt{FactoringStatus::Failed, {}}
                              : MersenneFactoring::Attempt(n, FactoringProcess::kBudgetSeconds, unwanted);
        };
        FactorisationCache cache(std::move(sources));
        QCOMPARE(AwaitAnswer(cache, kPass).outcome, Outcome::Unavailable);
        while (FactoringChildren().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    QVERIFY(FactoringChildren().empty());
    QVERIFY(!HoldsAGoodRecord(FactorisationStore(directory.path().toStdString()), kPass + 1));
}

void FactorisationCacheTest::childStartedByHandSaysWhyItWillNotRun_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no arguments") << QStringList{};
    QTest::newRow("no budget") << QStringList{"1"};
    QTest::newRow("a parent that is not a number") << QStringList{"me", "10", "15"};
    QTest::newRow("a budget past 2^32") << QStringList{"1", "99999999999", "15"};
    QTest::newRow("a number with a sign") << QStringList{"1", "10", "-15"};
    QTest::newRow("not started by the parent it names") << QStringList{"1", "10", "15"};
}

// The factoring child started by hand, as the programs find it: one line on
// standard error saying why, exit status 4, nothing factored.
void FactorisationCacheTest::childStartedByHandSaysWhyItWillNotRun()
{
    QFETCH(QStringList, arguments);
    Watchdog watchdog("a factoring child started by hand");
    QTemporaryDir directory;
    const QByteArray output = QFile::encodeName(directory.filePath("output")),
                     error = QFile::encodeName(directory.filePath("error"));
    // Started as the program starts its children (a fork of this threaded process
    // is what ThreadSanitizer refuses).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.constData(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, error.constData(), O_WRONLY | O_CREAT, 0600);
    const std::optional<std::string> program = FactoringChild::ProgramPath();
    QVERIFY(program);
    std::vector<std::string> words{"orvalis-factoring-child"};
    for (const QString& argument : arguments) words.push_back(argument.toStdString());
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    pid_t child = -1;
    const int failed = posix_spawn(&child, program->c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    QCOMPARE(failed, 0);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 4);
    QVERIFY(ReadFile(directory.filePath("output")).isEmpty());
    const QByteArray said = ReadFile(directory.filePath("error"));
    QVERIFY2(said.startsWith("orvalis-factoring-child: ") && said.endsWith("\n") && said.count('\n') == 1,
             said.constData());
}

// 200 factorisations, each on a thread of its own: what the process keeps of them
// is the factor lists, a few kilobytes each.
void FactorisationCacheTest::memoryStaysFlatOverManyFactorisations()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("the address sanitizer keeps freed memory in quarantine");
#endif
    Watchdog watchdog("200 factorisations", std::chrono::minutes(10));
    FactorisationCache::Sources sources = FactorisationCache::ProgramSources();
    sources.store = FactorisationStore(""); // keeps nothing
    FactorisationCache cache(std::move(sources));
    constexpr unsigned kWarm = 50, kLast = 201;
    // Far below the 100 MB FLINT kept per 70 threads when nothing gave it back.
    constexpr long kGrowthBoundKilobytes = 24 * 1024;
    long warm = 0;
    for (unsigned n = 2; n <= kLast; ++n) {
        QCOMPARE(AwaitAnswer(cache, n).outcome, Outcome::Ready);
        if (n == kWarm) warm = ResidentKilobytes();
    }
    const long growth = ResidentKilobytes() - warm;
    qInfo("resident memory grew by %ld kB from n = %u to n = %u", growth, kWarm, kLast);
    QVERIFY2(growth < kGrowthBoundKilobytes, qPrintable(QStringLiteral("grew by %1 kB").arg(growth)));
}

QTEST_GUILESS_MAIN(FactorisationCacheTest)
#include "tst_factorisationcache.moc"
