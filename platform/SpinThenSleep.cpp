// The spin-then-sleep policy: each thread's learnt budget of polls, the
// same-processor check and the futex the sleeps use.
#include "platform/SpinThenSleep.h"

#include <algorithm>
#include <climits>

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

SpinThenSleepSettings& SpinThenSleepTuning()
{
    static SpinThenSleepSettings settings;
    return settings;
}

int CurrentCpu()
{
    return sched_getcpu();
}

void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t seen, const timespec* timeout)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, timeout, nullptr, 0);
}

void FutexWake(std::atomic<std::uint32_t>& word)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

SpinThenSleep::SpinThenSleep(int partnerCpu)
    : polling_(SpinThenSleepTuning().pollBesidePartner || partnerCpu < 0 || partnerCpu != CurrentCpu())
{
}

// This thread's budget, held within the settings' bounds (a test may have changed
// them since it was learnt); it starts at the most.
int& SpinThenSleep::Budget()
{
    const SpinThenSleepSettings& settings = SpinThenSleepTuning();
    thread_local int budget = settings.mostPolls;
    budget = std::clamp(budget, settings.fewestPolls, std::max(settings.fewestPolls, settings.mostPolls));
    return budget;
}

void SpinThenSleep::Woke(bool arrived, std::chrono::steady_clock::time_point cameAt)
{
    if (!polling_) return;
    const SpinThenSleepSettings& settings = SpinThenSleepTuning();
    int& budget = Budget();
    const bool soon = arrived && cameAt - sleptAt_ < settings.worthPolling;
    budget = soon ? std::min(2 * budget, settings.mostPolls) : std::max(budget / 2, settings.fewestPolls);
}
