// The cost of a find through the window: each pass run through the real window
// (offscreen), its clock time and the processor time of the process's threads per
// find, the interface thread's share apart, beside the listing's own processor
// time per find; idle and, in the same run, beside busy threads of the bench's
// own. Then the recording alone (AddDelitel) on a table as large as n = 120 fills.
#pragma once

#include <vector>

struct FindCostOptions {
    int busyThreads = 0; // each case runs again beside this many busy threads
    // The exponents of the passes; none given: n = 180, 300 and 360.
    std::vector<int> exponents;
    // The numbers of workers each pass runs with; none given: 2.
    std::vector<int> workers;
};

void BenchFindCost(const FindCostOptions& options);
