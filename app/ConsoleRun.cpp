#include "ConsoleRun.h"

#include "ConsoleCommandLine.h"
#include "Orvalis.h"

#include <QCoreApplication>
#include <QTextDocument>

namespace {

constexpr int kProgressInterval = 250; // ms

} // namespace

ConsoleRun::ConsoleRun(TMainForm& form, const ConsoleCommandLine& commandLine)
    : form_(form),
      commandLine_(commandLine),
      log_(form, stdout),
      progress_(stderr)
{
    progressTicker_.setInterval(kProgressInterval);
    connect(&progressTicker_, &QTimer::timeout, this, &ConsoleRun::showProgress);
    connect(form_.Memo->document(), &QTextDocument::contentsChanged, this, &ConsoleRun::logChanged,
            Qt::QueuedConnection);
}

void ConsoleRun::start()
{
    choose();
    form_.Button1Click(form_.Button1);
    printFinalLines();
    progressTicker_.start();
}

// Selects the items that read the two numbers and runs the change handlers, so the
// window's own rules turn the choices into search state.
void ConsoleRun::choose()
{
    form_.Start_Pow_CB->SetItemIndex(form_.Start_Pow_CB->findText(QString::number(commandLine_.from())));
    form_.Start_Pow_CBChange(form_.Start_Pow_CB);
    form_.Cores_CB->SetItemIndex(form_.Cores_CB->findText(QString::number(commandLine_.workers())));
    form_.Cores_CBChange(form_.Cores_CB);
}

void ConsoleRun::interrupt()
{
    if (ended_) return;
    stopSearch();
    printFinalLines();
    end();
}

void ConsoleRun::logChanged()
{
    if (ended_) return;
    printFinalLines();
    if (lastVerdictShown()) end();
}

void ConsoleRun::printFinalLines()
{
    progress_.erase();
    log_.printFinalLines();
}

void ConsoleRun::showProgress()
{
    if (log_.hasLiveLine()) progress_.show(form_);
}

// A verdict moves the exponent on; nothing else raises it.
bool ConsoleRun::lastVerdictShown() const
{
    const std::optional<int> lastExponent = commandLine_.to();
    return lastExponent && form_.Pow > *lastExponent;
}

void ConsoleRun::stopSearch()
{
    if (form_.Started) form_.Button1Click(form_.Button1);
}

// The search is stopped here too when the range is done, so no pass runs on while
// the window is taken down; the log is not printed again.
void ConsoleRun::end()
{
    ended_ = true;
    progressTicker_.stop();
    progress_.erase();
    stopSearch();
    QCoreApplication::quit();
}
