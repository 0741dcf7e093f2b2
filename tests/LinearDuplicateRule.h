// The worker's recording with its duplicate rule in its plain form, the reference the
// worker's bounded rule is checked against: every value recorded is kept, and a
// cofactor is dropped when its floor equals the floor of any of them or of the
// candidate; each floor of the value rounded to a double. Nothing here depends on
// the order of the finds. The comparison with every kept value is asked of the set
// of their floors, which answers as comparing with each in turn would (floors that
// compare equal are one key: −0 and +0; a NaN is never kept, as it equals nothing),
// so slices of hundreds of thousands of values take seconds rather than hours.
#pragma once

#include "numbertheory/Extended.h"

#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <vector>

struct LinearDuplicateRule {
    std::vector<Extended> kept;
    std::uint64_t count = 0;
    Extended sum = 0;

    void Add(Extended a, Extended b, Extended number)
    {
        Record(a);
        if (floors_.contains(Key(b)) || FloorOfDouble(b) == FloorOfDouble(number))
            b = 0;
        else
            Record(b);
        sum = (a + b) + sum;
    }

private:
    static Extended Key(Extended value)
    {
        const Extended floor = FloorOfDouble(value);
        return floor == 0 ? Extended{0} : floor;
    }

    void Record(Extended value)
    {
        kept.push_back(value);
        if (!std::isnan(Key(value))) floors_.insert(Key(value));
        ++count;
    }

    std::unordered_set<Extended> floors_;
};
