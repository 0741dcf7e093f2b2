// One search run from the command line on the window-less engine: its lines and
// rows printed, its progress shown, its stop and its exit status (see ConsoleRun.h).
#include "app/ConsoleRun.h"

#include "app/AddressSpaceLimit.h"
#include "app/ConsoleCommandLine.h"
#include "platform/AllocationReserve.h"
#include "search/OrvalisThread.h"
#include "search/PassMoment.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kProgressInterval = 250; // ms: a lively line at a negligible cost
constexpr int kCheckpointInterval = 60'000; // ms
constexpr int kWriteFailed = 1;
constexpr int kBeyondReach = 3;

std::optional<ConsoleRows> rowsFor(ConsoleCommandLine::Format format)
{
    switch (format) {
    case ConsoleCommandLine::Format::Tsv: return ConsoleRows(ConsoleRows::Style::Tsv);
    case ConsoleCommandLine::Format::Json: return ConsoleRows(ConsoleRows::Style::Json);
    case ConsoleCommandLine::Format::JsonLines: return ConsoleRows(ConsoleRows::Style::JsonLines);
    case ConsoleCommandLine::Format::Text: break;
    }
    return std::nullopt;
}

} // namespace

std::string ConsoleRun::UnavailableWhy(FactorisationCache::Reason reason)
{
    switch (reason) {
    case FactorisationCache::Reason::Refused: return "the factors claimed for it failed their check";
    case FactorisationCache::Reason::BeyondBudget: return "factoring it took more than its processor time";
    case FactorisationCache::Reason::NoProc: return "no factoring process can start, as /proc is not mounted";
    case FactorisationCache::Reason::NoProgram:
        return "no factoring process can start, as orvalis-factoring-child is not installed beside the program";
    case FactorisationCache::Reason::NoProcess:
        return "no factoring process can start within the limit of processes (ulimit -u)";
    case FactorisationCache::Reason::Killed:
        return "all " + std::to_string(FactorisationCache::kChildStarts)
             + " factoring processes started for it were killed from outside";
    case FactorisationCache::Reason::None:
    case FactorisationCache::Reason::Failed: break;
    }
    return "the factoring process could not start or failed";
}

ConsoleRun::ConsoleRun(const ConsoleCommandLine& commandLine, ConsoleOutput& output, PassSources sources)
    : SearchEngine(std::move(sources)),
      commandLine_(commandLine),
      output_(output),
      rows_(rowsFor(commandLine.format())),
      progress_(stderr)
{
    progressTicker_.setInterval(kProgressInterval);
    connect(&progressTicker_, &QTimer::timeout, this, &ConsoleRun::showProgress);
    connect(&progressTicker_, &QTimer::timeout, this, &ConsoleRun::watchMemory);
    connect(&progressTicker_, &QTimer::timeout, this, &ConsoleRun::watchFactoring);
    giveUpTimer_.setSingleShot(true);
    giveUpTimer_.setInterval(kGiveUpAfterStop);
    connect(&giveUpTimer_, &QTimer::timeout, this, &ConsoleRun::giveUpOutput);
    connect(&output_, &ConsoleOutput::Failed, this, &ConsoleRun::outputFailed);
    connect(&output_, &ConsoleOutput::Finished, this, &ConsoleRun::outputFinished);
    if (commandLine.checkpoint()) checkpoint_.emplace(QString::fromStdString(*commandLine.checkpoint()));
    checkpointTimer_.setInterval(kCheckpointInterval);
    connect(&checkpointTimer_, &QTimer::timeout, this, &ConsoleRun::keepCheckpoint);
}

ConsoleRun::~ConsoleRun()
{
    Started = false;
    DisposeWorkers();
}

