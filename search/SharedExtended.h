// An extended real that one thread writes and another reads, always whole.
//
// An 80-bit value cannot be stored in one atomic step on x86-64, so each value has
// a lock of its own. It is touched only at report points, never per trial divisor,
// so the lock costs nothing on the search path. Its writer stores it at every find,
// so it takes a cache line of its own, and no other field pays for those stores.
#pragma once

#include "numbertheory/Extended.h"
#include "platform/CacheLine.h"

#include <mutex>

class alignas(kCacheLine) SharedExtended {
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
