#include "app/ConsoleProgress.h"

#include <unistd.h>

#include <sys/ioctl.h>

#include <algorithm>
#include <string>

namespace {

const char* const kEraseLine = "\r\033[K";

} // namespace

const AnsiString ConsoleProgress::kStopWords = "Ctrl+C, как «Стоп!»"_a;

ConsoleProgress::ConsoleProgress(std::FILE* terminal)
    : terminal_(terminal), isTerminal_(isatty(fileno(terminal)) == 1)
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
    wipe();
    std::fputs(line.toUtf8().c_str(), terminal_);
    std::fflush(terminal_);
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

void ConsoleProgress::erase()
{
    if (!shown_) return;
    wipe();
    std::fflush(terminal_);
    shown_ = false;
}

// Back to the start of the line's first row, and everything from there cleared.
void ConsoleProgress::wipe()
{
    if (rowsShown_ > 1) std::fputs(("\033[" + std::to_string(rowsShown_ - 1) + "A").c_str(), terminal_);
    std::fputs(kEraseLine, terminal_);
    if (rowsShown_ > 1) std::fputs("\033[J", terminal_);
    rowsShown_ = 1;
}

// Each character of the line takes one column; a terminal that tells no width is
// taken for one wide enough.
int ConsoleProgress::rowsOf(qsizetype characters) const
{
    winsize size{};
    if (ioctl(fileno(terminal_), TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 1;
    return static_cast<int>(std::max<qsizetype>(1, (characters + size.ws_col - 1) / size.ws_col));
}
