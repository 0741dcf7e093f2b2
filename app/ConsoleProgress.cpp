#include "app/ConsoleProgress.h"

#include "ui/Orvalis.h"

#include <unistd.h>

#include <sys/ioctl.h>

#include <algorithm>
#include <string>

namespace {

const char* const kEraseLine = "\r\033[K";
const AnsiString kStopWords = "Ctrl+C, как «Стоп!»"_a;

} // namespace

ConsoleProgress::ConsoleProgress(std::FILE* terminal)
    : terminal_(terminal), isTerminal_(isatty(fileno(terminal)) == 1)
{
}

void ConsoleProgress::passOpened(const TMainForm& form)
{
    pastTimeAtOpening_ = form.Past_Time;
}

bool ConsoleProgress::hasEstimate(const TMainForm& form) const
{
    return form.Past_Time != pastTimeAtOpening_ && form.ProgressBar1->Progress() > 0;
}

void ConsoleProgress::show(const TMainForm& form)
{
    if (!isTerminal_) return;
    const AnsiString left = hasEstimate(form) ? TimeToStr(form.Left_Time) : "—"_a;
    AnsiString text = "n = "_a + FloatToStr(form.Pow) + ": "_a + IntToStr(form.ProgressBar1->Progress())
                    + "%, Прошло: "_a + TimeToStr(Now() - form.Start_Time) + ", Осталось: "_a + left;
    const std::vector<AnsiString> outlook = form.OutlookWords(kStopWords);
    for (std::size_t i = 0; i < outlook.size(); ++i) text += (i == 0 ? " | "_a : " "_a) + outlook[i];
    wipe();
    std::fputs(text.toUtf8().c_str(), terminal_);
    std::fflush(terminal_);
    rowsShown_ = rowsOf(text.toQString().size());
    shown_ = true;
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
