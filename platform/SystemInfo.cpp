// The processor count from the process's affinity mask (see SystemInfo.h).
#include "platform/SystemInfo.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace {

// The processors of the affinity mask; the online count when the mask cannot be
// read (a mask wider than cpu_set_t's 1024 processors, say).
unsigned usableProcessors()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) return static_cast<unsigned>(CPU_COUNT(&mask));
    return std::thread::hardware_concurrency();
}

} // namespace

void GetSystemInfo(SYSTEM_INFO* info)
{
    info->dwNumberOfProcessors = std::clamp<std::uint32_t>(usableProcessors(), 1, kMaxWorkers);
}
