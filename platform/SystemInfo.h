// The processor count, in the record shape the window reads it from.
//
// The count is of the processors this process may run on (its affinity mask, as
// taskset or a container's CPU set leaves it), not of those the machine has: more
// workers than that only take turns. It is held to 1 at least and to 64 at most,
// the number of worker slots a pass has.
#pragma once

#include <cstdint>

struct SYSTEM_INFO {
    std::uint32_t dwNumberOfProcessors = 0;
};

constexpr std::uint32_t kMaxWorkers = 64;

void GetSystemInfo(SYSTEM_INFO* info);
