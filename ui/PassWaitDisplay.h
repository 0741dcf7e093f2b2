// The gauge and the time panel of a pass that reports nothing because it waits:
// for the factorisation of 2^n − 1 (minutes, for some exponents), or for Stop,
// when it is beyond the search's reach and can never end.
//
// The displays move only at the workers' reports, and a waiting pass makes none:
// without this they would keep the previous pass's gauge and finish time. From the
// pass's opening until its first report, while a worker waits for the
// factorisation, the gauge shows this pass's 0 %, the tallies this pass's (nothing
// found yet), and the time panel what it waits for and since when; a Stop during
// the wait leaves the panel with the time the pass waited, no longer saying it
// waits. Once a pass is known beyond reach, the panel says it cannot end. The window's own timer refreshes them every half second, so the time
// shown in whole seconds never skips one; no worker is involved. It listens to the
// window's signals of the pass's opening, of its being beyond reach and of the
// search being left.
#pragma once

#include <QObject>
#include <QTimer>

class TMainForm;

class TPassWaitDisplay : public QObject {
public:
    explicit TPassWaitDisplay(TMainForm& form);

private:
    void Watch();
    void Refresh();
    void SearchLeft();

    TMainForm& form_;
    QTimer refresh_;
    bool waitShown_ = false; // the time panel says the running pass waits
};
