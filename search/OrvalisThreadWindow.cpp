// The half of ThreadClass that runs on the interface thread: the gauge, the times
// and the tallies drawn once a frame from what the workers publish; and, inside the
// workers' synchronized calls, the pass's verdict, handed to the engine, and the
// window told of a pass beyond reach, or scanning for want of its factorisation.
// It also holds the worker's destructor, run by whoever owns it.
//
// It writes the window's fields and displays only, never a field of a worker: of
// them it reads what they publish (their counts and positions, each whole, what
// they tell of the pass's end, and their sums once the pass is counted down) and
// the slices the launcher gave them.
#include "search/OrvalisThread.h"

#include "search/PassMoment.h"
#include "search/SearchWindow.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

namespace {

// A worker's tally in ShowDelitel: the 20 digits of the largest 64-bit count, the
// separator after it, and room to spare.
constexpr std::size_t kTallyWidth = 24;

} // namespace

ThreadClass::~ThreadClass()
{
    Terminate();
    WaitFor();
}

// Every worker's published counts are read once: the tallies, their total and the
// finds shown all come from this one reading, so they always agree. A worker
// publishes its report count after what the report recorded, so what is read here
// holds at least every report counted. True when a report was made since the last
// reading.
bool ThreadClass::GatherReports(SearchWindow& form)
{
    std::int64_t reports = 0;
    std::int64_t finds = 0;
    std::uint64_t recorded = 0;
    for (int i = 0; i < form.Cores_Count; ++i) {
        const ThreadClass* worker = form.Threads[i];
        if (!worker) continue;
        const std::int64_t piecesFinds = worker->Pieces_Finds.load(std::memory_order_relaxed);
        reports += worker->Reports_Made.load(std::memory_order_acquire) + piecesFinds;
        form.Shown_Finds[i] = worker->Finds_Made.load(std::memory_order_relaxed) + piecesFinds;
        form.Shown_Tallies[i] = worker->Delitel_Count.load(std::memory_order_relaxed);
        finds += form.Shown_Finds[i];
        recorded += form.Shown_Tallies[i];
    }
    form.All_Finds_Count = finds;
    form.All_Delitel_Count = static_cast<std::int64_t>(recorded);
    if (reports == form.Reports_Drawn) return false;
    form.Reports_Drawn = reports;
    return true;
}

// The displays are drawn as the running pass's first worker would have drawn them:
// the pass is the same for all its workers.
void ThreadClass::DrawReports(SearchWindow& form)
{
    ThreadClass* first = form.Threads[0];
    if (!first || !GatherReports(form)) return;
    first->ShowProgress();
    first->ShowDelitel();
}

// A verdict yields to a Stop that came before it: its search is then over, and the
// log, Pow and the timer belong to the Stop. Every worker of the pass has counted
// it down, after its last find, so their sums are whole. The verdict's words, the
// log and the step to the next pass are the engine's (VerdictReached).
void ThreadClass::ShowVerdict()
{
    SearchWindow* form = MainForm;
    DrawReports(*form); // the last find is on the displays before the verdict
    if (!OfTheRunningPass()) return;
    form->Result_Shown = true;

    Extended total = 0;
    for (int i = 0; i < form->Cores_Count; ++i) total += form->Threads[i]->Delitel_Sum;
    // A total of exactly 1 says that 1 is the candidate's only divisor up to its root:
    // the candidate is prime, unless it is 1 itself (n = 1), which is not a prime.
    form->VerdictReached(total == 1 && form->Number > 1, total);
}

// A worker's word that its slice is beyond reach counts only while its pass runs:
// after a Stop or the verdict it belongs to nothing shown.
bool ThreadClass::OfTheRunningPass() const
{
    const SearchWindow* form = MainForm;
    return form->PassRunning() && Search_Number == form->Search_Number && form->Threads.at(Thread_Num) == this;
}

void ThreadClass::ShowBeyondReach()
{
    if (!OfTheRunningPass()) return;
    MainForm->BeyondReachFound(static_cast<int>(Pass_Pow));
}

// A worker that scans for want of the factorisation has the window told why; the
// engine tells its listeners once a pass.
void ThreadClass::TellFactorisationMissing(FactorisationCache::Reason reason)
{
    if (!OfTheRunningPass()) return;
    MainForm->FactorisationMissingFound(static_cast<int>(Pass_Pow), reason);
}

// A pass listed from its factorisation is gauged by its finds (PassMoment); one
// that scans, by worker 0's position in its slice. Until a listed pass's first find
// there is no rate, and the remaining time follows the gauge as for a scan. A
// report of a pass found beyond reach, made just before its workers left their
// search, leaves the time panel to say that the pass will never end.
void ThreadClass::ShowProgress()
{
    SearchWindow* form = MainForm;
    const TDateTime now = Now(); // one reading for the elapsed time and the finish time alike
    const PassMoment moment = PassMoment::Of(*form, now);
    const ThreadClass* first = form->Threads[0];
    form->SetGauge(moment.findsToCome ? moment.FindsPercent()
                                      : ProgressPercent(form->Thread_Pos[0].load(), first->Start_Num, first->End_Num));
    form->Past_Time = now - form->Start_Time;
    form->Left_Time = moment.LeftAtFindsRate().value_or(LeftTimeFor(form->Gauge(), form->Past_Time));
    NoteRates(moment);
    form->Progress_Shown = true;
    // A pass beyond reach has no finish time: its panel says it will never end.
    if (!form->Beyond_Reach.load(std::memory_order_relaxed))
        form->SetTimeCaption(now + form->Left_Time, form->Past_Time, form->Left_Time);
    form->RefreshGauge();
    form->ProgressShown({static_cast<int>(Pass_Pow), form->Gauge(), form->Past_Time, form->Left_Time});
}

// Each listing's rate is sampled where its time left was just told from it.
void ThreadClass::NoteRates(const PassMoment& moment)
{
    for (int i = 0; i < moment.workerCount; ++i) {
        const PassMoment::WorkerFinds& worker = moment.workers[i];
        if (worker.toCome >= 0) MainForm->Finds_Rates[i].Note(worker.began, moment.now, worker.reported);
    }
}

// Lists every slot of the pass, with the values its reports have shown; a slot
// emptied meanwhile (a report that outlived its pass) is passed over. The tallies
// are digits and separators only, written straight into a buffer on the stack.
void ThreadClass::ShowDelitel()
{
    SearchWindow* form = MainForm;
    form->SetDelitelCountCaption(IntToStr(form->All_Delitel_Count));
    std::array<char, kTallyWidth * kMaxWorkers> digits;
    char* end = digits.data();
    for (int i = 0; i < form->Cores_Count; ++i)
        if (form->Threads.at(i)) {
            end = std::to_chars(end, end + kTallyWidth, form->Shown_Tallies[i]).ptr;
            end = std::copy_n(" | ", 3, end);
        }
    AnsiString tallies;
    tallies.assign(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
    form->SetTalliesCaption(tallies);
}

int ThreadClass::ProgressPercent(Extended T, Extended S, Extended E)
{
    Extended share = (T - S) / (E - S + 1);
    share = share * 100;
    const Extended cut = std::trunc(share);
    if (cut >= INT_MAX) return INT_MAX;
    if (cut <= INT_MIN) return INT_MIN;
    return static_cast<int>(cut);
}

TDateTime ThreadClass::LeftTimeFor(int q, TDateTime pastTime)
{
    const double offset = 0.001;
    return static_cast<double>(static_cast<Extended>(100 - q) * static_cast<Extended>(pastTime)
                               / (static_cast<Extended>(q) + static_cast<Extended>(offset)));
}
