// Two threads take turns on one counter: each waits, polling, for the other's
// number, then writes its own. Every turn moves the counter's line once.
#include "CacheLineRoundTrip.h"

#include "platform/CacheLine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int kRoundTrips = 100'000;
constexpr int kMeasurements = 5;

struct alignas(kCacheLine) Turn {
    std::atomic<int> value{0};
};

void awaitValue(const Turn& turn, int value)
{
    while (turn.value.load() != value) __builtin_ia32_pause();
}

double MeasureOnce()
{
    Turn turn;
    std::thread partner([&turn] {
        for (int i = 0; i < kRoundTrips; ++i) {
            awaitValue(turn, 2 * i + 1);
            turn.value.store(2 * i + 2);
        }
    });
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < kRoundTrips; ++i) {
        turn.value.store(2 * i + 1);
        awaitValue(turn, 2 * i + 2);
    }
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    partner.join();
    return std::chrono::duration<double, std::nano>(elapsed).count() / kRoundTrips;
}

} // namespace

double CacheLineRoundTripNs()
{
    std::array<double, kMeasurements> measured{};
    for (double& each : measured) each = MeasureOnce();
    std::ranges::sort(measured);
    return measured[kMeasurements / 2];
}
