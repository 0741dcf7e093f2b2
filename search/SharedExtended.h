// An extended real that one thread writes and another reads, always whole.
//
// An 80-bit value cannot be stored in one atomic step on x86-64, so each value has
// a lock of its own. It is touched only at report points, never per trial divisor,
// so the lock costs nothing on the search path.
#pragma once

#include "numbertheory/Extended.h"

#include <mutex>

class SharedExtended {
public:
    void store(Extended value)
    {
        std::lock_guard lock(mutex_);
        value_ = value;
    }

    Extended load() const
    {
        std::lock_guard lock(mutex_);
        return value_;
    }

private:
    mutable std::mutex mutex_;
    Extended value_ = 0;
};
