// How long the event loop waits for its turn while workers stream finds through
// Synchronize: for 1, 4 and 16 workers, the worst delay of a 0 ms timer over a fixed
// number of tries, idle and, in the same run, beside busy threads of the bench's own.
#pragma once

void BenchEventLoop(int busyThreads);
