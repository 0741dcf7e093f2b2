// A working directory of its own for the calling thread, in memory, while FLINT
// factors.
//
// FLINT's quadratic sieve keeps its relations in a file of the current directory,
// under a name that is the same for every call (factoring 2^n − 1 calls it for
// many n, some below 130), and crashes where it cannot create it. While a
// ScratchDirectory lives, the calling thread alone (it unshares its file-system
// attributes) works in a fresh directory under /dev/shm, or the temporary
// directory where there is none: the program's directory is never written, and
// parallel factorisations never meet. A directory left behind by a process that
// ended mid-factorisation is removed by the next process that makes one.
#pragma once

#include <string>

class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    bool Entered() const { return !path_.empty(); }

private:
    int previous_ = -1; // the thread's directory before, to go back to
    std::string path_;
};
