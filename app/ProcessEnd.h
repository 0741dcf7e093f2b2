// How both programs end: their output flushed, then std::quick_exit, which runs no
// destructor of a static object. A factoring thread is detached and may still be
// running when the search is over (it waits for a factoring child, or proves a
// prime); the destructors that exit would run could free what that thread is
// using, under it. The child ends with the process that waits for it.
//
// A build with AddressSanitizer looks for leaks here, as exit would have made it
// do.
#pragma once

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

[[noreturn]] inline void EndProcess(int status)
{
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    std::quick_exit(status);
}
