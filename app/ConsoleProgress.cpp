#include "ConsoleProgress.h"

#include "Orvalis.h"

#include <unistd.h>

namespace {

const char* const kEraseLine = "\r\033[K";

} // namespace

ConsoleProgress::ConsoleProgress(std::FILE* terminal)
    : terminal_(terminal), isTerminal_(isatty(fileno(terminal)) == 1)
{
}

void ConsoleProgress::show(const TMainForm& form)
{
    if (!isTerminal_) return;
    const AnsiString text = "n = "_a + FloatToStr(form.Pow) + ": "_a + IntToStr(form.ProgressBar1->Progress())
                          + "%, Осталось: "_a + TimeToStr(form.Left_Time);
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
