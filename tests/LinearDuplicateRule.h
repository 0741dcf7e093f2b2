// The worker's recording with its duplicate rule in its plain form, the reference the
// worker's hashed rule is checked against: a cofactor is dropped when its floor
// equals the floor of any kept entry, compared one by one, or of the candidate; each
// floor of the value rounded to a double. Entries past the capacity are counted and
// summed but not kept, and so not compared.
#pragma once

#include "numbertheory/Extended.h"

#include <cstdint>
#include <vector>

struct LinearDuplicateRule {
    std::uint32_t capacity;
    std::vector<Extended> kept;
    std::uint32_t count = 0;
    Extended sum = 0;

    void Add(Extended a, Extended b, Extended number)
    {
        Record(a);
        bool duplicate = false;
        for (Extended entry : kept)
            if (FloorOfDouble(entry) == FloorOfDouble(b)) duplicate = true;
        if (FloorOfDouble(b) == FloorOfDouble(number)) duplicate = true;
        if (duplicate)
            b = 0;
        else
            Record(b);
        sum = (a + b) + sum;
    }

    void Record(Extended value)
    {
        if (count < capacity) kept.push_back(value);
        ++count;
    }
};
