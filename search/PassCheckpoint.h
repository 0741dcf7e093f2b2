// Where a stopped pass stood, so that it can go on from there: for each slice, the
// state its worker had recorded in order at a find's boundary, once the slice's
// sum had settled (PieceLister.h: no later find changes it). From then on a slice
// needs only what the pieces after it need: the divisor it is recorded through,
// its count, its settled sum, the floor of its last cofactor, and its finds for
// the gauge. A slice not yet settled, or whose table of first values is not full
// yet, has no state and is searched again from its start; so the pass resumed
// records exactly the values, the count and the 80-bit sum of a pass never stopped.
//
// As text, one line a field and one a slice, every extended real as the twenty
// hexadecimal digits of its ten bytes:
//
//   orvalis checkpoint
//   version 1.0
//   n 360
//   workers 2
//   slice 0 <through> <count> <sum> <last cofactor floor> <finds>
//   slice 1 none
//
// Parse is strict and bounded: anything else, a value out of its range, or a text
// longer than kLargestText is no checkpoint.
#pragma once

#include "numbertheory/Extended.h"
#include "numbertheory/WholeNumber.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SliceCheckpoint {
    Whole recordedThrough; // the slice is recorded in order up to this divisor
    std::uint64_t count = 0;
    Extended sum = 0;
    Extended lastCofactorFloor = 0;
    std::int64_t finds = 0;
    bool operator==(const SliceCheckpoint&) const = default;
};

struct PassCheckpoint {
    static constexpr std::size_t kLargestText = 64 * 1024;
    static constexpr int kMostWorkers = 64;

    std::string version;
    int n = 0;
    // One a worker; none for a slice searched again from its start.
    std::vector<std::optional<SliceCheckpoint>> slices;

    int Workers() const { return static_cast<int>(slices.size()); }
    // Whether any slice has a state to go on from.
    bool Useful() const;
    std::string Text() const;
    static std::optional<PassCheckpoint> Parse(std::string_view text);
    bool operator==(const PassCheckpoint&) const = default;
};
