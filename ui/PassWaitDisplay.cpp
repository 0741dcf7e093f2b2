// The wait display's half-second refresh.
#include "ui/PassWaitDisplay.h"

#include "ui/Orvalis.h"
#include "search/OrvalisThread.h"

#include <utility>

namespace {

// Half a second: the time shown, in whole seconds, then never skips one.
constexpr int kRefreshInterval = 500;

} // namespace

TPassWaitDisplay::TPassWaitDisplay(TMainForm& form) : QObject(&form), form_(form)
{
    refresh_.setInterval(kRefreshInterval);
    connect(&refresh_, &QTimer::timeout, this, &TPassWaitDisplay::Refresh);
    connect(&form_, &TMainForm::PassOpened, this, &TPassWaitDisplay::Watch);
    connect(&form_, &TMainForm::PassBeyondReach, this, &TPassWaitDisplay::Watch);
    connect(&form_, &TMainForm::SearchLeft, this, &TPassWaitDisplay::SearchLeft);
}

void TPassWaitDisplay::Watch()
{
    waitShown_ = false;
    refresh_.start();
    Refresh();
}

// A pass beyond reach is said to be so until its search is stopped; a wait for the
// factorisation is shown until the pass's first report takes over.
void TPassWaitDisplay::Refresh()
{
    if (!form_.PassRunning()) return refresh_.stop();
    const TDateTime now = Now();
    if (form_.Outlook.BeyondReach()) return form_.Time_ST->SetCaption(form_.Outlook.EndlessCaption(now - form_.Start_Time));
    if (form_.Progress_Shown) return refresh_.stop();
    const PassMoment moment = PassMoment::Of(form_, now);
    if (!moment.awaitingFactorisation) return;
    form_.ProgressBar1->SetProgress(0);
    if (!waitShown_) form_.Threads[0]->ShowDelitel(); // the pass's tallies, all nought
    form_.Time_ST->SetCaption(form_.Outlook.WaitingCaption(moment, now - form_.Start_Time));
    waitShown_ = true;
}

// Stopped while the panel says the pass waits: it no longer does.
void TPassWaitDisplay::SearchLeft()
{
    if (!std::exchange(waitShown_, false) || form_.Progress_Shown || form_.Outlook.BeyondReach()) return;
    refresh_.stop();
    form_.Time_ST->SetCaption(form_.Outlook.StoppedWaitingCaption(Now() - form_.Start_Time));
}
