// Two threads take turns on one counter, each polling it for the other's number
// (TakingTurns.h): every turn moves the counter's line once.
#include "CacheLineRoundTrip.h"

#include "TakingTurns.h"
#include "platform/CacheLine.h"

#include <atomic>

namespace {

constexpr int kRoundTrips = 100'000;

struct alignas(kCacheLine) Turn {
    std::atomic<int> value{0};
};

} // namespace

double CacheLineRoundTripNs()
{
    return MedianOfFive([] {
        Turn turn;
        return RoundTripNs(
            kRoundTrips,
            [&turn](int value) {
                while (turn.value.load() != value) __builtin_ia32_pause();
            },
            [&turn](int value) { turn.value.store(value); });
    });
}
