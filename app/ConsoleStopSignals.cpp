/*
 * A stop signal travels as a zero byte from writeToPipe through the pipe to drainPipe, which emits
 * Received. The constructor publishes the write end before it installs the handlers, and the
 * destructor restores the earlier ones before it closes the pipe. Signals that pile up before the
 * event loop runs give one Received.
 */
#include "ConsoleStopSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace {

volatile sig_atomic_t writeEnd = -1;

extern "C" void writeToPipe(int)
{
    // write may change errno under the code that the signal interrupted.
    const int savedErrno = errno;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(writeEnd, &byte, 1); // a full pipe has news pending already
    errno = savedErrno;
}

void handle(int signalNumber, struct sigaction* previous)
{
    struct sigaction action {};
    action.sa_handler = writeToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, previous);
}

} // namespace

ConsoleStopSignals::ConsoleStopSignals()
{
    if (pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot open the signal pipe");
    writeEnd = pipe_[1];
    auto* notifier = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &ConsoleStopSignals::drainPipe);
    handle(SIGINT, &previousInterrupt_);
    handle(SIGTERM, &previousTerminate_);
}

ConsoleStopSignals::~ConsoleStopSignals()
{
    sigaction(SIGINT, &previousInterrupt_, nullptr);
    sigaction(SIGTERM, &previousTerminate_, nullptr);
    writeEnd = -1;
    close(pipe_[0]);
    close(pipe_[1]);
}

void ConsoleStopSignals::drainPipe()
{
    char bytes[64];
    // Read until empty, since the notifier fires again while a byte is left; O_NONBLOCK makes the
    // last read fail instead of waiting.
    while (read(pipe_[0], bytes, sizeof bytes) > 0) {
    }
    emit Received();
}
