// How a thread waits for another in a hand-over: it polls a bounded number of
// times, then sleeps on a futex. One place holds the policy and its constants.
//
// A search reports finds back to back: the worker lists its next find in about the
// time the interface thread takes to show the last one, so a side that polls a
// little often sees the other's answer without the cost of a sleep and a wake-up.
// Polling pays only while both threads have a processor of their own; where they
// share one, each poll burns the slice the other needs. So:
//  - the number of polls is learnt, per thread, from its sleeps: when the awaited
//    thing came within worthPolling of the sleep's start, polling longer would have
//    caught it and the budget doubles; otherwise the other side was not running,
//    and it halves. "Came" is when the other side made the request or served the
//    call, as it records for a sleeper, never when the sleeper woke: a futex
//    wake-up is late on an idle virtual processor, and counting that lateness
//    would teach both sides to sleep for good;
//  - a side whose partner was last seen on its own processor does not poll at all;
//  - polls are counted, never timed, and a side never yields (a yield hands the
//    processor to whatever else is runnable, for a whole slice).
// Whatever the settings, a wait ends: the polls are bounded, and the sleep is a
// futex wait that the other side's wake (or a time-out) ends.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>

// The policy's constants. Tests set them, only while no worker runs, to force every
// wait down one path: polls off (fewestPolls = mostPolls = 0) or polls that nearly
// always succeed (a large equal pair, pollBesidePartner set).
struct SpinThenSleepSettings {
    int fewestPolls = 4;    // the least a learnt budget falls to: it keeps probing
    int mostPolls = 1024;   // a pause each: more than a find takes to be listed or shown
    std::chrono::microseconds worthPolling{50};
    bool pollBesidePartner = false; // poll even when the partner shares this processor
};
SpinThenSleepSettings& SpinThenSleepTuning();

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

// Polls ready() up to polls times, pausing between; true when it was seen.
template <class Ready>
bool PollUpTo(int polls, Ready ready)
{
    for (int poll = 0; poll < polls; ++poll) {
        if (ready()) return true;
        CpuPause();
    }
    return ready();
}

// The processor this thread runs on, or -1 where it cannot be told.
int CurrentCpu();

// Sleeps while word still holds seen, until woken or timeout (none: no time-out);
// returns at once when word has changed.
void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t seen, const timespec* timeout);
// Wakes every thread sleeping on word.
void FutexWake(std::atomic<std::uint32_t>& word);

// One wait of this thread for a partner last seen on partnerCpu: Poll, and if that
// fails, sleep by the caller's own protocol between Sleeping and Woke.
class SpinThenSleep {
public:
    explicit SpinThenSleep(int partnerCpu);

    // Polls ready() up to this thread's budget; true when it was seen.
    template <class Ready>
    bool Poll(Ready ready)
    {
        return polling_ && PollUpTo(Budget(), ready);
    }
    // The caller is about to sleep.
    void Sleeping() { sleptAt_ = std::chrono::steady_clock::now(); }
    // The caller woke; the awaited thing has come (arrived) or not. cameAt is when
    // it came, as the other side recorded it for a sleeper, or any earlier time
    // when that side found no sleeper to record it for.
    void Woke(bool arrived, std::chrono::steady_clock::time_point cameAt);

private:
    static int& Budget();

    bool polling_;
    std::chrono::steady_clock::time_point sleptAt_{};
};
