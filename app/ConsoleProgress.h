// The in-place progress line on standard error: the exponent of the running pass,
// its gauge percentage, its elapsed time and its remaining time, taken from the
// values the window's signals carry (PassOpened, PassProgressed), never read back
// from its controls.
//
// The elapsed time is counted from the pass's opening at every redraw, so it moves
// even while the pass reaches no progress point. Until this pass's first report
// there is no percentage to show (the gauge still holds the pass before's, and a
// pass that waits for its factorisation reports nothing), and the line shows none.
// The remaining time is the window's estimate, which only a report with the gauge
// past 0% makes: the window divides the elapsed time by the gauge's percentage plus
// a thousandth, so at 0% (the find of the divisor 1, the first progress point) it
// shows 100000 times the elapsed time. Until then the line shows "—".
//
// After them come what the window's tooltips add of the pass's end (a wait for the
// factorisation, the finds reported out of the finds to come and the time left at
// their rate, or that the pass is beyond the search's reach and Ctrl+C ends it).
//
// It is redrawn over itself (carriage return, erase to the end of the line, and the
// rows above when the terminal wrapped it), which only a terminal shows as
// intended; on a pipe or a file nothing is written, so captured error output holds
// errors only. Erase it before printing anything else to the same terminal: the
// erase returns once the terminal has it. Where standard error is relayed
// (StandardErrorRelay), the terminal is the relay's.
#pragma once

#include "platform/AnsiString.h"
#include "platform/SysUtils.h"
#include "search/PassProgress.h"

#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

class ConsoleProgress {
public:
    // How the line names what ends a search, for the window's words on a pass's end.
    static const AnsiString kStopWords;
    // How long erase waits for the erasing to reach a terminal that takes it; one
    // held (Ctrl-S) is not waited for longer.
    static constexpr std::chrono::milliseconds kErasedWithin{200};

    explicit ConsoleProgress(std::FILE* terminal);

    // The pass of exponent n has opened now; call before its workers run.
    void passOpened(int n);
    // A report of the running pass; one of another pass is passed over.
    void progressed(const PassProgress& progress);
    // outlook: what the window adds of the pass's end, one sentence an entry.
    void show(const std::vector<AnsiString>& outlook);
    void erase();

private:
    AnsiString text(const std::vector<AnsiString>& outlook) const;
    std::string wiping();
    void write(const std::string& bytes);
    int rowsOf(qsizetype characters) const;

    std::FILE* terminal_;
    bool isTerminal_;
    bool shown_ = false;
    int rowsShown_ = 1; // the rows of the terminal the line took, wrapped at its width
    int n_ = 0;
    TDateTime opened_ = 0;
    std::optional<PassProgress> reported_; // this pass's latest report
};
