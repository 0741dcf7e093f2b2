// One pass of the window launched by hand, as its timer's tick launches it inside a
// running search: for the tests that inspect a pass and the bench that times one.
// The timer's next tick is put off, so the search stays on n and the pass's workers
// stay in their slots to be looked at. For programs that link the window.
#pragma once

#include "ui/Orvalis.h"

#include <cstdint>

// Puts the timer's ticks off by a day: whoever uses this runs each tick by hand.
inline void PutTicksOff(TMainForm& form)
{
    form.Timer1->setInterval(24 * 3600 * 1000);
}

inline void LaunchOnePass(TMainForm& form, int n, int workers)
{
    PutTicksOff(form);
    form.Started = true;
    form.Pow = n;
    form.Cores_Count = static_cast<std::uint16_t>(workers);
    form.Timer1Timer(form.Timer1);
}