// A start past the window's list is the first pass's exponent all the same.
void ConsoleRun::start()
{
    OpenLog();
    ChooseStart(commandLine_.from());
    ChooseWorkers(commandLine_.workers());
    if (rows_) print(rows_->header());
    if (checkpoint_) {
        if (const auto why = checkpoint_->GoOn(*this, commandLine_.from(), commandLine_.workers(), "the first pass of this run"))
            sayOfCheckpoint(*why + "; it is ignored");
        checkpointTimer_.start();
    }
    StartSearch();
    progressTicker_.start();
}

void ConsoleRun::interrupt(int signalNumber)
{
    if (!ended_) {
        stopSignal_ = signalNumber;
        if (!rangeDone_) stopSearch();
        end();
    }
    if (!over_ && !giveUpTimer_.isActive()) giveUpTimer_.start();
}

void ConsoleRun::fail(const QString& message)
{
    if (ended_ || failure_) return;
    failure_ = message;
    stopSearch();
    end();
}

int ConsoleRun::exitStatus() const
{
    if (readerGone_) return kReaderGone;
    if (!writeError_.empty() || failure_) return kWriteFailed;
    if (beyondReach_) return kBeyondReach;
    if (commandLine_.to() && !rangeDone_ && stopSignal_ != 0) return 128 + stopSignal_;
    return 0;
}

// Each line the log makes final is printed, the provisional opening line of a pass
// once the next line settles it; the verdict's line takes its place instead.
void ConsoleRun::AddLogLine(const AnsiString& line)
{
    finalLines_.Add(line);
}

void ConsoleRun::AddProvisionalLogLine(const AnsiString& line)
{
    finalLines_.AddProvisional(line);
}

void ConsoleRun::DeleteLastLogLine()
{
    finalLines_.TakeBack();
}

void ConsoleRun::logLineFinal(const AnsiString& line)
{
    if (ended_ || rows_) return;
    progress_.erase();
    print(line.toQString().toUtf8().append('\n').toStdString());
}

void ConsoleRun::ProgressShown(const PassProgress& progress)
{
    progress_.progressed(progress);
}

void ConsoleRun::PassOpenedTold(int n)
{
    progress_.passOpened(n);
    passRunning_ = true;
}

// Runs inside the verdict.
void ConsoleRun::VerdictShown(const PassResult& result)
{
    passRunning_ = false;
    if (checkpoint_) checkpoint_->PassOver(result.n);
    if (ended_) return;
    if (rows_) {
        progress_.erase();
        print(rows_->row(result));
    }
    const std::optional<int> lastExponent = commandLine_.to();
    if (lastExponent && result.n == *lastExponent) {
        rangeDone_ = true;
        QMetaObject::invokeMethod(this, &ConsoleRun::finish, Qt::QueuedConnection);
    }
}

// Runs inside a worker's synchronized call. A pass past the range asked for,
// already done, changes nothing.
void ConsoleRun::PassBeyondReachTold(int n)
{
    if (ended_ || rangeDone_) return;
    if (commandLine_.skipBeyondReach() && PassCanBeSkipped()) {
        QMetaObject::invokeMethod(this, [this] { SkipPass(); }, Qt::QueuedConnection);
        return;
    }
    if (!commandLine_.to()) return;
    beyondReach_ = n;
    for (int i = 0; i < Cores_Count; ++i)
        if (const ThreadClass* worker = Threads[i]) {
            const FactorisationCache::Reason why = worker->Beyond_Reach_Why.load();
            if (why != FactorisationCache::Reason::None) beyondReachWhy_ = why;
        }
    QMetaObject::invokeMethod(this, &ConsoleRun::finish, Qt::QueuedConnection);
}

// Runs inside a worker's synchronized call, on the interface thread.
void ConsoleRun::FactorisationUnavailableTold(int n, FactorisationCache::Reason reason)
{
    if (ended_ || toldUnavailable_) return;
    toldUnavailable_ = true;
    progress_.erase();
    std::fprintf(stderr,
                 "orvalis-console: the factorisation of 2^%d - 1 is unavailable (%s); a pass without one scans "
                 "for its divisors, which may take far longer\n",
                 n, UnavailableWhy(reason).c_str());
    std::fflush(stderr);
}

