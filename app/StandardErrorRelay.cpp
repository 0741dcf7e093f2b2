// The relay of standard error through the process's own pipe (see
// StandardErrorRelay.h).
#include "app/StandardErrorRelay.h"

#include "platform/DescriptorWrite.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <thread>

namespace {

constexpr std::chrono::microseconds kDrainPoll{100};

// Set once by Install, read by any thread afterwards.
std::atomic<int> realError{-1};
std::atomic<int> pipeReader{-1};
// Raised before the pipe is read and lowered once what was read is written: while it
// is down, the pipe holds everything not yet written.
std::atomic<bool> copying{false};


// Reads on until the process ends; a reader gone makes the rest be read and dropped,
// so the writers still never wait.
void copyToTheReader(int reader, int error)
{
    char buffer[4096];
    bool readerThere = true;
    for (;;) {
        pollfd arrived{reader, POLLIN, 0};
        if (poll(&arrived, 1, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        copying.store(true);
        const ssize_t count = ::read(reader, buffer, sizeof buffer);
        if (count > 0 && readerThere) // however long the reader takes; a reader gone ends it
            readerThere = WriteWhole(error, {buffer, static_cast<std::size_t>(count)}) == 0;
        copying.store(false);
        if (count == 0 || (count < 0 && errno != EINTR)) return;
    }
}

// What is in the pipe, or being written from it, has not reached the reader yet.
bool pipeEmpty()
{
    int waiting = 0;
    return ioctl(pipeReader.load(), FIONREAD, &waiting) != 0 || waiting == 0;
}

void drainAtExit()
{
    StandardErrorRelay::Drain(StandardErrorRelay::kDrainAtExit);
}

} // namespace

void StandardErrorRelay::Install()
{
    if (realError.load() >= 0) return;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    const int error = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (error < 0 || fcntl(ends[1], F_SETFL, O_NONBLOCK) != 0) {
        for (const int descriptor : {ends[0], ends[1], error})
            if (descriptor >= 0) close(descriptor);
        return;
    }
    try {
        std::thread(copyToTheReader, ends[0], error).detach();
    } catch (...) {
        for (const int descriptor : {ends[0], ends[1], error}) close(descriptor);
        return;
    }
    realError.store(error);
    pipeReader.store(ends[0]);
    dup2(ends[1], STDERR_FILENO); // without close-on-exec: a child writes to it as before
    close(ends[1]);
    std::atexit(drainAtExit);
}

int StandardErrorRelay::Terminal(int descriptor)
{
    const int error = realError.load();
    return descriptor == STDERR_FILENO && error >= 0 ? error : descriptor;
}

bool StandardErrorRelay::Drain(std::chrono::milliseconds limit)
{
    if (realError.load() < 0) return true;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (pipeEmpty() && !copying.load()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kDrainPoll);
    }
}
