// The worker's slice, the choice of its source of finds, its reports of their
// events, its recording of divisors, the end-of-pass countdown and the reports it
// has run on the interface thread.
//
// The search quantities are extended reals, and every floor is the floor of the
// value rounded to a double. Divisibility and cofactors are exact (both sources):
// the extended Number is 2^n rather than 2^n − 1 from n = 65 on.
#include "search/OrvalisThread.h"

#include "search/PassMoment.h"
#include "search/SearchWindow.h"

#include "numbertheory/DivisorListing.h"
#include "numbertheory/DivisorScan.h"
#include "numbertheory/FactorisationCache.h"

#include <pthread.h>

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

namespace {

const AnsiString kFrameLine = AnsiString::fromBytes(std::string(23, '-'));
std::atomic<unsigned> scanWithheld{0}; // see ThreadClass::WithholdScan
// A worker's tally in ShowDelitel: the 20 digits of the largest 64-bit count, the
// separator after it, and room to spare.
constexpr std::size_t kTallyWidth = 24;

// The finish time, the elapsed and the remaining time. The caption shows whole
// seconds, so it is formed again only when one of them (or the locale) changes:
// about once a second, where reports come many times a millisecond. Interface
// thread only.
const AnsiString& TimeCaption(TDateTime finish, TDateTime past, TDateTime left)
{
    struct Shown {
        std::int64_t finish, past, left;
        QLocale locale;
        AnsiString caption;
    };
    static std::optional<Shown> shown;
    const QLocale locale;
    const std::int64_t finishSeconds = ShownSeconds(finish), pastSeconds = ShownSeconds(past),
                       leftSeconds = ShownSeconds(left);
    if (!shown || shown->finish != finishSeconds || shown->past != pastSeconds || shown->left != leftSeconds
        || shown->locale != locale)
        shown = Shown{finishSeconds, pastSeconds, leftSeconds, locale,
                      "Финишное время: "_a + DateTimeToStr(finish) + ". Прошло: "_a + SpanToStr(past)
                          + ", Осталось: "_a + SpanToStr(left)};
    return shown->caption;
}

} // namespace

ThreadClass::~ThreadClass()
{
    Terminate();
    WaitFor();
}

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
    if (slice.Empty()) {
        TellFindsToCome(Whole(0));
        return true;
    }
    // The cache asks only while the answer is still to come.
    const auto answer = FactorisationCache::Shared().Await(slice.exponent, [this] {
        Awaiting_Factorisation.store(true, std::memory_order_relaxed);
        return KeepScanning();
    });
    Awaiting_Factorisation.store(false, std::memory_order_relaxed);
    switch (answer.outcome) {
    case FactorisationCache::Outcome::Stopped: return false;
    case FactorisationCache::Outcome::Ready: return ListSlice(*answer.factorisation, slice);
    case FactorisationCache::Outcome::Unavailable: break;
    }
    if (Scannable(slice)) {
        Factorisation_Missing.store(answer.reason, std::memory_order_relaxed);
        if (ScanForDivisors(slice, *this)) return true;
    } else {
        MainForm->Beyond_Reach.store(true);
        Synchronize([this] { ShowBeyondReach(); });
    }
    return WaitForStop();
}

// The slice's finds are counted first, so the window can tell how many are to come.
bool ThreadClass::ListSlice(const MersenneFactorisation& factorisation, const DivisorSlice& slice)
{
    const std::optional<Whole> finds = CountDivisors(factorisation, slice, *this);
    if (!finds) return false;
    TellFindsToCome(*finds);
    return ListDivisors(factorisation, slice, *this);
}

// A count past 64 bits stays untold: no listing would report so many finds.
void ThreadClass::TellFindsToCome(const Whole& finds)
{
    if (!finds.fits_slong_p()) return;
    Listing_Began.store(Now());
    Finds_To_Come.store(finds.get_si());
}

void ThreadClass::WithholdScan(unsigned exponent)
{
    scanWithheld.store(exponent);
}