// The stop that leaves a pass keeps where it stood, its workers not yet gone.
void ConsoleRun::SearchLeftTold(int)
{
    keepCheckpoint();
}

void ConsoleRun::keepCheckpoint()
{
    if (!checkpoint_) return;
    if (const auto why = checkpoint_->Keep(*this)) sayOfCheckpoint(*why + "; a stopped pass starts again from its beginning");
}

void ConsoleRun::sayOfCheckpoint(const std::string& what)
{
    progress_.erase();
    std::fprintf(stderr, "orvalis-console: the checkpoint %s %s\n",
                 ConsoleCommandLine::escaped(*commandLine_.checkpoint()).c_str(), what.c_str());
    std::fflush(stderr);
}

void ConsoleRun::print(std::string bytes)
{
    if (!bytes.empty()) output_.Write(std::move(bytes));
}

void ConsoleRun::outputFailed(int errorNumber)
{
    if (errorNumber == EPIPE)
        readerGone_ = true;
    else
        writeError_ = std::strerror(errorNumber);
    end();
}

// Drawn only while nothing waits for standard output, which may share the terminal:
// a line printed after the erase would otherwise land behind the progress line.
void ConsoleRun::showProgress()
{
    if (passRunning_ && !output_.Pending()) progress_.show(OutlookWords(ConsoleProgress::kStopWords));
}

// A pass that waits for a factorisation the built-in tables do not hold may wait for
// the whole budget and then never end: said once a pass, when the wait is seen.
void ConsoleRun::watchFactoring()
{
    if (!passRunning_ || ended_ || toldFactoring_ == static_cast<int>(Pow)) return;
    const PassMoment moment = PassMoment::Of(*this, Now());
    if (!moment.awaitingFactorisation || !moment.beyondTables) return;
    const int n = static_cast<int>(Pow);
    toldFactoring_ = n;
    progress_.erase();
    const char* const outcome = commandLine_.skipBeyondReach() ? " (it is then passed over)"
                              : commandLine_.to()                 ? " (the run then ends with status 3)"
                                                                  : "";
    std::fprintf(stderr,
                 "orvalis-console: 2^%d - 1 is not in the published tables of factorisations built in: it is being "
                 "factored, for at most %u s of processor time, and if that is not enough the pass of n = %d cannot "
                 "be finished%s%s\n",
                 n, FactorisationCache::Shared().Budget(), n, outcome,
                 moment.provenComposite ? "; it is proven composite, so this pass finds no perfect number" : "");
    std::fflush(stderr);
}

// An allocation that failed has taken the reserve: the search is stopped before the
// next one finds none.
void ConsoleRun::watchMemory()
{
    if (AllocationReserve::Spent()) fail(QString::fromStdString(OutOfAddressSpace()));
}

void ConsoleRun::stopSearch()
{
    StopSearch();
}

void ConsoleRun::finish()
{
    end();
}

// The search is stopped here too when the range is done or the output failed, so no
// pass runs on while the window is taken down; its stop line is not printed then.
// The event loop ends once standard output has taken everything printed.
void ConsoleRun::end()
{
    if (ended_) return;
    ended_ = true;
    progressTicker_.stop();
    checkpointTimer_.stop();
    progress_.erase();
    stopSearch();
    if (rows_) print(rows_->footer());
    output_.Finish();
}

void ConsoleRun::giveUpOutput()
{
    output_.GiveUp();
}

void ConsoleRun::outputFinished()
{
    giveUpTimer_.stop();
    if (output_.GivenUp() && writeError_.empty() && !readerGone_)
        writeError_ = "its reader took nothing more within "
                    + std::to_string(kGiveUpAfterStop.count()) + " ms of the stop, and the rest was given up";
    over_ = true;
    QCoreApplication::quit();
}
