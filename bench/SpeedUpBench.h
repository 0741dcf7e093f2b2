// What the cores a user picks give: each pass through the window (offscreen) with
// 1, 2, 4, 8 and all workers, each pinned to as many processors, side by side, its
// time on the clock and its speed-up over one worker.
#pragma once

#include <vector>

void BenchSpeedUp(const std::vector<int>& exponents);
