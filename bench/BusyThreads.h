// Threads that only burn processor time, beside a measurement in the same process,
// so that its figures with the machine busy come from the same run as its idle ones.
//
// Each thread spins on arithmetic until the object is destroyed, as a compiler or a
// `yes > /dev/null` beside the program would. Their own processor time is read
// through their thread clocks, so a measurement can take it out of the process's.
#pragma once

#include <atomic>
#include <ctime>
#include <thread>
#include <vector>

class BusyThreads {
public:
    explicit BusyThreads(int count);
    ~BusyThreads();
    BusyThreads(const BusyThreads&) = delete;
    BusyThreads& operator=(const BusyThreads&) = delete;

    // The processor time all of them have used so far, in seconds.
    double Seconds() const;

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> running_{0};
    std::vector<std::thread> threads_;
    std::vector<clockid_t> clocks_;
};
