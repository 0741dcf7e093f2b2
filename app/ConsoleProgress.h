// The in-place progress line on standard error: the exponent of the running pass,
// its gauge percentage and its remaining time, as the window's gauge and time line
// show them.
//
// It is redrawn over itself (carriage return, erase to the end of the line), which
// only a terminal shows as intended; on a pipe or a file nothing is written, so
// captured error output holds errors only. Erase it before printing anything else
// to the same terminal.
#pragma once

#include <cstdio>

class TMainForm;

class ConsoleProgress {
public:
    explicit ConsoleProgress(std::FILE* terminal);

    void show(const TMainForm& form);
    void erase();

private:
    std::FILE* terminal_;
    bool isTerminal_;
    bool shown_ = false;
};
