// The processor check of the spin-then-sleep policy and the futex its sleeps use.
#include "platform/SpinThenSleep.h"

#include <climits>

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

int CurrentCpu()
{
    // A failure gives -1, which PollForPartner never takes for a shared processor, so it still
    // polls.
    return sched_getcpu();
}

void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t seen, const timespec* timeout)
{
    // The result is dropped: a changed word, a signal and a time-out all simply return, so callers
    // check their condition again.
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, timeout, nullptr, 0);
}

void FutexWake(std::atomic<std::uint32_t>& word)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}
