// Standard output's writer thread and what it tells when its reader goes (see
// ConsoleOutput.h).
#include "app/ConsoleOutput.h"

#include "platform/DescriptorWrite.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

// What the writing thread shares with the interface thread. The thread holds it as
// long as it runs, so the object may go while a write still blocks. The thread
// hands over its news here, under the lock, and only wakes the interface thread
// through Qt's event queue, which carries nothing of ours.
struct ConsoleOutput::Shared {
    explicit Shared(int descriptor) : descriptor(descriptor) {}

    // The caller holds the lock.
    void wakeListener()
    {
        if (listener) QMetaObject::invokeMethod(listener, "TellNews", Qt::QueuedConnection);
    }
    void stop()
    {
        over = true;
        queue.clear();
        changed.notify_all();
    }
    // Finished is due once it has been asked for and nothing more will be written.
    void finishIfOver()
    {
        if (over && finishing) {
            finished = true;
            wakeListener();
        }
    }

    const int descriptor;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> queue;
    std::size_t unwritten = 0;  // the bytes queued and those being written
    bool finishing = false;
    bool over = false;          // failed, given up or finished: nothing more is written
    bool givenUp = false;       // stopped with bytes unwritten, by GiveUp or by a stop signal
    int failure = 0;            // the errno of the write that failed
    bool finished = false;
    bool failureTold = false;
    bool finishedTold = false;
    ConsoleOutput* listener = nullptr;
};


ConsoleOutput::ConsoleOutput(int descriptor, std::function<bool()> stopArrived)
    : shared_(std::make_shared<Shared>(descriptor)), stopArrived_(std::move(stopArrived))
{
    shared_->listener = this;
    std::thread(WriteAll, shared_).detach();
}

ConsoleOutput::~ConsoleOutput()
{
    const std::lock_guard lock(shared_->mutex);
    shared_->listener = nullptr;
    shared_->stop();
}

void ConsoleOutput::WriteAll(const std::shared_ptr<Shared>& shared)
{
    std::unique_lock lock(shared->mutex);
    for (;;) {
        shared->changed.wait(lock, [&] { return shared->over || shared->finishing || !shared->queue.empty(); });
        if (shared->over) return;
        if (shared->queue.empty()) {
            shared->over = true;
            shared->finishIfOver();
            return;
        }
        const std::string bytes = std::move(shared->queue.front());
        shared->queue.pop_front();
        lock.unlock();
        const int error = WriteWhole(shared->descriptor, bytes);
        lock.lock();
        shared->unwritten -= bytes.size();
        shared->changed.notify_all();
        if (shared->over) return;
        if (error != 0) {
            shared->failure = error;
            shared->stop();
            shared->wakeListener();
            shared->finishIfOver();
            return;
        }
    }
}

// Interface thread: the thread's news, failure first.
void ConsoleOutput::TellNews()
{
    std::unique_lock lock(shared_->mutex);
    const bool failed = shared_->failure != 0 && !std::exchange(shared_->failureTold, true);
    const bool finished = shared_->finished && !std::exchange(shared_->finishedTold, true);
    const int failure = shared_->failure;
    lock.unlock();
    if (failed) emit Failed(failure);
    if (finished) emit Finished();
}

void ConsoleOutput::Write(std::string bytes)
{
    std::unique_lock lock(shared_->mutex);
    while (!shared_->over && shared_->unwritten >= kQueueBound) {
        if (stopArrived_()) {
            shared_->givenUp = true;
            shared_->stop();
            return;
        }
        shared_->changed.wait_for(lock, kStopPoll);
    }
    if (shared_->over) return;
    shared_->unwritten += bytes.size();
    shared_->queue.push_back(std::move(bytes));
    shared_->changed.notify_all();
}

bool ConsoleOutput::Pending() const
{
    const std::lock_guard lock(shared_->mutex);
    return !shared_->over && shared_->unwritten > 0;
}

void ConsoleOutput::Finish()
{
    const std::lock_guard lock(shared_->mutex);
    shared_->finishing = true;
    shared_->changed.notify_all();
    shared_->finishIfOver();
}

void ConsoleOutput::GiveUp()
{
    const std::lock_guard lock(shared_->mutex);
    if (shared_->over) return;
    shared_->givenUp = shared_->unwritten > 0;
    shared_->stop();
    shared_->finishIfOver();
}

bool ConsoleOutput::GivenUp() const
{
    const std::lock_guard lock(shared_->mutex);
    return shared_->givenUp;
}
