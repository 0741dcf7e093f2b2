// The log's lines as a listener hears them: each once, when it can no longer
// change. A line added for good is final at once; a provisional line (a pass's
// opening line, which its verdict replaces) once another line follows it, and
// never if it is taken back. The window's log box and the console, which prints
// only final lines, share this rule.
#pragma once

#include "platform/AnsiString.h"

#include <functional>
#include <optional>

class FinalLines {
public:
    explicit FinalLines(std::function<void(const AnsiString& line)> final) : final_(std::move(final)) {}

    void Add(const AnsiString& line);
    // Holds line until the next line makes it final or TakeBack drops it.
    void AddProvisional(const AnsiString& line);
    // Drops the provisional line, if there is one.
    void TakeBack() { provisional_.reset(); }

private:
    void SettleProvisional();

    std::function<void(const AnsiString& line)> final_;
    std::optional<AnsiString> provisional_;
};
