// What a worker needs of the window: the search state it shares with the
// interface thread, and the displays its reports write.
//
// The window (ui/) derives from this class and fills in the displays; the workers
// see no more of it, so this layer depends on nothing above it. The search state
// is plain public fields, read by the workers through MainForm. The interface
// thread writes them all but three: the workers' positions (Thread_Pos), each
// worker its own slot, and the two that belong to the pass rather than to either
// side, Active_Threads and Beyond_Reach, which the launcher sets while no worker
// runs and the pass's workers change while they search. A field one side writes
// while the other reads it is atomic (Started, Active_Threads, Beyond_Reach) or
// read whole under a lock (Thread_Pos); the others a worker reads (Number) stay
// fixed from before its pass's workers are resumed to the pass's end.
#pragma once

#include "numbertheory/Extended.h"
#include "factoring/FactorisationCache.h"
#include "platform/AnsiString.h"
#include "platform/SysUtils.h"
#include "platform/SystemInfo.h"
#include "search/FindsRate.h"
#include "search/PassProgress.h"
#include "search/PassResult.h"
#include "search/PassSources.h"
#include "search/SharedExtended.h"

#include <array>
#include <atomic>
#include <cstdint>

class ThreadClass;

class SearchWindow {
public:
    explicit SearchWindow(PassSources sources) : Pass_Sources(std::move(sources)) {}
    virtual ~SearchWindow() = default;
    SearchWindow(const SearchWindow&) = delete;
    SearchWindow& operator=(const SearchWindow&) = delete;

    // The search state. First what the workers read at every step, which changes
    // only when a search starts, stops or moves on to its next pass; written by the
    // interface thread but where said.
    std::array<ThreadClass*, kMaxWorkers> Threads{};
    // Where every pass's workers take their finds from; fixed for the window's life.
    const PassSources Pass_Sources;
    Extended Pow = 0;
    Extended Number = 0;
    Extended Sqrt_Number = 0;
    bool Result_Shown = false;
    // The workers of the pass still searching, written by both sides as it counts
    // the pass down: the launcher sets it to the pass's workers before resuming
    // them, each worker takes itself off at the end of its slice, and the one that
    // reaches zero has the verdict written.
    std::atomic<std::uint8_t> Active_Threads{0};
    AnsiString Result_Str;
    std::atomic<bool> Started{false};
    std::uint16_t Cores_Count = 0;
    std::uint16_t Cores_In_System = 0;
    TDateTime Start_Time = 0.0;
    // Counts the searches started; a pass's workers carry the count of their search,
    // so a verdict can tell that its search was stopped, even if a new one started.
    std::uint32_t Search_Number = 0;
    // Set by a worker whose slice neither source can cover: the pass can never
    // end, so none of its workers searches on; each waits for Stop instead. Written
    // by both sides, as it is the pass's word, not one worker's: any worker of the
    // pass raises it and all of them read it, and the launcher lowers it for the
    // next pass once the last pass's workers have ended.
    std::atomic<bool> Beyond_Reach{false};
    // Each worker's latest event, written by that worker alone at every find (worker
    // 0 at its progress points too), a line each; read whole by the interface thread
    // once a frame.
    std::array<SharedExtended, kMaxWorkers> Thread_Pos;
    // Interface thread only from here on, on lines apart from what the workers read.
    alignas(kCacheLine) TDateTime Past_Time = 0.0;
    TDateTime Left_Time = 0.0;
    // The values recorded and the finds made so far, in all and by each worker, as
    // the displays last read them from the workers' own counts, all in one reading
    // (ThreadClass::DrawReports), so the total always equals the tallies' sum.
    std::int64_t All_Delitel_Count = 0;
    std::array<std::uint64_t, kMaxWorkers> Shown_Tallies{};
    std::int64_t All_Finds_Count = 0;
    std::array<std::int64_t, kMaxWorkers> Shown_Finds{};
    // The reports of the running pass's workers that the displays have drawn: a
    // frame draws only when more were made.
    std::int64_t Reports_Drawn = 0;
    // Whether a report of the running pass has drawn the gauge and the time panel:
    // until then, what the pass waits for is shown there instead.
    bool Progress_Shown = false;
    // Each worker's rate of finds, sampled each time the reports are drawn.
    std::array<FindsRate, kMaxWorkers> Finds_Rates{};

    // Whether a pass of the running search is under way: its workers are made and no
    // verdict has closed it. Whatever tells of the running pass asks this.
    bool PassRunning() const { return Started && !Result_Shown && Threads[0] != nullptr; }

    // The displays the reports write; each is called on the interface thread only.
    // The gauge: worker 0's percentage, as the gauge holds it (0 … 100), repainted.
    virtual void SetGauge(int percent) = 0;
    virtual int Gauge() const = 0;
    virtual void RefreshGauge() = 0;
    // A progress report is on the gauge and the time line: the window tells its
    // listeners.
    virtual void ProgressShown(const PassProgress& progress) = 0;
    // The finish, elapsed and remaining times, in the words of whoever shows them.
    virtual void SetTimeCaption(TDateTime finish, TDateTime past, TDateTime left) = 0;
    // The count of recorded values, and each worker's count.
    virtual void SetDelitelCountCaption(const AnsiString& caption) = 0;
    virtual void SetTalliesCaption(const AnsiString& caption) = 0;
    // The log, one entry a line.
    virtual void DeleteLastLogLine() = 0;
    virtual void AddLogLine(const AnsiString& line) = 0;
    // The running pass's verdict: whether its candidate is prime (the number
    // perfect), and the sum of the values its workers recorded. The log's line is
    // completed, the listeners told, and the next pass started.
    virtual void VerdictReached(bool perfect, Extended total) = 0;
    // A slice of the running pass of exponent n can be covered by neither source of
    // finds: the pass never ends. Told once a pass, whichever worker says it.
    virtual void BeyondReachFound(int n) = 0;
    // The running pass of exponent n scans for want of its factorisation, for this
    // reason. Told at its first report, by whichever worker makes it.
    virtual void FactorisationMissingFound(int n, FactorisationCache::Reason reason) = 0;
};

// The one window, through which the workers reach the search state and the
// displays each time they need them.
inline SearchWindow* MainForm = nullptr;
