// The half of ThreadClass that runs on the worker's own thread: the slice, the
// choice of its source of finds, the sources' events, the recording of divisors
// and the end-of-pass countdown.
//
// It writes the worker's own fields, its slot of the window's Thread_Pos, and of
// the pass's state only Beyond_Reach and its share of the Active_Threads
// countdown. What only the eye reads (its finds, the values recorded, its
// position) it publishes in its own fields, each stored whole once an event, and
// the window draws them once a frame; what changes the window's state (the
// verdict, a pass beyond reach, a pass that scans for want of its factorisation)
// it hands to the interface thread through Synchronize, whose routines are in
// OrvalisThreadWindow.cpp.
//
// The search quantities are extended reals, and every floor is the floor of the
// value rounded to a double. Divisibility and cofactors are exact (both sources):
// the extended Number is 2^n rather than 2^n − 1 from n = 65 on.
#include "search/OrvalisThread.h"

#include "search/SearchWindow.h"

#include "numbertheory/DivisorListing.h"
#include "numbertheory/DivisorScan.h"
#include "factoring/FactorisationCache.h"
#include "numbertheory/KnownFactorisations.h"
#include "search/PieceLister.h"

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace {

// Pieces the rest of a settled slice is cut into for each worker of the pass: a
// worker that draws a short piece draws another, so the workers end together
// within a piece, and a piece's start (a cursor for each divisor of the smaller
// half) stays a small part of its listing.
constexpr std::size_t kPiecesPerWorker = 8;

// Tells the pass's shared pieces, at the end of its scope, that a worker will not
// offer its slice, unless it did: every way out of a slice's search, a stop or an
// exception included, says so, so no other worker waits for an offer that will
// never come.
class OfferOrNot {
public:
    OfferOrNot(PassPieces* pieces, int owner) : pieces_(pieces), owner_(owner) {}
    ~OfferOrNot()
    {
        if (pieces_) pieces_->WillNotOffer(owner_);
    }
    OfferOrNot(const OfferOrNot&) = delete;
    OfferOrNot& operator=(const OfferOrNot&) = delete;

private:
    PassPieces* pieces_;
    int owner_;
};

} // namespace

void ThreadClass::Execute()
{
    NameThread();
    // One slice per worker: ThreadFinished always raises the terminated flag, so
    // this loop body runs once; the loop only keeps a worker asked to end before
    // it began from searching at all.
    while (!Terminated()) {
        Delitel_Sum = 0;
        if (!SearchSlice(DivisorSlice::OfWorker(Pass_Pow, MainForm->Number, Start_Num, End_Num, Thread_Num == 0)))
            return;
        ThreadFinished();
    }
}

// The factorisation's divisors where it can be had, the scan where it cannot; a
// slice neither can cover is never given a verdict, and neither is its pass: the
// worker says so, every worker of the pass leaves its search, and each waits for
// Stop. True when the slice was searched to its end.
bool ThreadClass::SearchSlice(const DivisorSlice& slice)
{
    const OfferOrNot offerOrNot(Pass_Pieces.get(), Thread_Num);
    if (slice.Empty()) {
        TellFindsToCome(Whole(0));
        return true;
    }
    if (Thread_Num == 0) TellBeyondTables(slice.exponent);
    // Told only while the answer is still to come.
    const auto answer = MainForm->Pass_Sources.factorisation(slice.exponent, StopToken(), [this] {
        Awaiting_Factorisation.store(true, std::memory_order_relaxed);
    });
    Awaiting_Factorisation.store(false, std::memory_order_relaxed);
    switch (answer.outcome) {
    case FactorisationCache::Outcome::Stopped: return false;
    case FactorisationCache::Outcome::Ready: return ListSlice(answer.factorisation, slice);
    case FactorisationCache::Outcome::Unavailable: break;
    }
    if (MainForm->Pass_Sources.scannable(slice)) {
        Factorisation_Missing.store(answer.reason, std::memory_order_relaxed);
        Synchronize([this, reason = answer.reason] { TellFactorisationMissing(reason); });
        if (ScanForDivisors(slice, *this)) return true;
    } else {
        Beyond_Reach_Why.store(answer.reason);
        MainForm->Beyond_Reach.store(true);
        Synchronize([this] { ShowBeyondReach(); });
    }
    return WaitForStop();
}

