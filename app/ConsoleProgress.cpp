// The progress line on standard error, formed from the pass's signals (see
// ConsoleProgress.h).
#include "app/ConsoleProgress.h"

#include "app/StandardErrorRelay.h"

#include <unistd.h>

#include <sys/ioctl.h>

#include <algorithm>
#include <string>

namespace {

const char* const kEraseLine = "\r\033[K";

} // namespace

const AnsiString ConsoleProgress::kStopWords = "Ctrl+C, как «Стоп!»"_a;

ConsoleProgress::ConsoleProgress(std::FILE* terminal)
    : terminal_(terminal), isTerminal_(isatty(StandardErrorRelay::Terminal(fileno(terminal))) == 1)
{
}

void ConsoleProgress::passOpened(int n)
{
    n_ = n;
    opened_ = Now();
    reported_.reset();
}

void ConsoleProgress::progressed(const PassProgress& progress)
{
    if (progress.n == n_) reported_ = progress;
}

void ConsoleProgress::show(const std::vector<AnsiString>& outlook)
{
    if (!isTerminal_) return;
    const AnsiString line = text(outlook);
    write(wiping() + line.toUtf8());
    rowsShown_ = rowsOf(line.toQString().size());
    shown_ = true;
}

AnsiString ConsoleProgress::text(const std::vector<AnsiString>& outlook) const
{
    const bool estimated = reported_ && reported_->percent > 0;
    AnsiString line = "n = "_a + IntToStr(n_) + ": "_a;
    if (reported_) line += IntToStr(reported_->percent) + "%, "_a;
    line += "Прошло: "_a + SpanToStr(Now() - opened_) + ", Осталось: "_a
          + (estimated ? SpanToStr(reported_->remaining) : "—"_a);
    for (std::size_t i = 0; i < outlook.size(); ++i) line += (i == 0 ? " | "_a : " "_a) + outlook[i];
    return line;
}

// Standard output reaches the terminal by a thread of its own, and this line by the
// relay's: the erase must be on the terminal before a line follows it, or the line
// could land behind the progress text and be wiped with it.
void ConsoleProgress::erase()
{
    if (!shown_) return;
    write(wiping());
    StandardErrorRelay::Drain(kErasedWithin);
    shown_ = false;
}

// Back to the start of the line's first row, and everything from there cleared.
std::string ConsoleProgress::wiping()
{
    std::string bytes;
    if (rowsShown_ > 1) bytes += "\033[" + std::to_string(rowsShown_ - 1) + "A";
    bytes += kEraseLine;
    if (rowsShown_ > 1) bytes += "\033[J";
    rowsShown_ = 1;
    return bytes;
}

// In one write, so a writer that drops what its reader cannot take now drops the
// redraw whole or keeps it whole.
void ConsoleProgress::write(const std::string& bytes)
{
    std::fputs(bytes.c_str(), terminal_);
    std::fflush(terminal_);
}

// Each character of the line takes one column; a terminal that tells no width is
// taken for one wide enough.
int ConsoleProgress::rowsOf(qsizetype characters) const
{
    winsize size{};
    if (ioctl(StandardErrorRelay::Terminal(fileno(terminal_)), TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 1;
    return static_cast<int>(std::max<qsizetype>(1, (characters + size.ws_col - 1) / size.ws_col));
}
