// Processor time as the bench reads it, in seconds: of a clock (a thread's or the
// process's), of the calling thread, of the process, and of its ended children
// (the factoring processes). Processor time rather than the clock on the wall, so
// a figure does not change with what else the machine runs.
#pragma once

#include <sys/resource.h>
#include <time.h>

inline double ClockSeconds(clockid_t clock)
{
    timespec used{};
    clock_gettime(clock, &used);
    return static_cast<double>(used.tv_sec) + 1e-9 * static_cast<double>(used.tv_nsec);
}

inline double ThreadSeconds()
{
    return ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
}

inline double ProcessSeconds()
{
    return ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

inline double ChildrenSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
         + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}
