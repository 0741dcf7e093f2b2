// The cost of reporting one find: processor time per divisor found, measured
// through the real window (offscreen), Synchronize and display included, idle and,
// in the same run, beside busy threads of the bench's own; and the cost of the
// duplicate rule alone on a table as large as n = 120 fills.
#pragma once

#include <vector>

struct FindCostOptions {
    int busyThreads = 0;  // each case runs again beside this many busy threads
    bool withN180 = false; // also the pass for n = 180, 3.1 million finds
    // The numbers of workers each case runs with; none given: 1 and 2 for n = 120,
    // 2 for n = 180.
    std::vector<int> workers;
};

void BenchFindCost(const FindCostOptions& options);
