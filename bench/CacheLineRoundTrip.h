// How long two threads take to hand one cache line to each other and back.
//
// A find's hand-over moves a few cache lines between the worker's processor and
// the interface thread's, one after another, so the find's cost follows this
// figure. On a virtual machine it is not fixed: its two processors may be run on
// two hardware threads of one core (tens of nanoseconds) or on two cores (hundreds),
// and the host may move them while the bench runs. The bench prints it beside its
// figures so that they can be read for what the machine gave them.
#pragma once

// The median of a few measurements, in nanoseconds, of one round trip of a line
// between two threads that poll it.
double CacheLineRoundTripNs();
