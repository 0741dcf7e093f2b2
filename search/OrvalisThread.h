// The worker of a pass: the search for divisors of 2^n − 1 over one slice.
//
// Each worker searches its slice (Start_Num, End_Num] for divisors of the exact
// 2^n − 1, with the events of trying every integer in turn, from one of two
// sources: the divisor listing of the proven factorisation of 2^n − 1, shared
// through FactorisationCache, or, where there is none, the divisor scan. It
// records each divisor with its cofactor in its own fixed table. What only the eye
// reads it publishes in fields of its own, which the window draws once a frame:
// its finds, the values recorded, its position, and the reports made (worker 0's
// progress points and every find); so too the finds its listing will report, and
// why it scans for want of the factorisation. What changes the window's state it
// hands over through Synchronize and waits for: that its slice is beyond the
// search's reach, that it scans for want of the factorisation, and the verdict.
// A slice listed from the factorisation is shared once its sum settles: the rest
// goes to the pass's workers in pieces (PassPieces), and the worker lists pieces
// of any slice while work is left, recording its own in order. At the end of its
// slice, with no piece left to list, it counts the pass down (ThreadFinished); the
// worker that reaches zero has the verdict written on the interface thread.
//
// The class runs on two threads, and its code is split by where it runs: what the
// worker's own thread runs is in OrvalisThreadWorker.cpp, what the interface thread
// runs (the reports, the verdict, the destructor) in OrvalisThreadWindow.cpp. Each
// field has one writer, named with it.
#pragma once

#include "platform/AnsiString.h"
#include "search/PassCheckpoint.h"
#include "search/PassPieces.h"
#include "search/RecordedFloors.h"
#include "search/SharedExtended.h"
#include "numbertheory/DivisorSlice.h"
#include "numbertheory/Extended.h"
#include "factoring/FactorisationCache.h"
#include "numbertheory/MersenneFactorisation.h"
#include "numbertheory/ScanSink.h"
#include "platform/SysUtils.h"
#include "platform/Thread.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class DivisorListing;
class SearchWindow;
struct PassMoment;

class ThreadClass : public TThread, private DivisorScanSink {
public:
    static constexpr std::uint32_t kDelitelCapacity = 100'000;

    // Run by the worker's owner, the interface thread: asks the thread to end and
    // waits for it, serving its reports meanwhile, as its search uses this
    // object's members to the end.
    ~ThreadClass() override;

    // Written by the worker: the first kDelitelCapacity values it recorded.
    std::array<Extended, kDelitelCapacity> Delitel;
    // Written by the interface thread before the worker is resumed (its search
    // when it is created, its slice by the launcher), fixed while it runs: read by
    // the worker, and by the interface thread at every find.
    Extended Start_Num = 0;
    Extended End_Num = 0;
    Extended Pass_Pow = 0; // the exponent n of this worker's pass, given with its slice
    std::uint8_t Thread_Num = 0;
    std::uint32_t Search_Number = 0; // the search this worker's pass belongs to
    // The pieces of the pass's slices that its workers share, the same for all of
    // them; none for a worker made outside a pass.
    std::shared_ptr<PassPieces> Pass_Pieces;
    // Written by the worker while it waits for its source and once it has one,
    // read whole by the interface thread to tell of the pass's end: whether the worker waits for the
    // factorisation of 2^n − 1 now; the finds its listing will report, counted
    // before it starts (-1 until then, and for ever in a scan); and when the
    // listing started.
    std::atomic<bool> Awaiting_Factorisation{false};
    // Written by worker 0 before it asks for a factorisation that the published
    // tables built into the program do not hold, so that it may have to be computed
    // at length: that it is so, and whether 2^n − 1 is proven composite (the pass
    // then finds no perfect number, whatever its count).
    std::atomic<bool> Beyond_Tables{false};
    std::atomic<bool> Proven_Composite{false};
    // Why the factorisation of 2^n − 1 could not be had, once the worker scans for
    // want of it; None until then, and for ever in a listing.
    std::atomic<FactorisationCache::Reason> Factorisation_Missing{FactorisationCache::Reason::None};
    // Why the factorisation could not be had, once the worker found its slice
    // beyond reach; None until then. Written before Beyond_Reach is raised.
    std::atomic<FactorisationCache::Reason> Beyond_Reach_Why{FactorisationCache::Reason::None};
    std::atomic<std::int64_t> Finds_To_Come{-1};
    std::atomic<TDateTime> Listing_Began{0};
    // Written by the worker at every find, on lines apart from the fields above;
    // the verdict reads the sum once every worker has counted the pass down.
    alignas(kCacheLine) Extended Delitel_Sum = 0;
    // Values recorded in the slice, stored once a find; Delitel keeps the first
    // kDelitelCapacity of them.
    std::atomic<std::uint64_t> Delitel_Count{0};
    // The finds made in the slice, and the reports made (each find, and each of
    // worker 0's progress points), each stored once an event after what the event
    // recorded; read whole by the interface thread once a frame.
    std::atomic<std::int64_t> Finds_Made{0};
    std::atomic<std::int64_t> Reports_Made{0};
    // The finds of its slice's shared pieces, added by whichever worker lists them,
    // a batch at a time, as they are made; read by the interface thread with the
    // two above.
    std::atomic<std::int64_t> Pieces_Finds{0};
    // Written by the worker: where its search stands, the latest trial divisor it
    // has reached, at its events and, in a scan, between them. For the window's
    // signs of life only.
    SharedExtended Live_Pos;
    // Written by the launcher before the worker is resumed: where a stopped pass's
    // slice stood, to go on from (PassCheckpoint); none to search it from its start.
    std::optional<SliceCheckpoint> Resume_From;
    // What the worker has recorded in order since its slice's sum settled, as far
    // as a resumed pass can go on from; none before. Safe on any thread.
    std::optional<SliceCheckpoint> Checkpoint() const;