bool ThreadClass::Scannable(const DivisorSlice& slice) const
{
    return WithinScanReach(slice) && slice.exponent != scanWithheld.load(std::memory_order_relaxed);
}

// Sleeps between looks at the search: a pass that cannot end costs no processor.
bool ThreadClass::WaitForStop()
{
    while (SearchGoesOn()) std::this_thread::sleep_for(FactorisationCache::kStopPollInterval);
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
    return SearchGoesOn() && !MainForm->Beyond_Reach.load(std::memory_order_relaxed);
}

void ThreadClass::Reached(const Whole& divisor)
{
    Live_Pos.store(ExtendedNearest(divisor));
}

void ThreadClass::ProgressPoint(const Whole& divisor)
{
    const Extended cur = ExtendedNearest(divisor);
    Live_Pos.store(cur);
    MainForm->Thread_Pos[0].store(cur);
    Synchronize([this] { ShowProgress(); });
}

// The cofactor arrives as the extended real nearest the exact one, a whole number,
// as the search holds it; its floor is then taken of it rounded to a double, the
// rounding from 64 bits to 53 (a cofactor just below a tie at 53 bits can round up
// to the tie at 64, and the tie then goes to the even double, which may be the one
// above, where rounding straight to a double goes down). Both reports of a find go
// in one synchronized call, progress first: the worker waits for them together,
// and nothing it writes changes between the two.
void ThreadClass::DivisorFound(const Whole& divisor, Extended cofactor)
{
    const Extended cur = ExtendedNearest(divisor);
    const int recorded = AddDelitel(FloorOfDouble(cur), FloorOfDouble(cofactor));
    Live_Pos.store(cur);
    MainForm->Thread_Pos[Thread_Num].store(cur);
    Synchronize([this, recorded] {
        ++MainForm->All_Finds_Count;
        ++MainForm->Shown_Finds[Thread_Num];
        MainForm->All_Delitel_Count += recorded;
        MainForm->Shown_Tallies[Thread_Num] += static_cast<std::uint64_t>(recorded);
        ShowProgress();
        ShowDelitel();
    });
}

// Names the thread for debuggers, and, as the worker's first step, clears its
// tallies: the count of recorded values, and the duplicate rule's memory, opened
// for the slice it was given (Pass_Pow, End_Num).
void ThreadClass::NameThread()
{
    pthread_setname_np(pthread_self(), "myThread"); // a courtesy to debuggers; failure is harmless
    Delitel_Count = 0;
    keptFloors_.Open(Pass_Pow, End_Num);
}

// The cofactor is dropped when it equals, after rounding to a double, a value this
// worker has recorded in its slice (the divisor just recorded included) or the
// candidate itself. The recorded values are asked through the few floors a cofactor
// can still equal (RecordedFloors), which answer as comparing with each of them
// would, for the finds of a slice in their order. Returns how many values it
// recorded: the pass's count is kept where it is shown, on the interface thread.
int ThreadClass::AddDelitel(Extended a, Extended b)
{
    Record(a);
    keptFloors_.KeepDivisor(a);
    const bool duplicate = keptFloors_.Contains(b) || FloorOfDouble(b) == FloorOfDouble(MainForm->Number);
    if (duplicate) {
        b = 0;
    } else {
        Record(b);
        keptFloors_.KeepCofactor(b);
    }
    Delitel_Sum = (a + b) + Delitel_Sum;
    return duplicate ? 1 : 2;
}

// Delitel keeps the first values in the order recorded; every value, kept there or
// not, is counted and summed and takes part in the duplicate rule. The count is
// only read elsewhere, so publishing it needs no fence.
void ThreadClass::Record(Extended value)
{
    const std::uint64_t count = Delitel_Count.load(std::memory_order_relaxed);
    if (count < kDelitelCapacity) Delitel[count] = value;
    Delitel_Count.store(count + 1, std::memory_order_release);
}

