// What can be told in advance of a running pass's end, for the tooltips of the
// gauge and the time panel and for the console's progress line.
//
// The gauge and the time line follow worker 0 in its slice and say nothing of the
// other slices, of a pass still waiting for its factorisation, or of a pass that can
// never end. The workers learn these on their own threads: the finds each slice's
// listing will report, counted from the factorisation before it starts, and that a
// slice is beyond the search's reach (no factorisation, and past the scan's 128
// bits). The window gathers them into a Moment; from the finds reported since the
// listing began, their rate gives an estimate of the time left. That a pass is
// beyond reach is kept here, handed over through Synchronize, once a pass.
#pragma once

#include "platform/AnsiString.h"
#include "platform/SysUtils.h"

#include <cstdint>
#include <optional>
#include <vector>

class PassOutlook {
public:
    // A pass of exponent n opens: nothing is known of its end yet.
    void Open(int exponent);
    // A slice of this pass can be covered by neither source: the pass never ends.
    void MarkBeyondReach() { beyondReach_ = true; }
    bool BeyondReach() const { return beyondReach_; }

    // What the workers have told by the moment the words are made for.
    struct Moment {
        bool awaitingFactorisation = false;     // a worker waits for the factorisation
        std::optional<std::int64_t> findsToCome; // known once every slice is counted
        std::int64_t findsReported = 0;          // finds reported so far
        TDateTime listingBegan = 0;              // when the first slice was counted
        TDateTime now = 0;
    };
    // What to add to the displays' own words, one sentence an entry; none when
    // nothing is known. stopWords name what ends a search where they are shown.
    std::vector<AnsiString> Words(const Moment& moment, const AnsiString& stopWords) const;

private:
    static AnsiString FindsWords(const Moment& moment);

    int exponent_ = 0;
    bool beyondReach_ = false;
};
