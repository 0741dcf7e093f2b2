// The cost of reporting one find: processor time of the whole process per divisor
// found, measured through the real window (offscreen), Synchronize and display
// included, and the cost of the duplicate rule alone on a table as large as
// n = 120 fills.
#pragma once

void BenchFindCost();
