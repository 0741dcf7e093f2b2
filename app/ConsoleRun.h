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
// written (a full disk, a closed pipe), the search is stopped and the run fails.
#pragma once

#include "app/ConsoleLog.h"
#include "app/ConsoleProgress.h"
#include "app/ConsoleRows.h"

#include <QObject>
#include <QTimer>

#include <optional>
#include <string>

class ConsoleCommandLine;
class TMainForm;

class ConsoleRun : public QObject {
public:
    ConsoleRun(TMainForm& form, const ConsoleCommandLine& commandLine);

    void start();
    // Stops the search as the Stop button does, unless the range asked for is done
    // already, prints the rest of the log and ends the event loop. A later signal
    // changes nothing.
    void interrupt(int signalNumber);

    // 0 when the run ended as asked; with --to, 128 + the signal that stopped it
    // before its last verdict; 1 when standard output could not be written.
    int exitStatus() const;
    // Why standard output could not be written; empty when it could.
    const std::string& writeError() const { return writeError_; }

private:
    void choose();
    void logEdited();
    void logChanged();
    void verdictShown(const PassResult& result);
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
    bool hadLiveLine_ = false;
    bool rangeDone_ = false;
    int stopSignal_ = 0;
    std::string writeError_;
    bool ended_ = false;
};
