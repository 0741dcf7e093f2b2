// The processor count, in the record shape the window reads it from. The count is
// held to at most 64, the number of worker slots a pass has.
#pragma once

#include <cstdint>

struct SYSTEM_INFO {
    std::uint32_t dwNumberOfProcessors = 0;
};

constexpr std::uint32_t kMaxWorkers = 64;

void GetSystemInfo(SYSTEM_INFO* info);
