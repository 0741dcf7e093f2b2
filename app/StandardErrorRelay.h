// Standard error written through a pipe of the process's own, so no writer of it ever
// waits for its reader: not the interface thread drawing the progress line, not a
// factoring thread telling of a refused record, not the exit's flush.
//
// Install puts the write end of a pipe in place of descriptor 2, in non-blocking
// mode, and a thread of its own copies what arrives to the real standard error. A
// reader that takes nothing (a terminal held by Ctrl-S, a pipe nobody reads) blocks
// only that thread: the pipe then fills, and what is written meanwhile is dropped
// (a line shorter than the pipe's atomic size goes whole or not at all), as standard
// output's writer gives up what its reader does not take. At the process's end
// (std::exit), what is still in the pipe gets kDrainAtExit to reach the reader,
// and is then given up.
//
// Whether standard error is a terminal, and its width, are asked of the real one:
// Terminal gives its descriptor.
#pragma once

#include <chrono>

class StandardErrorRelay {
public:
    static constexpr std::chrono::milliseconds kDrainAtExit{500};

    // Once a process; where a pipe or the thread cannot be had, standard error is
    // left as it is.
    static void Install();
    // The real standard error's descriptor for descriptor 2 once relayed; the
    // descriptor itself otherwise.
    static int Terminal(int descriptor);
    // Waits until everything written so far has reached the reader, at most limit;
    // true when it has.
    static bool Drain(std::chrono::milliseconds limit);
};
