// How both programs end: their output flushed, then std::exit, which runs the
// destructors of static objects. The factorisation cache's is one of them: it asks
// each factoring thread to stop (a factoring child is ended, a wait for one's turn
// given up) and joins it, so nothing of the search is left running under what the
// other destructors free.
#pragma once

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void EndProcess(int status)
{
    std::fflush(nullptr);
    std::exit(status);
}
