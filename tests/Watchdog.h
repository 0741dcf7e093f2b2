// Ends the test program if a step does not finish in time: a hang must fail the
// test, not block the suite until CTest's own time-out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

class Watchdog {
public:
    explicit Watchdog(const char* what, std::chrono::seconds limit = std::chrono::minutes(3))
        : what_(what), limit_(limit), thread_([this] { Watch(); })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            disarmed_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void Watch()
    {
        std::unique_lock lock(mutex_);
        if (!wake_.wait_for(lock, limit_, [this] { return disarmed_; })) {
            std::fprintf(stderr, "FAIL: hung while %s\n", what_);
            std::_Exit(3);
        }
    }

    const char* what_;
    std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool disarmed_ = false;
    std::thread thread_;
};
