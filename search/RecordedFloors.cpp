// Linear probing over a power-of-two table: a key's home slot is the top bits of its
// Fibonacci hash (the golden-ratio multiple), which spreads the floors' bit patterns,
// whose low bits are mostly zero for large whole numbers, over the whole table.
#include "search/RecordedFloors.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

namespace {

// Twice the entries, rounded up to a power of two: the load stays between a quarter
// and a half, where a linear probe takes under three steps on average.
constexpr std::uint32_t kSlotsPerEntry = 2;
constexpr std::uint64_t kNoKey = 0;
constexpr std::uint64_t kFibonacciMultiplier = 0x9E3779B97F4A7C15ULL; // 2^64 / golden ratio

} // namespace

RecordedFloors::RecordedFloors(std::uint32_t maxEntries)
    : slotBits_(static_cast<std::uint32_t>(std::bit_width(std::max<std::uint64_t>(kSlotsPerEntry * std::uint64_t{maxEntries}, 2) - 1))),
      slots_(static_cast<std::uint64_t*>(std::calloc(std::size_t{1} << slotBits_, sizeof(std::uint64_t))))
{
    if (!slots_) throw std::bad_alloc();
}

std::uint64_t RecordedFloors::KeyOf(Extended value)
{
    const double floor = std::floor(static_cast<double>(value));
    if (std::isnan(floor)) return kNoKey;
    return std::bit_cast<std::uint64_t>(floor == 0 ? 0.0 : floor) + 1;
}

std::uint32_t RecordedFloors::HomeSlot(std::uint64_t key) const
{
    return static_cast<std::uint32_t>((key * kFibonacciMultiplier) >> (64 - slotBits_));
}

void RecordedFloors::Insert(Extended value)
{
    const std::uint64_t key = KeyOf(value);
    if (key == kNoKey) return;
    const std::uint32_t mask = (std::uint32_t{1} << slotBits_) - 1;
    for (std::uint32_t slot = HomeSlot(key);; slot = (slot + 1) & mask) {
        if (slots_[slot] == key) return;
        if (slots_[slot] == kNoKey) {
            slots_[slot] = key;
            ++kept_;
            return;
        }
    }
}

bool RecordedFloors::Contains(Extended value) const
{
    const std::uint64_t key = KeyOf(value);
    if (key == kNoKey) return false;
    const std::uint32_t mask = (std::uint32_t{1} << slotBits_) - 1;
    for (std::uint32_t slot = HomeSlot(key);; slot = (slot + 1) & mask) {
        if (slots_[slot] == key) return true;
        if (slots_[slot] == kNoKey) return false;
    }
}

void RecordedFloors::Clear()
{
    if (kept_ == 0) return;
    std::fill_n(slots_.get(), std::size_t{1} << slotBits_, kNoKey);
    kept_ = 0;
}
