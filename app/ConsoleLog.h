// The window's log printed to a stream in UTF-8, each line once it is final.
//
// The lines are read back from the window's memo, so the console shows exactly what
// the window shows. Every line is final except the opening line of a running pass,
// which that pass's verdict replaces. Lines are counted rather than remembered: a
// final line never changes again, and the one line the window deletes (the opening
// line) is never printed while it can still go.
#pragma once

#include <QStringList>

#include <cstdio>

class TMainForm;

class ConsoleLog {
public:
    ConsoleLog(const TMainForm& form, std::FILE* out);

    // Prints every line that has become final since the last call; the caller
    // flushes the stream and checks it.
    void printFinalLines();
    // Whether the log's last line is the opening line of a running pass.
    bool hasLiveLine() const;

private:
    bool lastLineIsLive(const QStringList& lines) const;

    const TMainForm& form_;
    std::FILE* out_;
    qsizetype printed_ = 0;
};
