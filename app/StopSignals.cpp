// The stop signals' handlers and their hand-over to the interface thread (see
// StopSignals.h).
#include "app/StopSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

namespace {

constexpr int kStopSignals[] = {SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGUSR2};

volatile sig_atomic_t writeEnd = -1;
// Read by other threads; a lock-free atomic is safe to write from a handler.
std::atomic<bool> arrived{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void writeToPipe(int signalNumber)
{
    const int savedErrno = errno;
    arrived.store(true);
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = write(writeEnd, &byte, 1); // a full pipe has news pending already
    errno = savedErrno;
}

sigset_t stopSignalSet()
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (const int signalNumber : kStopSignals) sigaddset(&stopSignals, signalNumber);
    return stopSignals;
}

bool ignored(int signalNumber)
{
    struct sigaction current {};
    return sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// The handler blocks every stop signal while it runs: when two are pending at once
// (at the unblocking below), the kernel would otherwise start the second one's
// handler on top of the first one's, and its byte, written first, would pass for
// the first signal. A signal ignored on entry is left ignored: whoever started the
// program so (nohup, a background job of a shell without job control) meant it.
void setAction(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = stopSignalSet();
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kStopSignals)
        if (!ignored(signalNumber)) sigaction(signalNumber, &action, nullptr);
}

void unblock()
{
    const sigset_t stopSignals = stopSignalSet();
    pthread_sigmask(SIG_UNBLOCK, &stopSignals, nullptr);
}

} // namespace

StopSignals::StopSignals()
{
    if (pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot open the signal pipe");
    writeEnd = pipe_[1];
    setAction(writeToPipe);
    unblock();
}

StopSignals::~StopSignals()
{
    delete notifier_; // never left watching a closed descriptor
    setAction(SIG_IGN);
    writeEnd = -1;
    close(pipe_[0]);
    close(pipe_[1]);
}

bool StopSignals::Arrived()
{
    return arrived.load();
}

void StopSignals::listen()
{
    // Owned by the application, so it goes with the event loop it belongs to, or
    // with this object, whichever goes first.
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, QCoreApplication::instance());
    connect(notifier_, &QSocketNotifier::activated, this, &StopSignals::drainPipe);
}

void StopSignals::drainPipe()
{
    unsigned char bytes[64];
    const ssize_t count = read(pipe_[0], bytes, sizeof bytes);
    while (read(pipe_[0], bytes + 1, sizeof bytes - 1) > 0) {
    }
    if (count > 0) emit Received(bytes[0]);
}
