// The pieces of a pass's slices that its workers share: what each slice's owner
// offers once the rest of its slice can be listed in any order, which piece each
// free worker lists next, and each piece's tally until its owner records it.
//
// A slice's values must be recorded in its order, as its 80-bit sum is not
// associative. But the sum of a slice from the factorisation settles: its
// addends, a divisor and its cofactor, fall along the slice, and once the largest
// still to come is below half a unit in the last place of the sum, no later
// addition can change it (SumSettled, PieceLister.h). The owner lists and records
// its slice in order up to that point, then offers the rest cut into pieces by
// value. A piece needs nothing of the pieces before it but the floor of the last
// cofactor, which its owner applies as it records the tallies in order: each
// piece is listed whole by one worker, its finds counted, the duplicate rule run
// on them as within the piece alone, the first values kept while the slice's
// table has room. So every worker of the pass lists wherever work is left, and
// never more threads run than the pass's workers.
//
// One mutex guards it all; a worker touches it once a piece. A worker sleeps only
// while it has nothing to list yet and a piece of its own, or an offer, may still
// come, and wakes at every change or at its stop.
#pragma once

#include "numbertheory/DivisorListing.h"
#include "numbertheory/DivisorSlice.h"
#include "numbertheory/Extended.h"
#include "numbertheory/MersenneFactorisation.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

// What one piece's listing gives its slice, for its owner to record in order.
struct PieceTally {
    std::int64_t finds = 0;
    std::int64_t progressPoints = 0;
    // The values the duplicate rule records within the piece alone; the piece's
    // first cofactor, when it records it, may yet be a twin of the cofactor before
    // the piece.
    std::uint64_t recorded = 0;
    bool firstCofactorRecorded = false;
    Extended firstCofactorFloor = 0;
    Extended lastCofactorFloor = 0; // its last find's, recorded or not
    Extended largestAddend = 0;     // the largest divisor-and-cofactor sum it would add
    // The first values it recorded, in order, as many as the slice's table had room
    // for when the slice was offered.
    std::vector<Extended> values;
    std::optional<Extended> lastPosition; // the divisor of its last event
};

class PassPieces {
public:
    // The slice a piece belongs to, as its duplicate rule is opened, and where its
    // finds are shown while it is listed.
    struct Slice {
        Extended exponent = 0;
        Extended end = 0;
        Extended candidate = 0;
        std::size_t tableRoom = 0;
        std::atomic<std::int64_t>* findsShown = nullptr;
    };
    struct Taken {
        int owner;
        std::size_t index;
        DivisorSlice piece;
        Slice slice;
    };

    // Every one of the pass's workers may offer its slice until it offers it or
    // says it will not.
    explicit PassPieces(int workers);

    int Workers() const { return workers_; }
    // The listing of the pass's factorisation, made once by the first worker to ask
    // and shared by all: its halves are only read, and a pass's workers list from
    // one factorisation. A worker that brings another (none does) gets its own.
    std::shared_ptr<const DivisorListing> Listing(const std::shared_ptr<const MersenneFactorisation>& factorisation);
    void Offer(int owner, const Slice& slice, std::vector<DivisorSlice> pieces);
    void WillNotOffer(int owner);
    // The next piece that nobody lists yet, if there is one.
    std::optional<Taken> Take();
    void Done(const Taken& taken, PieceTally tally);
    // The owner's pieces done since the last call whose pieces before them are all
    // done, in order, taken out for recording.
    std::vector<PieceTally> DoneInOrder(int owner);
    // The owner has recorded every piece of its slice, and no piece is left to
    // take nor any offer to come: its work in the pass is over.
    bool OverFor(int owner);
    // How many changes there have been, and a sleep until there have been more than
    // seen or the stop is requested: a worker reads the count before it looks for
    // work, so no change after its look is slept through.
    std::uint64_t Changes();
    void WaitForChange(std::uint64_t seen, std::stop_token stop);

private:
    struct Offered {
        bool mayOffer = true;
        Slice slice;
        std::vector<DivisorSlice> pieces;
        std::vector<std::optional<PieceTally>> done;
        std::size_t taken = 0;    // pieces handed out for listing
        std::size_t recorded = 0; // pieces handed out for recording
    };

    bool WorkLeft() const;
    void Changed();

    const int workers_;
    // The shared listing, and the factorisation it reads, made under a mutex of
    // their own: a worker waiting for them waits for nothing else.
    std::mutex listingMutex_;
    std::shared_ptr<const MersenneFactorisation> factorisation_;
    std::shared_ptr<const DivisorListing> listing_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::uint64_t changes_ = 0; // guarded by mutex_
    std::vector<Offered> offered_; // one per worker, guarded by mutex_
};
