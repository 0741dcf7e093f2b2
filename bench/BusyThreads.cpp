// Busy threads of the bench's own; see the header.
#include "BusyThreads.h"

#include "ProcessorTime.h"

#include <pthread.h>

// A count of 0 starts no threads, and Seconds then gives 0.
BusyThreads::BusyThreads(int count)
{
    for (int i = 0; i < count; ++i)
        threads_.emplace_back([this] {
            running_.fetch_add(1);
            unsigned long long churn = 1;
            // Relaxed order is enough, as the flag guards no other data.
            while (!stop_.load(std::memory_order_relaxed)) {
                churn = churn * 6364136223846793005ULL + 1442695040888963407ULL;
                asm volatile("" : "+r"(churn)); // keeps the loop from being optimised away
            }
        });
    for (std::thread& thread : threads_) {
        // A thread's clock can be read only while the thread exists; each one spins until the
        // destructor, so the stored clocks stay valid for Seconds.
        clockid_t clock{};
        pthread_getcpuclockid(thread.native_handle(), &clock);
        clocks_.push_back(clock);
    }
    while (running_.load() < count) std::this_thread::yield();
}

BusyThreads::~BusyThreads()
{
    // Must precede the joins, which would otherwise wait forever.
    stop_.store(true);
    for (std::thread& thread : threads_) thread.join();
}

double BusyThreads::Seconds() const
{
    double seconds = 0;
    for (const clockid_t clock : clocks_) seconds += ClockSeconds(clock);
    return seconds;
}
