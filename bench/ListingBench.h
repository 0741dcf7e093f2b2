// The divisor listing alone, without a worker or a window: its cost per find over
// the slices of a pass, at their start, middle and end.
#pragma once

#include <vector>

// For each n, the slices of two workers listed from the proven factorisation
// (merged, and walked where walk is set), timed by this thread's processor time.
void BenchListing(const std::vector<int>& exponents, bool walk);
