// Under an address-space limit (ulimit -v), both programs reserve less of it per
// thread, so that their threads fit where the search itself does: one malloc arena
// for every thread, where the C library would give each new thread one of its own
// (64 MB of address space reserved each, up to eight per processor), and thread
// stacks of kLimitedStack, where the stack limit (8 MB by default) would be taken
// for each. The search's threads need little stack: no routine of theirs recurses
// deeper than the prime factors of one number. Without a limit nothing changes.
#pragma once

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>

#include <cstddef>

inline constexpr std::size_t kLimitedStack = std::size_t{2} << 20;

inline void FitAddressSpaceLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    mallopt(M_ARENA_MAX, 1);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return;
    if (pthread_attr_setstacksize(&attributes, kLimitedStack) == 0) pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
}
