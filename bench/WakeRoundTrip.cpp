// Two threads held to one processor, the first of the process's own, take turns on
// one counter: each sleeps on it until the other's number, then writes its own and
// wakes the other. Every turn is one switch from one thread to the other.
#include "WakeRoundTrip.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int kRoundTrips = 50'000;
constexpr int kMeasurements = 5;

void awaitValue(std::atomic<int>& turn, int value)
{
    for (int seen = turn.load(); seen != value; seen = turn.load()) turn.wait(seen);
}

void hand(std::atomic<int>& turn, int value)
{
    turn.store(value);
    turn.notify_one();
}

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

double MeasureOnce(const cpu_set_t& processor)
{
    std::atomic<int> turn{0};
    std::thread partner([&turn, &processor] {
        pthread_setaffinity_np(pthread_self(), sizeof processor, &processor);
        for (int i = 0; i < kRoundTrips; ++i) {
            awaitValue(turn, 2 * i + 1);
            hand(turn, 2 * i + 2);
        }
    });
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < kRoundTrips; ++i) {
        hand(turn, 2 * i + 1);
        awaitValue(turn, 2 * i + 2);
    }
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    partner.join();
    return std::chrono::duration<double, std::nano>(elapsed).count() / kRoundTrips;
}

} // namespace

double WakeRoundTripNs()
{
    cpu_set_t own;
    const bool known = pthread_getaffinity_np(pthread_self(), sizeof own, &own) == 0;
    const cpu_set_t processor = FirstProcessor();
    pthread_setaffinity_np(pthread_self(), sizeof processor, &processor);
    std::array<double, kMeasurements> measured{};
    for (double& each : measured) each = MeasureOnce(processor);
    if (known) pthread_setaffinity_np(pthread_self(), sizeof own, &own);
    std::ranges::sort(measured);
    return measured[kMeasurements / 2];
}