// Told before the wait, so the window can say at once what a long wait means.
void ThreadClass::TellBeyondTables(unsigned exponent)
{
    if (KnownFactorisations::Embedded().Covers(exponent)) return;
    Proven_Composite.store(MersenneFactorisation::ProvenComposite(exponent), std::memory_order_relaxed);
    Beyond_Tables.store(true, std::memory_order_relaxed);
}

// The slice's finds are counted first, so the window can tell how many are to come;
// the count and the listing share the listing's halves, made once for the pass's
// workers where they share its pieces. With other workers in the
// pass, the slice is listed in order until its sum settles, and the rest is offered
// in pieces; then the worker lists pieces of the pass, its own or others', until
// none is left, recording its own as they are done.
bool ThreadClass::ListSlice(const std::shared_ptr<const MersenneFactorisation>& factorisation,
                            const DivisorSlice& slice)
{
    const std::shared_ptr<const DivisorListing> shared =
        Pass_Pieces ? Pass_Pieces->Listing(factorisation) : std::make_shared<const DivisorListing>(*factorisation);
    const DivisorListing& listing = *shared;
    const std::optional<Whole> finds = listing.Count(slice, *this);
    if (!finds) return false;
    TellFindsToCome(*finds);
    if (Resume_From && Pass_Pieces) {
        GoOnFrom(*Resume_From);
    } else {
        sharing_ = Pass_Pieces != nullptr;
        const bool listedWhole = listing.List(slice, *this);
        sharing_ = false;
        if (!listedWhole && !settledAt_) return false;
        if (settledAt_) KeepCheckpoint(*settledAt_);
    }
    if (settledAt_) OfferRest(listing, slice);
    else if (Pass_Pieces) Pass_Pieces->WillNotOffer(Thread_Num);
    return !Pass_Pieces || SharePass(listing);
}

// A stopped pass's slice goes on as it stood at its checkpoint: settled there, its
// rest to be offered in pieces.
void ThreadClass::GoOnFrom(const SliceCheckpoint& state)
{
    Delitel_Count.store(state.count, std::memory_order_relaxed);
    Delitel_Sum = state.sum;
    lastCofactorFloor_ = state.lastCofactorFloor;
    Finds_Made.store(state.finds, std::memory_order_relaxed);
    settledAt_ = state.recordedThrough;
    const std::lock_guard lock(checkpointMutex_);
    checkpoint_ = state;
}

// What a resumed pass needs of the slice, recorded in order through a divisor. A
// slice whose table of first values still has room keeps none: the table would
// not be made again.
void ThreadClass::KeepCheckpoint(const Whole& recordedThrough)
{
    const std::uint64_t count = Delitel_Count.load(std::memory_order_relaxed);
    if (count < kDelitelCapacity) return;
    SliceCheckpoint state{recordedThrough, count, Delitel_Sum, lastCofactorFloor_,
                          Finds_Made.load(std::memory_order_relaxed) + piecesFindsRecorded_};
    const std::lock_guard lock(checkpointMutex_);
    checkpoint_ = std::move(state);
}

std::optional<SliceCheckpoint> ThreadClass::Checkpoint() const
{
    const std::lock_guard lock(checkpointMutex_);
    return checkpoint_;
}

