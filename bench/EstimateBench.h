// How far the time panel's «Осталось» is from the time a listed pass really has
// left, at a quarter, a half and three quarters of the pass.
#pragma once

#include <vector>

// One pass per exponent through the window, with two workers, each factored first.
void BenchEstimate(const std::vector<int>& exponents);
