// One search of the window, run from the command line: the window's choices made as a
// user makes them, Start pressed, the output printed as the search goes, and the
// search stopped after the last exponent asked for, or by the Stop button's handler
// on an interrupt.
//
// The run hears the window only through the values its signals carry: the log's
// lines as each becomes final (the memo's LineFinal), the passes' openings, progress
// reports and verdicts. It is made by the window's constructor (Listen), so it
// hears the log from its first line. The output is the window's log (text), or one
// row per completed pass (tsv, json) taken from the verdict's values. The verdict
// signal also tells when the last exponent asked for is done. Its handler runs
// inside the verdict, so it only prints and notes; stopping the search waits for
// the event loop, when the verdict has finished its work on the window.
//
// Standard output is written by a thread of its own (ConsoleOutput): when it cannot
// be written (a full disk, a closed descriptor), the search is stopped and the run
// fails. A reader that has gone away (a pipe closed, as `| head -1` closes it) is no
// failure: the run ends quietly with the status a shell shows for a closed pipe. A
// reader that takes nothing holds up neither the search nor a stop: after a stop
// signal, what it has not taken within kGiveUpAfterStop is given up, and the run
// fails saying so.
//
// A pass beyond the search's reach never ends: the window says so by a signal of its
// own. With --to the run then ends after every verdict before it (the range cannot
// be done); without, it goes on as the window does, until a signal stops it.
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

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>

class ConsoleCommandLine;
class TMainForm;

class ConsoleRun : public QObject {
public:
    // The exit status of a process a closed pipe ended, as a shell shows it.
    static constexpr int kReaderGone = 128 + SIGPIPE;
    // Long enough for any reader that reads at all to take the end of the log.
    static constexpr std::chrono::milliseconds kGiveUpAfterStop{500};

    // output: where standard output's bytes go.
    ConsoleRun(const ConsoleCommandLine& commandLine, ConsoleOutput& output);

    // Connects the run to the window; pass it to the window's constructor, so the run
    // hears the log from its first line.
    void Listen(TMainForm& form);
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

private:
    void choose();
    void logLineFinal(const QString& line);
    void passOpened(int n);
    void watchFactoring();
    void verdictShown(const PassResult& result);
    void passBeyondReach(int n);
    void print(std::string bytes);
    void outputFailed(int errorNumber);
    void factorisationUnavailable(int n, FactorisationCache::Reason reason);
    void showProgress();
    void watchMemory();
    void stopSearch();
    void finish();
    void end();
    void giveUpOutput();
    void outputFinished();

    TMainForm* form_ = nullptr;
    const ConsoleCommandLine& commandLine_;
    ConsoleOutput& output_;
    std::optional<ConsoleRows> rows_; // none: the log is the output
    ConsoleProgress progress_;
    QTimer progressTicker_;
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
