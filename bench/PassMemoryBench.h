// The memory a pass holds, as the recorded values grow from thousands to tens of
// millions: the peak resident memory of the bench's process during each pass run
// through the window (offscreen), printed per pass.
#pragma once

#include <vector>

// One pass per exponent, with two workers, each factored before its pass.
void BenchPassMemory(const std::vector<int>& exponents);