void ThreadClass::ThreadFinished()
{
    const std::uint8_t left = MainForm->Active_Threads.fetch_sub(1, std::memory_order_acq_rel) - 1;
    Terminate();
    if (left != 0) return;
    Synchronize([this] { ShowVerdict(); });
}

// Runs on the interface thread. A verdict yields to a Stop that came before it: its
// search is then over, and the log, Pow and the timer belong to the Stop.
void ThreadClass::ShowVerdict()
{
    SearchWindow* form = MainForm;
    if (!form->Started || Search_Number != form->Search_Number) return;
    if (form->Result_Shown) return;
    form->Result_Shown = true;

    Extended total = 0;
    for (int i = 0; i < form->Cores_Count; ++i) total += form->Threads[i]->Delitel_Sum;
    const bool perfect = total == 1;
    form->Result_Str += VerdictText(perfect, form->Pow, form->Number, form->All_Delitel_Count,
                                    DateTimeToStr(Now()));

    form->DeleteLastLogLine();
    if (perfect) form->AddLogLine(kFrameLine);
    form->AddLogLine(form->Result_Str);
    if (perfect) form->AddLogLine(kFrameLine);
    form->VerdictShown({static_cast<int>(form->Pow), perfect, form->All_Delitel_Count, total,
                        (Now() - form->Start_Time) * kSecondsPerDay});

    for (int i = 0; i < form->Cores_Count; ++i) form->Threads[i]->Terminate();
    form->Pow = form->Pow + 1;
    form->StartNextPass();
}

// Runs on the interface thread. A worker's word that its slice is beyond reach
// counts only while its pass runs: after a Stop or the verdict it belongs to
// nothing shown.
bool ThreadClass::OfTheRunningPass() const
{
    const SearchWindow* form = MainForm;
    return form->Started && Search_Number == form->Search_Number && !form->Result_Shown
        && form->Threads.at(Thread_Num) == this;
}

void ThreadClass::ShowBeyondReach()
{
    if (!OfTheRunningPass()) return;
    MainForm->BeyondReachFound(static_cast<int>(Pass_Pow));
}

// Runs on the interface thread, in a report: the first report of a pass that scans
// for want of its factorisation has the window told why.
void ThreadClass::TellFactorisationMissing(FactorisationCache::Reason reason)
{
    if (!OfTheRunningPass()) return;
    MainForm->FactorisationMissingFound(static_cast<int>(Pass_Pow), reason);
}

AnsiString ThreadClass::VerdictText(bool perfect, Extended pow, Extended number,
                                    std::int64_t divisorCount, const AnsiString& finishTime)
{
    const AnsiString perfectNumber = FloatToStr(std::pow(static_cast<Extended>(2), pow - 1) * number);
    if (perfect)
        return "Ура! Число "_a + perfectNumber + ", ( n="_a + FloatToStr(pow)
             + " ) - совершенное число! Время финиша: "_a + finishTime;
    return " :( Число "_a + perfectNumber + " не является совершенным. Cобств. делителей "_a
         + IntToStr(divisorCount) + ". Время финиша: "_a + finishTime;
}

// A pass listed from its factorisation is measured by its finds (PassMoment); one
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
    form->Progress_Shown = true;
    // A pass beyond reach has no finish time: its panel says it will never end.
    if (!form->Beyond_Reach.load(std::memory_order_relaxed))
        form->SetTimeCaption(TimeCaption(now + form->Left_Time, form->Past_Time, form->Left_Time));
    form->RefreshGauge();
    form->ProgressShown({static_cast<int>(Pass_Pow), form->Gauge(), form->Past_Time, form->Left_Time});
    if (moment.factorisationMissing) TellFactorisationMissing(*moment.factorisationMissing);
}

// Lists every slot of the pass, with the values its reports have shown; a slot
// emptied meanwhile (a report that outlived its pass) is passed over. The tallies
// are digits and separators only, written straight into a buffer on the stack,
// then into a text kept for them: this runs at every find, on the interface thread
// alone.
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
    static AnsiString tallies; // its storage kept from find to find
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
