// One search run from the command line, on the search engine with no window: the
// start and the workers chosen, the search started, the output printed as it goes,
// and the search stopped after the last exponent asked for, or on an interrupt.
//
// The run hears the engine only through the values it tells: the log's lines as
// each becomes final (the pass's opening line when the next line settles it), the
// passes' openings, progress reports and verdicts; what the window would draw it
// leaves undrawn. The output is the log (text), or one row per completed pass
// (tsv, json) taken from the verdict's values. The verdict also tells when the last
// exponent asked for is done. It is heard inside the verdict, so the run only
// prints and notes there; stopping the search waits for the event loop, when the
// verdict has finished its work.
//
// Standard output is written by a thread of its own (ConsoleOutput): when it cannot
// be written (a full disk, a closed descriptor), the search is stopped and the run
// fails. A reader that has gone away (a pipe closed, as `| head -1` closes it) is no
// failure: the run ends quietly with the status a shell shows for a closed pipe. A
// reader that takes nothing holds up neither the search nor a stop: after a stop
// signal, what it has not taken within kGiveUpAfterStop is given up, and the run
// fails saying so.
//
// A pass beyond the search's reach never ends: the engine tells the run so
// (PassBeyondReachTold). With --skip-beyond-reach the pass is passed over and the
// search goes on; otherwise, with --to the run then ends after every verdict
// before it (the range cannot be done), and without, it goes on as the window does,
// until a signal stops it.
// An error that escapes a handler stops the search and fails the run, after the
// rest of the log, the stop line included; so does an allocation that failed and
// took the reserve kept for one (AllocationReserve), seen within a tick of the
// progress line.
//
// Where a factorisation cannot be had (the factoring process cannot start, say),
// its pass falls back to the scan, which may take far longer: the first time in a
// run, one line on standard error says so and why.
#pragma once

#include "app/ConsoleOutput.h"
#include "app/ConsoleProgress.h"
#include "app/ConsoleRows.h"
#include "factoring/FactorisationCache.h"
#include "platform/FinalLines.h"
#include "ui/PassCheckpointFile.h"
#include "ui/SearchEngine.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>

class ConsoleCommandLine;

class ConsoleRun : public QObject, public SearchEngine {
public:
    // The exit status of a process a closed pipe ended, as a shell shows it.
    static constexpr int kReaderGone = 128 + SIGPIPE;
    // Long enough for any reader that reads at all to take the end of the log.
    static constexpr std::chrono::milliseconds kGiveUpAfterStop{500};

    // output: where standard output's bytes go; sources: where every pass's workers
    // take their finds from.
    ConsoleRun(const ConsoleCommandLine& commandLine, ConsoleOutput& output,
               PassSources sources = PassSources::Program());
    // Ends every worker, while the run still stands to hear their last reports.
    ~ConsoleRun() override;

    // Writes the log's first line, chooses the range's start and workers and
    // starts the search.
    void start();
    // Stops the search as the Stop button does, unless the range asked for is done
    // already, prints the rest of the log and ends the event loop once it is
    // written. A later signal only gives up, after kGiveUpAfterStop, what standard
    // output's reader has not taken.
    void interrupt(int signalNumber);

    // An error escaped a handler (a worker's failure among them): stops the search,
    // prints the rest of the log and ends the event loop.
    void fail(const QString& message);

    // Whether the run is over, its output written or given up.
    bool over() const { return over_; }
    // 0 when the run ended as asked; with --to, 128 + the signal that stopped it
    // before its last verdict, or 3 when a pass before it can never end; kReaderGone
    // when the reader of standard output went away; 1 when standard output could not
    // be written otherwise, or an error stopped the search.
    int exitStatus() const;
    // With --to, the exponent whose pass is beyond the search's reach, which ended
    // the run after every verdict before it; none otherwise.
    std::optional<int> beyondReach() const { return beyondReach_; }
    // Why the factorisation of that pass could not be had.
    FactorisationCache::Reason beyondReachWhy() const { return beyondReachWhy_; }
    // The reason in the console's words.
    static std::string UnavailableWhy(FactorisationCache::Reason reason);
    // Why standard output could not be written; empty when it could, or when only
    // its reader went away.
    const std::string& writeError() const { return writeError_; }
    // The message of the error that stopped the search, if one did.
    const std::optional<QString>& failure() const { return failure_; }

protected:
    // What the engine tells of a pass's opening and of its verdict.
    void PassOpenedTold(int n) override;
    void VerdictShown(const PassResult& result) override;

private:
    // What the engine asks to be drawn: the log's lines are printed as each becomes
    // final, the progress reports kept for the progress line; the rest a window
    // alone shows.
    void SetGauge(int percent) override { gauge_ = percent; }
    int Gauge() const override { return gauge_; }
    void RefreshGauge() override {}
    void ProgressShown(const PassProgress& progress) override;
    void SetTimeCaption(TDateTime, TDateTime, TDateTime) override {}
    void SetDelitelCountCaption(const AnsiString&) override {}
    void SetTalliesCaption(const AnsiString&) override {}
    void DeleteLastLogLine() override;
    void AddLogLine(const AnsiString& line) override;
    void AddProvisionalLogLine(const AnsiString& line) override;
    void ShowNumber() override {}
    void ShowActiveWorkers(int) override {}
    void ShowSearchRunning(bool) override {}
    void SearchLeftTold(int n) override;
    void PassBeyondReachTold(int n) override;
    void FactorisationUnavailableTold(int n, FactorisationCache::Reason reason) override;

    void logLineFinal(const AnsiString& line);
    void keepCheckpoint();
    void sayOfCheckpoint(const std::string& what);
    void watchFactoring();
    void print(std::string bytes);
    void outputFailed(int errorNumber);
    void showProgress();
    void watchMemory();
    void stopSearch();
    void finish();
    void end();
    void giveUpOutput();
    void outputFinished();

    const ConsoleCommandLine& commandLine_;
    int gauge_ = 0;
    // The log's lines, each printed once it is final: a pass's opening line when
    // the next line settles it, never when its verdict replaces it.
    FinalLines finalLines_{[this](const AnsiString& line) { logLineFinal(line); }};
    ConsoleOutput& output_;
    std::optional<ConsoleRows> rows_; // none: the log is the output
    ConsoleProgress progress_;
    QTimer progressTicker_;
    std::optional<PassCheckpointFile> checkpoint_; // with --checkpoint
    QTimer checkpointTimer_;
    QTimer giveUpTimer_;
    bool passRunning_ = false;
    bool rangeDone_ = false;
    int stopSignal_ = 0;
    std::optional<int> beyondReach_;
    FactorisationCache::Reason beyondReachWhy_ = FactorisationCache::Reason::None;
    bool toldUnavailable_ = false;
    int toldFactoring_ = 0; // the last exponent whose factoring beyond the tables was told
    std::string writeError_;
    bool readerGone_ = false;
    std::optional<QString> failure_;
    bool ended_ = false;
    bool over_ = false;
};