// The rest of the slice, past the divisor where its sum settled, cut into pieces
// of about equal finds for the pass's workers.
void ThreadClass::OfferRest(const DivisorListing& listing, const DivisorSlice& slice)
{
    const DivisorSlice rest{slice.exponent, *settledAt_ + 1, slice.highest, slice.progressStep};
    if (rest.Empty()) return Pass_Pieces->WillNotOffer(Thread_Num); // nothing is left for the pieces
    std::vector<DivisorSlice> pieces;
    Whole lowest = rest.lowest;
    for (const Whole& cut : listing.Cuts(rest, kPiecesPerWorker * static_cast<std::size_t>(Pass_Pieces->Workers()))) {
        pieces.push_back({rest.exponent, lowest, cut - 1, rest.progressStep});
        lowest = cut;
    }
    pieces.push_back({rest.exponent, lowest, rest.highest, rest.progressStep});
    // One value more than the table's room: a piece's first cofactor may prove a twin,
    // and the value after it then takes its place.
    const std::uint64_t count = Delitel_Count.load(std::memory_order_relaxed);
    const std::size_t tableRoom = count < kDelitelCapacity ? static_cast<std::size_t>(kDelitelCapacity - count) + 1 : 0;
    for (const DivisorSlice& piece : pieces) ownPieceEnds_.push_back(piece.highest);
    Pass_Pieces->Offer(Thread_Num, {Pass_Pow, End_Num, MainForm->Number, tableRoom, &Pieces_Finds}, std::move(pieces));
}

// True once the worker's own slice is recorded whole and no piece of the pass is
// left to list; false when its search was stopped.
bool ThreadClass::SharePass(const DivisorListing& listing)
{
    PassPieces& pieces = *Pass_Pieces;
    for (;;) {
        const std::uint64_t seen = pieces.Changes();
        if (!SearchGoesOn()) return false;
        for (const PieceTally& piece : pieces.DoneInOrder(Thread_Num)) RecordPiece(piece);
        if (const std::optional<PassPieces::Taken> taken = pieces.Take()) {
            if (!ListPiece(listing, *taken)) return false;
            continue;
        }
        if (pieces.OverFor(Thread_Num)) return true;
        pieces.WaitForChange(seen, StopToken());
    }
}

// A piece given up at a stop is dropped: its owner records none of it.
bool ThreadClass::ListPiece(const DivisorListing& listing, const PassPieces::Taken& taken)
{
    PieceLister lister(taken.slice, [this] { return SearchGoesOn(); });
    if (!listing.List(taken.piece, lister)) return false;
    Pass_Pieces->Done(taken, lister.Tally());
    return true;
}

// A piece's tally joins the slice in order (RecordPieceInto).
void ThreadClass::RecordPiece(const PieceTally& piece)
{
    std::uint64_t count = Delitel_Count.load(std::memory_order_relaxed);
    RecordPieceInto(piece, Delitel_Sum, Delitel, count, lastCofactorFloor_);
    Delitel_Count.store(count, std::memory_order_relaxed);
    piecesFindsRecorded_ += piece.finds;
    KeepCheckpoint(ownPieceEnds_.at(ownPiecesRecorded_++));
    if (piece.lastPosition) {
        Live_Pos.store(*piece.lastPosition);
        MainForm->Thread_Pos[Thread_Num].store(*piece.lastPosition);
    }
    CountReport();
}

// A count past 64 bits stays untold: no listing would report so many finds.
void ThreadClass::TellFindsToCome(const Whole& finds)
{
    if (!finds.fits_slong_p()) return;
    Listing_Began.store(Now());
    Finds_To_Come.store(finds.get_si());
}

// Sleeps until this worker is asked to end, as every Stop asks the pass's workers:
// a pass that cannot end costs no processor.
bool ThreadClass::WaitForStop()
{
    std::mutex mutex;
    std::condition_variable_any stopped;
    std::unique_lock lock(mutex);
    stopped.wait(lock, StopToken(), [] { return false; });
    return false;
}

// The search goes on until it is stopped, or until this worker was asked to end (a
// Stop, then a new Start before this worker looked again: its pass is over).
bool ThreadClass::SearchGoesOn() const
{
    return MainForm->Started.load(std::memory_order_relaxed) && !Terminated();
}

