// How long two threads on one processor take to wake each other and back.
//
// Where the interface thread and a worker share a processor, as they must beside
// busy processes on a small machine, neither can poll for the other: each find's
// report is then a sleep and a wake-up on each side, two switches of the processor
// from one thread to the other. This round trip is the least such a find can cost,
// and the bench prints it beside the figures taken under load.
#pragma once

// The median of a few measurements, in nanoseconds, of one round trip between two
// threads held to the same processor that sleep until woken.
double WakeRoundTripNs();
