// The rate of one worker's finds over the later part of its listing, from which
// the time its listing has left is told.
//
// A listing's rate is not the same through its whole life: its first seconds
// share the interface thread with the other workers' listings, or with a machine
// busy elsewhere, and the finds near the end of a slice may cost more or less than
// those at its start. The rate since the listing began carries those early seconds
// to its end; a rate over a fixed last few seconds follows every jolt. Between the
// two, the rate is taken from a sample of the listing made at no less than a
// quarter and no more than half of its age: two samples are kept, and the older
// gives way to the newer whenever the listing's age has doubled since the newer
// was made. Interface thread only.
#pragma once

#include "platform/SysUtils.h"

#include <cstdint>
#include <optional>

// One moment of a worker's listing: when it was seen and the finds shown by then.
struct FindsSample {
    TDateTime at = 0;
    std::int64_t reported = 0;
};

class FindsRate {
public:
    // The listing that began at began has shown reported finds by now. A listing
    // with another beginning than the one noted last starts the samples afresh.
    void Note(TDateTime began, TDateTime now, std::int64_t reported);

    // The moment the rate of the listing that began at began is measured from:
    // none before that listing is noted, its start until a later sample is due.
    std::optional<FindsSample> From(TDateTime began) const;

private:
    TDateTime began_ = 0;
    FindsSample from_;
    FindsSample next_;
};
