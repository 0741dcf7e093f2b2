// Factoring integers with PARI in a child process of the program's own, under a
// budget of processor time.
//
// PARI factors in memory (trial division, Pollard rho, ECM, its quadratic sieve)
// and writes no file. It runs in a child process that does nothing else, the
// program's own factoring child (FactoringChild), a small program of its own: the child
// alone holds PARI's state and memory, so every byte goes back to the system when
// it exits, any failure of PARI (an error, a crash, memory exhausted) ends only the
// child, and the budget is the kernel's processor-time limit, which ends the child
// wherever PARI is. The child shares nothing with other processes: no file, no
// directory, no shared memory, no environment; it dies with the thread that waits
// for it. Nothing it inherits changes it: its report travels above the standard
// descriptors, every signal is at its default and unblocked, its memory is
// bounded and it is the first the kernel ends when memory runs out. The parent
// holds it through a pidfd, so a signal or a wait never reaches another process
// that took its process id, and puts an inherited ignored SIGCHLD back to its
// default first, so the child's end can be read. One child runs at a time in the
// process, the others wait their turn, and a child nobody wants any more is ended,
// as is one whose report cannot be read. What it reports is only a claim: its
// primes are proven and its product is checked by MersenneFactorisation. The
// child's own side is FactoringChild.
#pragma once

#include "numbertheory/FactorList.h"
#include "numbertheory/WholeNumber.h"

#include <chrono>
#include <stop_token>
#include <vector>


enum class FactoringStatus {
    Factored,     // the factor list is PARI's claim
    BeyondBudget, // the child used up its processor time or its memory
    Failed,       // it ended otherwise than with a factor list
    NoProc,       // no child process: /proc, through which its program is found, is not mounted
    NoProgram,    // no child process: its program is not beside the running one
    NoProcess,    // no child process: the processes limit (ulimit -u) allows no more
    NotStarted,   // no child process, for another reason
    Killed,       // a signal it did not ask for ended it (another process, the kernel
                  // out of memory): another child may well succeed
    Abandoned,    // nobody wanted the answer any more, and the child was ended
};

struct FactoringAttempt {
    FactoringStatus status;
    FactorList factors; // the prime powers of all the numbers, when Factored
    double processorSeconds = 0; // what its child used, as the kernel accounted it
};

class FactoringProcess {
public:
    // The processor time a factorisation may take: long enough for the hard
    // numbers of the exponents a search reaches, and bounded, so that a number
    // past the factoring's reach costs a pass a wait, then the scan, never a wait
    // without end.
    static constexpr unsigned kBudgetSeconds = 600;

    // How often the parent looks at its running child, whose report it waits for:
    // whether the answer is still wanted, and whether the child stands stopped
    // from outside, which no wake-up tells. The one wait that polls: nobody wanting
    // the answer is heard within this, far inside the second a person allows a
    // Stop, and the looks cost nothing.
    static constexpr std::chrono::milliseconds kStopPollInterval{20};

    // The prime powers of the product of numbers (each number factored apart),
    // factored in a child process within budgetSeconds of processor time, once
    // the process's previous children have ended. A stop requested on unwanted
    // means nobody wants the answer any more: the wait for the turn ends at once,
    // and a running child is ended.
    static FactoringAttempt Factor(const std::vector<Whole>& numbers, unsigned budgetSeconds = kBudgetSeconds,
                                   std::stop_token unwanted = {});
};