    // Run on the worker (OrvalisThreadWorker.cpp).
    void NameThread();
    void AddDelitel(Extended a, Extended b);
    void ThreadFinished();
    // Run on the interface thread (OrvalisThreadWindow.cpp): the two displays, drawn
    // from what the workers published.
    void ShowProgress();
    void ShowDelitel();
    // Reads what the running pass's workers have published and, when a report was
    // made since the last drawing, draws the displays with it; run by the window
    // once a frame while a pass runs, and before a verdict.
    static void DrawReports(SearchWindow& form);
    // The gauge percentage for position T in the slice (S, E]: divide, multiply by
    // 100, cut toward zero, in extended precision.
    static int ProgressPercent(Extended T, Extended S, Extended E);
    // Remaining time from the gauge's q and the elapsed time.
    static TDateTime LeftTimeFor(int q, TDateTime pastTime);

protected:
    void Execute() override; // the worker's thread: its whole search

private:
    // Run on the worker.
    bool SearchSlice(const DivisorSlice& slice);
    bool ListSlice(const std::shared_ptr<const MersenneFactorisation>& factorisation, const DivisorSlice& slice);
    void OfferRest(const DivisorListing& listing, const DivisorSlice& slice);
    bool SharePass(const DivisorListing& listing);
    bool ListPiece(const DivisorListing& listing, const PassPieces::Taken& taken);
    void RecordPiece(const PieceTally& piece);
    void GoOnFrom(const SliceCheckpoint& state);
    void KeepCheckpoint(const Whole& recordedThrough);
    bool WaitForStop();
    bool SearchGoesOn() const;
    void TellFindsToCome(const Whole& finds);
    void TellBeyondTables(unsigned exponent);
    bool KeepScanning() override;
    void ProgressPoint(const Whole& divisor) override;
    void DivisorFound(const Whole& divisor, Extended cofactor) override;
    void Reached(const Whole& divisor) override;
    void CountReport();
    void Record(std::uint64_t& count, Extended value);

    // Run on the interface thread.
    static bool GatherReports(SearchWindow& form);
    void NoteRates(const PassMoment& moment);
    void ShowVerdict();
    bool OfTheRunningPass() const;
    void ShowBeyondReach();
    void TellFactorisationMissing(FactorisationCache::Reason reason);

    // Written by the worker.
    RecordedFloors keptFloors_; // the recorded floors a later cofactor of the slice can equal
    // While its slice is listed in order with others to share it: whether it is, the
    // divisor at which the slice's sum settled (the rest is offered in pieces), and
    // the floor of the last cofactor recorded in order, for the pieces' first finds.
    bool sharing_ = false;
    std::optional<Whole> settledAt_;
    Extended lastCofactorFloor_ = 0;
    // The last divisors of the pieces its settled slice was offered in, how many of
    // them are recorded, and their finds.
    std::vector<Whole> ownPieceEnds_;
    std::size_t ownPiecesRecorded_ = 0;
    std::int64_t piecesFindsRecorded_ = 0;
    // Written by the worker at the settling and at each piece recorded, read by
    // whoever keeps a checkpoint.
    mutable std::mutex checkpointMutex_;
    std::optional<SliceCheckpoint> checkpoint_;
};