// A worker leaves its slice when the search no longer goes on, or when its pass was
// found beyond reach: no slice of it can bring a verdict then.
bool ThreadClass::KeepScanning()
{
    return SearchGoesOn() && !MainForm->Beyond_Reach.load(std::memory_order_relaxed) && !settledAt_;
}

void ThreadClass::Reached(const Whole& divisor)
{
    Live_Pos.store(ExtendedNearest(divisor));
}

// A progress point is published for the window's next frame; the worker goes on
// at once.
void ThreadClass::ProgressPoint(const Whole& divisor)
{
    const Extended cur = ExtendedNearest(divisor);
    Live_Pos.store(cur);
    MainForm->Thread_Pos[0].store(cur);
    CountReport();
}

// The cofactor arrives as the extended real nearest the exact one, a whole number,
// as the search holds it; its floor is then taken of it rounded to a double, the
// rounding from 64 bits to 53 (a cofactor just below a tie at 53 bits can round up
// to the tie at 64, and the tie then goes to the even double, which may be the one
// above, where rounding straight to a double goes down). The find is published
// for the window's next frame, after what it recorded: a frame that sees it counted
// sees its values too.
void ThreadClass::DivisorFound(const Whole& divisor, Extended cofactor)
{
    const Extended cur = ExtendedNearest(divisor);
    const Extended divisorFloor = FloorOfDouble(cur);
    const Extended cofactorFloor = FloorOfDouble(cofactor);
    AddDelitel(divisorFloor, cofactorFloor);
    if (sharing_ && SumSettled(Delitel_Sum, divisorFloor, cofactorFloor)) {
        settledAt_ = divisor;
        lastCofactorFloor_ = cofactorFloor;
    }
    Live_Pos.store(cur);
    MainForm->Thread_Pos[Thread_Num].store(cur);
    Finds_Made.store(Finds_Made.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    CountReport();
}

// The window draws a frame only when a report was made since the last one.
void ThreadClass::CountReport()
{
    Reports_Made.store(Reports_Made.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

// Names the thread for debuggers, and, as the worker's first step, clears its
// tallies: the count of recorded values, and the duplicate rule's memory, opened
// for the slice it was given (Pass_Pow, End_Num) and the pass's candidate, fixed
// while the pass runs.
void ThreadClass::NameThread()
{
    pthread_setname_np(pthread_self(), "myThread"); // a courtesy to debuggers; failure is harmless
    Delitel_Count = 0;
    keptFloors_.Open(Pass_Pow, End_Num, MainForm->Number);
}

// The cofactor is dropped when it equals, after rounding to a double, a value this
// worker has recorded in its slice (the divisor just recorded included) or the
// candidate itself. The recorded values are asked through the few floors a cofactor
// can still equal (RecordedFloors), which answer as comparing with each of them
// would, for the finds of a slice in their order. Each value is floored once. The
// count is published once a find, so a frame never sees a find half recorded.
void ThreadClass::AddDelitel(Extended a, Extended b)
{
    std::uint64_t count = Delitel_Count.load(std::memory_order_relaxed);
    Record(count, a);
    if (keptFloors_.RecordsCofactor(FloorOfDouble(a), FloorOfDouble(b)))
        Record(count, b);
    else
        b = 0;
    Delitel_Sum = (a + b) + Delitel_Sum;
    Delitel_Count.store(count, std::memory_order_relaxed);
}

// Delitel keeps the first values in the order recorded; every value, kept there or
// not, is counted and summed and takes part in the duplicate rule.
void ThreadClass::Record(std::uint64_t& count, Extended value)
{
    if (count < kDelitelCapacity) Delitel[count] = value;
    ++count;
}

// The countdown releases this worker's fields, its Delitel_Sum among them, to the
// worker that reaches zero, and through its synchronized call to the verdict.
void ThreadClass::ThreadFinished()
{
    const std::uint8_t left = MainForm->Active_Threads.fetch_sub(1, std::memory_order_acq_rel) - 1;
    Terminate();
    if (left != 0) return;
    Synchronize([this] { ShowVerdict(); });
}
