// The floors of the values a worker has kept in its table, as a set: the worker's
// duplicate rule asks it whether a cofactor's floor is among them.
//
// The rule compares the floor of the cofactor rounded to a double with the floor of
// every kept entry rounded to a double; asked entry by entry, a pass costs time
// quadratic in its finds (n = 120 has 36,864). The set holds each floor as the double
// it is, so two different extended values that round to one double meet here exactly
// as they meet in the comparison, and answers in constant time.
//
// It is an open-addressing table with linear probing, allocated once with the worker
// and sized for every entry the worker's table can keep, so nothing is allocated
// while a slice runs. It comes zeroed from calloc, which maps fresh zero pages: a
// pass with few finds touches few of its 2 MiB, and a worker is created per pass.
// Keys are the doubles' bit patterns plus one, so a zero slot is empty: no bit
// pattern of a floor is all ones (that is a NaN, which equals nothing and so is
// never kept), and −0 is kept as +0, which it equals.
#pragma once

#include "numbertheory/Extended.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

class RecordedFloors {
public:
    explicit RecordedFloors(std::uint32_t maxEntries);

    // Keeps the floor of value rounded to a double.
    void Insert(Extended value);
    // Whether the floor of value rounded to a double equals a kept floor.
    bool Contains(Extended value) const;
    // Forgets every floor; costs nothing when none was kept.
    void Clear();

private:
    static std::uint64_t KeyOf(Extended value);
    std::uint32_t HomeSlot(std::uint64_t key) const;

    struct FreeSlots {
        void operator()(std::uint64_t* table) const { std::free(table); }
    };

    std::uint32_t slotBits_;
    std::unique_ptr<std::uint64_t[], FreeSlots> slots_;
    std::uint32_t kept_ = 0;
};
