// Two threads taking turns on one counter, timed: each waits for the other's number
// and then writes its own, so every turn hands the counter from one thread to the
// other. The round trips of the bench (a cache line polled, a futex slept on) are
// this with their own ways to wait and to hand over.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <thread>

// Nanoseconds a round trip over roundTrips of them: await(value) returns once the
// counter holds value, hand(value) writes it; partnerStart runs first on the
// partner's thread.
template <class Await, class Hand>
double RoundTripNs(int roundTrips, Await await, Hand hand, const std::function<void()>& partnerStart = {})
{
    std::thread partner([&] {
        if (partnerStart) partnerStart();
        for (int i = 0; i < roundTrips; ++i) {
            await(2 * i + 1);
            hand(2 * i + 2);
        }
    });
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < roundTrips; ++i) {
        hand(2 * i + 1);
        await(2 * i + 2);
    }
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    partner.join();
    return std::chrono::duration<double, std::nano>(elapsed).count() / roundTrips;
}

// The median of five measurements.
template <class Measure>
double MedianOfFive(Measure measure)
{
    std::array<double, 5> measured{};
    for (double& each : measured) each = measure();
    std::ranges::sort(measured);
    return measured[measured.size() / 2];
}
