// What can be told in advance of a running pass's end, in words, for the tooltips
// of the gauge and the time panel, for the console's progress line, and for the
// time panel while the pass reports nothing.
//
// The words come from what the workers have told by a moment (PassMoment): a wait
// for the factorisation (and, where the built-in tables do not hold it, that it is
// computed under a budget and whether 2^n − 1 is proven composite), why it cannot be had where the pass scans, the finds
// reported out of the finds to come with the time left at their rate. That a
// slice is beyond the search's reach (no factorisation, and past the scan's 128
// bits) is kept here, handed over through Synchronize, once a pass, as is whether
// the window has told its listeners that the factorisation is missing.
#pragma once

#include "platform/AnsiString.h"
#include "platform/SysUtils.h"
#include "search/PassMoment.h"

#include <vector>

class PassOutlook {
public:
    // A pass of exponent n opens: nothing is known of its end yet.
    void Open(int exponent);
    // A slice of this pass can be covered by neither source: the pass never ends.
    void MarkBeyondReach() { beyondReach_ = true; }
    bool BeyondReach() const { return beyondReach_; }
    // The window has told its listeners that this pass's factorisation is missing.
    void MarkUnavailableTold() { unavailableTold_ = true; }
    bool UnavailableTold() const { return unavailableTold_; }

    // What to add to the displays' own words, one sentence an entry; none when
    // nothing is known. stopWords name what ends a search where they are shown.
    std::vector<AnsiString> Words(const PassMoment& moment, const AnsiString& stopWords) const;

    // What the time panel says while the pass reports nothing: that it waits for
    // its factorisation, or that it can never end; waited is the pass's time so far.
    AnsiString WaitingCaption(const PassMoment& moment, TDateTime waited) const;
    AnsiString EndlessCaption(TDateTime waited) const;
    // What the time panel keeps of a pass stopped while it waited.
    static AnsiString StoppedWaitingCaption(TDateTime waited);

private:
    AnsiString AwaitingWords(const PassMoment& moment) const;
    AnsiString BeyondReachWords() const;
    static AnsiString BudgetWords(unsigned seconds);
    AnsiString UnavailableWords(FactorisationCache::Reason reason) const;
    static AnsiString FindsWords(const PassMoment& moment);

    int exponent_ = 0;
    bool beyondReach_ = false;
    bool unavailableTold_ = false;
};
