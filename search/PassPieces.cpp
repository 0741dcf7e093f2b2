// The shared pieces of a pass: offers, takes and tallies under one mutex.
#include "search/PassPieces.h"

// Hands the pieces of all slices round the workers and returns their tallies to each owner in
// order. Every worker starts as one that may still offer, so none is over until each has called
// Offer or WillNotOffer. Pieces then go through Take, Done and DoneInOrder. Offers, refusals and
// finished tallies raise one change count under the mutex and wake the sleepers, who look for work
// again.
PassPieces::PassPieces(int workers) : workers_(workers), offered_(static_cast<std::size_t>(workers)) {}

std::shared_ptr<const DivisorListing> PassPieces::Listing(
    const std::shared_ptr<const MersenneFactorisation>& factorisation)
{
    // Held while the listing is made, so workers asking meanwhile wait for it instead of making
    // their own.
    std::lock_guard lock(listingMutex_);
    if (!listing_) {
        factorisation_ = factorisation;
        listing_ = std::make_shared<const DivisorListing>(*factorisation);
    }
    // Compares pointers, not contents.
    if (factorisation_ != factorisation) return std::make_shared<const DivisorListing>(*factorisation);
    return listing_;
}

void PassPieces::Offer(int owner, const Slice& slice, std::vector<DivisorSlice> pieces)
{
    {
        std::lock_guard lock(mutex_);
        Offered& offered = offered_.at(static_cast<std::size_t>(owner));
        offered.mayOffer = false;
        offered.slice = slice;
        // Sized before the move below empties pieces; each entry stays empty until its piece is
        // done.
        offered.done.resize(pieces.size());
        offered.pieces = std::move(pieces);
        ++changes_;
    }
    changed_.notify_all();
}

void PassPieces::WillNotOffer(int owner)
{
    {
        std::lock_guard lock(mutex_);
        Offered& offered = offered_.at(static_cast<std::size_t>(owner));
        // After an offer or an earlier refusal nothing changes, so nobody is woken.
        if (!offered.mayOffer) return;
        offered.mayOffer = false;
        ++changes_;
    }
    changed_.notify_all();
}

// The lowest owner's pieces first: slice 0 holds nearly all the finds, and its
// owner records them in order.
std::optional<PassPieces::Taken> PassPieces::Take()
{
    std::lock_guard lock(mutex_);
    for (std::size_t owner = 0; owner < offered_.size(); ++owner) {
        Offered& offered = offered_[owner];
        if (offered.taken == offered.pieces.size()) continue;
        // Taking counts as no change; sleepers wake when the piece is done.
        const std::size_t index = offered.taken++;
        return Taken{static_cast<int>(owner), index, offered.pieces[index], offered.slice};
    }
    return std::nullopt;
}

void PassPieces::Done(const Taken& taken, PieceTally tally)
{
    {
        std::lock_guard lock(mutex_);
        offered_.at(static_cast<std::size_t>(taken.owner)).done.at(taken.index) = std::move(tally);
        ++changes_;
    }
    changed_.notify_all();
}

std::vector<PieceTally> PassPieces::DoneInOrder(int owner)
{
    std::lock_guard lock(mutex_);
    Offered& offered = offered_.at(static_cast<std::size_t>(owner));
    std::vector<PieceTally> inOrder;
    // Stops at the first gap: with pieces 0 and 2 done it gives out 0, and once 1 is done, 1 and
    // 2.
    while (offered.recorded < offered.done.size() && offered.done[offered.recorded]) {
        inOrder.push_back(std::move(*offered.done[offered.recorded]));
        // A moved-from optional still holds a value, so it is emptied explicitly.
        offered.done[offered.recorded].reset();
        ++offered.recorded;
    }
    return inOrder;
}

bool PassPieces::OverFor(int owner)
{
    std::lock_guard lock(mutex_);
    const Offered& own = offered_.at(static_cast<std::size_t>(owner));
    // An owner without pieces passes the first test at once, 0 being equal to 0.
    return own.recorded == own.pieces.size() && !WorkLeft();
}

std::uint64_t PassPieces::Changes()
{
    std::lock_guard lock(mutex_);
    return changes_;
}

void PassPieces::WaitForChange(std::uint64_t seen, std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping: if 7 was seen and the count is now 8, this returns
    // at once. It also returns on a stop, without telling the caller which it was.
    changed_.wait(lock, stop, [&] { return changes_ != seen; });
}

// Under the mutex: a piece nobody lists yet, or an owner that may still offer one.
bool PassPieces::WorkLeft() const
{
    for (const Offered& offered : offered_)
        if (offered.mayOffer || offered.taken < offered.pieces.size()) return true;
    return false;
}
