// How a thread waits for another in a hand-over: it polls a fixed number of times,
// then sleeps on a futex. One place holds the policy and its constants.
//
// A search reports finds back to back: the worker lists its next find in about the
// time the interface thread takes to show the last one, so a side that polls a
// little often sees the other's answer without the cost of a sleep and a wake-up.
// Polling pays only while both threads have a processor of their own; where they
// share one, each poll burns the slice the other needs. So a side whose partner
// was last seen on its own processor does not poll at all. Polls are counted,
// never timed, and a side never yields (a yield hands the processor to whatever
// else is runnable, for a whole slice).
//
// Whatever the settings, a wait ends: the polls are bounded, and the sleep is a
// futex wait that the other side's wake (or a time-out) ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

// The policy's constants, which each worker is given with its thread: the
// defaults, or (for a test) ones that force every wait down one path, polls off
// (polls = 0) or polls that nearly always succeed (a large number,
// pollBesidePartner set).
struct SpinThenSleepSettings {
    // A pause each: more than a find takes to be listed or shown, and enough to
    // outlast the calls of every other worker queued ahead, so that many workers
    // do not fall asleep while they wait their turn.
    int polls = 8192;
    bool pollBesidePartner = false; // poll even when the partner shares this processor
};

// The processor's hint that this is a poll loop: it lets a sibling hardware thread
// run and saves power; a compiler barrier where the processor has no such hint.
inline void CpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield" ::: "memory");
#else
    std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
}

// The processor this thread runs on, or -1 where it cannot be told.
int CurrentCpu();

// The polling half of a wait for a partner last seen on partnerCpu (-1: unknown):
// polls ready() up to the settings' number of times, pausing between, unless the
// partner shares this processor; true when it was seen. On false the caller sleeps
// by its own protocol.
template <class Ready>
bool PollForPartner(int partnerCpu, const SpinThenSleepSettings& settings, Ready ready)
{
    if (!settings.pollBesidePartner && partnerCpu >= 0 && partnerCpu == CurrentCpu()) return false;
    for (int poll = 0; poll < settings.polls; ++poll) {
        if (ready()) return true;
        CpuPause();
    }
    return ready();
}

// Sleeps while word still holds seen, until woken or timeout (none: no time-out);
// returns at once when word has changed.
void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t seen, const timespec* timeout);
// Wakes every thread sleeping on word.
void FutexWake(std::atomic<std::uint32_t>& word);
