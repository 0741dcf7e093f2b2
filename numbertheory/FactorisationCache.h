// The factorisations of the process: each computed once, shared by every worker,
// kept until the process ends, never in the way of a Stop.
//
// The first worker to ask for an exponent starts its factorisation on a thread of
// its own, detached and owned by the cache, which is never destroyed: a
// factorisation may take tens of seconds (2^251 − 1), and nobody ever waits for
// that thread. Asking for n also starts n + 1, the search's next pass. A worker
// waits for the answer by polling its own stop condition, so
// Stop, a new Start or closing the window never wait for a factorisation; the one
// in progress finishes unseen and serves the next pass that needs it.
#pragma once

#include "numbertheory/MersenneFactorisation.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class FactorisationCache {
public:
    static FactorisationCache& Shared();

    enum class Outcome { Ready, Unavailable, Stopped };
    struct Answer {
        Outcome outcome;
        std::shared_ptr<const MersenneFactorisation> factorisation; // set when Ready
    };

    // The checked factorisation of 2^n − 1, or Unavailable when it cannot be had
    // (past the bound, unproven, or failing the product check), or Stopped as soon
    // as keepWaiting says no.
    Answer Await(unsigned exponent, const std::function<bool()>& keepWaiting);

    // Puts a claimed factor list for n in the place of FLINT's, checked as FLINT's
    // would be; for tests, before any pass of n.
    void Provide(unsigned exponent, FactorList claimed);

private:
    struct Entry {
        bool done = false;
        std::shared_ptr<const MersenneFactorisation> factorisation; // null when unavailable
    };

    FactorisationCache() = default;
    // Starts the factorisation of 2^n − 1 unless it was asked for before; under mutex_.
    std::map<unsigned, Entry>::iterator StartLocked(unsigned exponent);
    void Compute(unsigned exponent);
    void Settle(unsigned exponent, std::optional<FactorList> factors, bool replace);

    std::mutex mutex_;
    std::condition_variable settled_;
    std::map<unsigned, Entry> entries_;
};
