// Two threads held to one processor, the first of the process's own, take turns on
// one counter (TakingTurns.h): each sleeps on it until the other's number, then
// writes its own and wakes the other. Every turn is one switch from one thread to
// the other.
#include "WakeRoundTrip.h"

#include "TakingTurns.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>

namespace {

constexpr int kRoundTrips = 50'000;

// The first processor this thread may run on, for both threads.
cpu_set_t FirstProcessor()
{
    cpu_set_t allowed, first;
    CPU_ZERO(&first);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return first;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &first);
            break;
        }
    return first;
}

void HoldTo(const cpu_set_t& processor)
{
    pthread_setaffinity_np(pthread_self(), sizeof processor, &processor);
}

} // namespace

double WakeRoundTripNs()
{
    cpu_set_t own;
    const bool known = pthread_getaffinity_np(pthread_self(), sizeof own, &own) == 0;
    const cpu_set_t processor = FirstProcessor();
    HoldTo(processor);
    const double median = MedianOfFive([&processor] {
        std::atomic<int> turn{0};
        return RoundTripNs(
            kRoundTrips,
            [&turn](int value) {
                for (int seen = turn.load(); seen != value; seen = turn.load()) turn.wait(seen);
            },
            [&turn](int value) {
                turn.store(value);
                turn.notify_one();
            },
            [&processor] { HoldTo(processor); });
    });
    if (known) HoldTo(own);
    return median;
}
