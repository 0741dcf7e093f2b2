// The in-place progress line on standard error: the exponent of the running pass,
// its gauge percentage, its elapsed time and its remaining time, as the window's
// gauge and time line show them.
//
// The elapsed time is counted from the pass's start at every redraw, so it moves
// even while the pass reaches no progress point. The remaining time is the window's
// estimate, which only a report of this pass with the gauge past 0% makes: the
// window divides the elapsed time by the gauge's percentage plus a thousandth, so at
// 0% (the find of the divisor 1, the first progress point) it shows 100000 times the
// elapsed time, and before the pass's first report the estimate of the pass before.
// Until then the line shows "—". A report writes the window's elapsed time
// (Past_Time), so a value other than the one it held when the pass opened tells
// that the gauge is this pass's.
//
// After them come what the window's tooltips add of the pass's end (a wait for the
// factorisation, the finds reported out of the finds to come and the time left at
// their rate, or that the pass is beyond the search's reach and Ctrl+C ends it).
//
// It is redrawn over itself (carriage return, erase to the end of the line, and the
// rows above when the terminal wrapped it), which only a terminal shows as
// intended; on a pipe or a file nothing is written, so captured error output holds
// errors only. Erase it before printing anything else
// to the same terminal.
#pragma once

#include "platform/SysUtils.h"

#include <QtGlobal>

#include <cstdio>

class TMainForm;

class ConsoleProgress {
public:
    explicit ConsoleProgress(std::FILE* terminal);

    // Call when a pass has opened, before its workers run.
    void passOpened(const TMainForm& form);
    void show(const TMainForm& form);
    void erase();

private:
    bool hasEstimate(const TMainForm& form) const;
    void wipe();
    int rowsOf(qsizetype characters) const;

    std::FILE* terminal_;
    bool isTerminal_;
    bool shown_ = false;
    int rowsShown_ = 1; // the rows of the terminal the line took, wrapped at its width
    TDateTime pastTimeAtOpening_ = 0;
};
