// One search of the window, run from the command line: the window's choices made as a
// user makes them, Start pressed, the output printed as the search goes, and the
// search stopped after the last exponent asked for, or by the Stop button's handler
// on an interrupt.
//
// The output is the window's log (text), or one row per completed pass (tsv, json)
// taken from the values the window's verdict signal carries. The verdict signal also
// tells when the last exponent asked for is done. Its handler runs inside the
// verdict, so it only prints and notes; stopping the search waits for the event loop,
// when the verdict has finished its work on the window. The log's lines are looked
// at from the event loop too (a queued call after each change of the memo), so a
// verdict is printed whole.
//
// Standard output is flushed and checked after every print: when it cannot be
// written (a full disk, a closed descriptor), the search is stopped and the run fails.
// A reader that has gone away (a pipe closed, as `| head -1` closes it) is no
// failure: the run ends quietly with the status a shell shows for a closed pipe.
//
// A pass beyond the search's reach never ends: the window says so by a signal of its
// own. With --to the run then ends after every verdict before it (the range cannot
// be done); without, it goes on as the window does, until a signal stops it.
// An error that escapes a handler fails the run too, after the rest of the log.
#pragma once

#include "app/ConsoleLog.h"
#include "app/ConsoleProgress.h"
#include "app/ConsoleRows.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <csignal>
#include <optional>
#include <string>

class ConsoleCommandLine;
class TMainForm;

class ConsoleRun : public QObject {
public:
    // The exit status of a process a closed pipe ended, as a shell shows it.
    static constexpr int kReaderGone = 128 + SIGPIPE;

    ConsoleRun(TMainForm& form, const ConsoleCommandLine& commandLine);

    void start();
    // Stops the search as the Stop button does, unless the range asked for is done
    // already, prints the rest of the log and ends the event loop. A later signal
    // changes nothing.
    void interrupt(int signalNumber);

    // An error escaped a handler (a worker's failure among them; the window has
    // stopped the search then): prints the rest of the log and ends the event loop.
    void fail(const QString& message);

    // 0 when the run ended as asked; with --to, 128 + the signal that stopped it
    // before its last verdict, or 3 when a pass before it can never end; kReaderGone
    // when the reader of standard output went away; 1 when standard output could not
    // be written otherwise, or an error stopped the search.
    int exitStatus() const;
    // With --to, the exponent whose pass is beyond the search's reach, which ended
    // the run after every verdict before it; none otherwise.
    std::optional<int> beyondReach() const { return beyondReach_; }
    // Why standard output could not be written; empty when it could, or when only
    // its reader went away.
    const std::string& writeError() const { return writeError_; }
    // The message of the error that stopped the search, if one did.
    const std::optional<QString>& failure() const { return failure_; }

private:
    void choose();
    void logChanged();
    void verdictShown(const PassResult& result);
    void passBeyondReach(int n);
    void printFinalLines();
    void flushOutput();
    void showProgress();
    void stopSearch();
    void finish();
    void end();

    TMainForm& form_;
    const ConsoleCommandLine& commandLine_;
    ConsoleLog log_;
    std::optional<ConsoleRows> rows_; // none: the log is the output
    ConsoleProgress progress_;
    QTimer progressTicker_;
    bool rangeDone_ = false;
    int stopSignal_ = 0;
    std::optional<int> beyondReach_;
    std::string writeError_;
    bool readerGone_ = false;
    std::optional<QString> failure_;
    bool ended_ = false;
};
