#include "SystemInfo.h"

#include <algorithm>
#include <thread>

void GetSystemInfo(SYSTEM_INFO* info)
{
    const unsigned online = std::max(1u, std::thread::hardware_concurrency());
    info->dwNumberOfProcessors = std::min<std::uint32_t>(online, kMaxWorkers);
}
