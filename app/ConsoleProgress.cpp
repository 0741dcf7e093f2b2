#include "app/ConsoleProgress.h"

#include "ui/Orvalis.h"

#include <unistd.h>

namespace {

const char* const kEraseLine = "\r\033[K";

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
    const AnsiString text = "n = "_a + FloatToStr(form.Pow) + ": "_a + IntToStr(form.ProgressBar1->Progress())
                          + "%, Прошло: "_a + TimeToStr(Now() - form.Start_Time) + ", Осталось: "_a + left;
    std::fputs(kEraseLine, terminal_);
    std::fputs(text.toUtf8().c_str(), terminal_);
    std::fflush(terminal_);
    shown_ = true;
}

void ConsoleProgress::erase()
{
    if (!shown_) return;
    std::fputs(kEraseLine, terminal_);
    std::fflush(terminal_);
    shown_ = false;
}
