// A worker thread destroyed while it runs, by a class that does not wait for it in
// its own destructor: TThread must end the program, in every build, rather than let
// the thread run on over the destroyed members. Its test expects TThread's message.
#include "platform/Thread.h"
#include "tests/Watchdog.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <unistd.h>

namespace {

std::atomic<bool> executing{false};

class ForgetfulThread : public TThread {
protected:
    void Execute() override
    {
        executing.store(true);
        for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(10)); // never ends
    }
};

} // namespace

int main()
{
    // CTest takes any end by a signal for a failure: the abort becomes an ordinary
    // exit status, and the test judges the program by its message.
    std::signal(SIGABRT, [](int) { _exit(134); });
    // Waiting for the thread instead would never end.
    Watchdog watchdog("destroying a running thread", std::chrono::seconds(60));
    auto* thread = new ForgetfulThread;
    thread->Resume();
    while (!executing.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    delete thread;
    // Not reached when TThread does its part: the test fails on a normal end.
    return 0;
}
