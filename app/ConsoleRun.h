// One search of the window, run from the command line: the window's choices made as a
// user makes them, Start pressed, the log printed as it grows, and the search stopped
// after the last exponent asked for, or by the Stop button's handler on an interrupt.
//
// The log is looked at from the event loop (a queued call after each change of the
// memo), never from inside a window handler: by then a verdict has been written
// whole and the exponent moved on, so the end of the range is seen right after its
// verdict, before or just after the next pass opens.
#pragma once

#include "ConsoleLog.h"
#include "ConsoleProgress.h"

#include <QObject>
#include <QTimer>

class ConsoleCommandLine;
class TMainForm;

class ConsoleRun : public QObject {
public:
    ConsoleRun(TMainForm& form, const ConsoleCommandLine& commandLine);

    void start();
    // Stops the search as the Stop button does, prints the rest of the log and ends
    // the event loop.
    void interrupt();

private:
    void choose();
    void logChanged();
    void printFinalLines();
    void showProgress();
    bool lastVerdictShown() const;
    void stopSearch();
    void end();

    TMainForm& form_;
    const ConsoleCommandLine& commandLine_;
    ConsoleLog log_;
    ConsoleProgress progress_;
    QTimer progressTicker_;
    bool ended_ = false;
};
