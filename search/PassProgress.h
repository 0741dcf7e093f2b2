// Where the running pass stands, as values: what a progress report shows on the
// gauge and the time panel, for listeners that must not read them back (the
// console's progress line).
#pragma once

#include "platform/SysUtils.h"

struct PassProgress {
    int n = 0;                // the exponent of the pass reported on
    int percent = 0;          // worker 0's share of its slice, as the gauge shows it
    TDateTime elapsed = 0;    // from the pass's opening to the report
    TDateTime remaining = 0;  // the window's estimate at that share
};
