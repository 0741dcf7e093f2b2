// The search's life on the interface thread: Start and Stop, the launcher, the
// workers' table and the step from one pass to the next. Every routine runs on the
// interface thread; workers reach the engine only through MainForm and, for
// anything shown, through synchronized calls.
#include "ui/SearchEngine.h"

#include "numbertheory/MersenneFactorisation.h"

#include "numbertheory/PassSlices.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/SystemInfo.h"
#include "search/OrvalisThread.h"
#include "search/PassMoment.h"
#include "ui/Version.h"

#include <cmath>
#include <utility>
#include <string>

namespace {

constexpr int kTimerInterval = 10;
// How often the displays are drawn from what the workers publish while a pass
// runs: a frame of a 60 Hz screen, as the eye cannot read them faster.
constexpr int kFrameInterval = 16;
// The dashes above and below a perfect number's verdict.
const AnsiString kFrameLine = AnsiString::fromBytes(std::string(23, '-'));

} // namespace

SearchEngine::SearchEngine(PassSources sources) : SearchWindow(std::move(sources)), Timer1(new TTimer(nullptr))
{
    Timer1->setInterval(kTimerInterval);
    QObject::connect(Timer1, &QTimer::timeout, Timer1, [this] { LaunchPass(); });
    frameTimer_.setInterval(kFrameInterval);
    QObject::connect(&frameTimer_, &QTimer::timeout, &frameTimer_, [this] { DrawFrame(); });
}

// Whoever derives has disposed of the workers already, while its displays stood;
// this finds none left, unless the engine alone was made.
SearchEngine::~SearchEngine()
{
    Started = false;
    DisposeWorkers();
    delete Timer1;
}

void SearchEngine::OpenLog()
{
    SYSTEM_INFO systemInfo;
    GetSystemInfo(&systemInfo);
    AddLogLine("Количество ядер в системе: "_a + IntToStr(systemInfo.dwNumberOfProcessors));
    Cores_In_System = static_cast<std::uint16_t>(systemInfo.dwNumberOfProcessors);
}

void SearchEngine::ChooseStart(int exponent)
{
    startExponent_ = exponent;
    Pow = exponent;
}

int SearchEngine::ChosenStart() const
{
    return startExponent_;
}

void SearchEngine::ChooseWorkers(int workers)
{
    Cores_Count = static_cast<std::uint16_t>(workers);
}

void SearchEngine::StartSearch()
{
    if (Started) return;
    Started = true;
    ++Search_Number;
    Timer1->SetEnabled(true);
    ShowSearchRunning(true);
}

void SearchEngine::StopSearch()
{
    if (!Started) return;
    ShowSearchRunning(false);
    Started = false;
    SearchLeftTold(static_cast<int>(Pow));
    Pow = ChosenStart();
    TerminateWorkers(Cores_Count);
    Pass_Sources.searchStopped();
    AddLogLine("Поиск прерван!"_a);
    Timer1->SetEnabled(false);
}

// Leaving does not wait for a running pass: it clears Started as well as asking the
// workers to end, so each leaves its slice at its next test instead of running on.
// No factorisation is fetched ahead for a pass that will not come.
void SearchEngine::LeaveSearch()
{
    if (Started) SearchLeftTold(static_cast<int>(Pow));
    Started = false;
    TerminateWorkers(Cores_In_System);
    Pass_Sources.searchStopped();
}

void SearchEngine::TerminateWorkers(int slotCount)
{
    for (int i = 0; i < slotCount && i < static_cast<int>(Threads.size()); ++i)
        if (Threads[i]) Threads[i]->Terminate();
}

// Every worker of earlier passes ends before any is deleted: a worker still waiting
// in a synchronized call may read another worker's slice, and WaitFor serves it.
void SearchEngine::DisposeWorkers()
{
    TerminateWorkers(static_cast<int>(Threads.size()));
    for (ThreadClass* worker : Threads)
        if (worker) worker->WaitFor();
    for (ThreadClass*& worker : Threads) {
        delete worker;
        worker = nullptr;
    }
}

void SearchEngine::LaunchPass()
{
    Timer1->SetEnabled(false);
    ThreadClass::DrawReports(*this); // the last pass's last reports, if still undrawn
    ShowActiveWorkers(Cores_Count);
    CreateWorkers();
    Result_Shown = false;
    Active_Threads = static_cast<std::uint8_t>(Cores_Count);
    Number = PassCandidate(Pow);
    Result_Str = TimeToStr(Time()) + ": Начинаем поиск делителей числа "_a + FloatToStr(Number) + "...."_a;
    AddProvisionalLogLine(Result_Str); // the verdict replaces it
    All_Delitel_Count = 0;
    Shown_Tallies.fill(0);
    All_Finds_Count = 0;
    Shown_Finds.fill(0);
    Reports_Drawn = 0;
    Progress_Shown = false;
    Finds_Rates.fill({});
    Beyond_Reach = false;
    Outlook.Open(static_cast<int>(Pow));
    Start_Time = Now();
    Sqrt_Number = PassSearchLimit(Number);
    ShowNumber();
    AssignSlices();
    PassOpenedTold(static_cast<int>(Pow));
    for (int i = 0; i < Cores_Count; ++i) Threads[i]->Resume();
    frameTimer_.start();
}

void SearchEngine::CreateWorkers()
{
    DisposeWorkers();
    for (int i = 0; i < Cores_Count; ++i) {
        // Default-initialised: Delitel, the first values recorded, is written before it
        // is read, so its megabytes are not cleared for every worker of every pass.
        Threads.at(i) = new ThreadClass;
        Threads[i]->Search_Number = Search_Number;
        Threads[i]->OnException(Timer1, [this, search = Search_Number](const std::exception_ptr& error) {
            WorkerFailed(search, error);
        });
    }
}

// A worker ended by an exception leaves its pass without a verdict, and the search
// would seem to run for ever: it is stopped as Stop stops it, and the error goes on
// to the application's exception display, as an error in any handler does. Only
// the first failure of a running search is shown: the others of its workers are
// the same failure, and a stopped search has nothing left to stop.
void SearchEngine::WorkerFailed(std::uint32_t searchNumber, const std::exception_ptr& error)
{
    if (!Started || searchNumber != Search_Number) return;
    StopSearch();
    try {
        std::rethrow_exception(error);
    } catch (const Exception&) {
        throw;
    } catch (const std::exception& failure) {
        throw Exception(AnsiString::fromUtf8(failure.what()));
    }
}

// Slice i is (floor(i*S/k), floor((i+1)*S/k)], each quotient rounded to a double
// before the floor (SliceBoundary); neighbours share one computation, so the slices
// meet exactly. The pass's workers share one set of pieces (PassPieces). Each worker gets the pass's exponent with its slice: a Stop may
// rewrite Pow while the worker starts, so a worker reads nothing of the engine's
// state but Started, Beyond_Reach and Number.
void SearchEngine::AssignSlices()
{
    const auto pieces = std::make_shared<PassPieces>(Cores_Count);
    std::optional<PassCheckpoint> goingOn = std::exchange(goOnFrom_, std::nullopt);
    if (goingOn && (goingOn->n != static_cast<int>(Pow) || goingOn->Workers() != Cores_Count)) goingOn.reset();
    for (int i = 0; i < Cores_Count; ++i) {
        ThreadClass* worker = Threads[i];
        worker->Pass_Pieces = pieces;
        if (goingOn) worker->Resume_From = goingOn->slices[static_cast<std::size_t>(i)];
        worker->Start_Num = SliceBoundary(i, Cores_Count, Sqrt_Number);
        worker->End_Num = SliceBoundary(i + 1, Cores_Count, Sqrt_Number);
        worker->Pass_Pow = Pow;
        worker->Thread_Num = static_cast<std::uint8_t>(i);
    }
}

// The displays follow the pass until its verdict or its stop, and after a stop
// until every worker has left: they then show each worker's counts as they stood
// when it left. A worker ends after its last count is published, so one seen ended
// before the drawing is drawn whole.
void SearchEngine::DrawFrame()
{
    bool workersLeft = false;
    for (int i = 0; i < Cores_Count; ++i)
        if (Threads[i] && !Threads[i]->Finished()) workersLeft = true;
    ThreadClass::DrawReports(*this);
    if (!PassRunning() && !workersLeft) frameTimer_.stop();
}

// The verdict completes the pass's opening line, framed when the number is perfect;
// then the pass is over: its workers are asked to end, Pow moves on by one and the
// timer starts the next pass.
void SearchEngine::VerdictReached(bool perfect, Extended total)
{
    Result_Str += VerdictText(perfect, Pow, Number, All_Delitel_Count, DateTimeToStr(Now()));
    DeleteLastLogLine();
    if (perfect) AddLogLine(kFrameLine);
    AddLogLine(Result_Str);
    if (perfect) AddLogLine(kFrameLine);
    VerdictShown({static_cast<int>(Pow), perfect, All_Delitel_Count, total, (Now() - Start_Time) * kSecondsPerDay});
    StartNextPass();
}

// Also at the moment a Stop tells of itself (SearchLeftTold), when Started is down
// already and the pass's workers have yet to leave.
std::optional<PassCheckpoint> SearchEngine::Checkpoint() const
{
    if (Result_Shown || !Threads[0]) return std::nullopt;
    PassCheckpoint checkpoint{kOrvalisVersion, static_cast<int>(Pow), {}};
    for (int i = 0; i < Cores_Count; ++i) {
        const ThreadClass* worker = Threads[i];
        const bool ofThisPass = worker && worker->Pass_Pow == Pow && worker->Search_Number == Search_Number;
        checkpoint.slices.push_back(ofThisPass ? worker->Checkpoint() : std::nullopt);
    }
    if (!checkpoint.Useful()) return std::nullopt;
    return checkpoint;
}

// Each slice's state must lie inside its slice, as the launcher will cut it.
std::optional<std::string> SearchEngine::GoOnFrom(const PassCheckpoint& checkpoint)
{
    if (checkpoint.version != kOrvalisVersion)
        return "it was written by version " + checkpoint.version + " of the program, not by this one";
    if (checkpoint.Workers() > static_cast<int>(Cores_In_System))
        return "it has more workers than this machine's processors";
    const Extended candidate = PassCandidate(checkpoint.n);
    const Extended limit = PassSearchLimit(candidate);
    for (int i = 0; i < checkpoint.Workers(); ++i) {
        const auto& slice = checkpoint.slices[static_cast<std::size_t>(i)];
        if (!slice) continue;
        const Extended through = ExtendedNearest(slice->recordedThrough);
        if (through <= SliceBoundary(i, checkpoint.Workers(), limit) || through > SliceBoundary(i + 1, checkpoint.Workers(), limit)
            || slice->count > 2 * static_cast<std::uint64_t>(slice->finds))
            return "slice " + std::to_string(i) + " of it does not lie in its slice";
    }
    goOnFrom_ = checkpoint;
    return std::nullopt;
}

bool SearchEngine::PassCanBeSkipped() const
{
    return PassRunning() && Outlook.BeyondReach()
        && MersenneFactorisation::ProvenComposite(static_cast<unsigned>(Pow));
}

void SearchEngine::SkipPass()
{
    if (!PassCanBeSkipped()) return;
    Result_Shown = true; // the pass is over: its workers' words count no more
    Result_Str += SkippedText(Pow, Number, DateTimeToStr(Now()));
    DeleteLastLogLine();
    AddLogLine(Result_Str);
    PassResult result{static_cast<int>(Pow), false, 0, 0, (Now() - Start_Time) * kSecondsPerDay};
    result.counted = false;
    VerdictShown(result);
    StartNextPass();
}

AnsiString SearchEngine::SkippedText(Extended pow, Extended number, const AnsiString& finishTime)
{
    const AnsiString exponent = IntToStr(static_cast<int>(pow));
    return " :( Число "_a + FloatToStr(std::pow(static_cast<Extended>(2), pow - 1) * number)
         + " не является совершенным: 2^"_a + exponent + " - 1 составное. Его делители не сосчитаны: разложить 2^"_a
         + exponent + " - 1 на простые множители не удалось, а перебор делителей не считает дальше 128 бит. "
                      "Время финиша: "_a
         + finishTime;
}

AnsiString SearchEngine::VerdictText(bool perfect, Extended pow, Extended number, std::int64_t divisorCount,
                                     const AnsiString& finishTime)
{
    const AnsiString perfectNumber = FloatToStr(std::pow(static_cast<Extended>(2), pow - 1) * number);
    if (perfect)
        return "Ура! Число "_a + perfectNumber + ", ( n="_a + FloatToStr(pow)
             + " ) - совершенное число! Время финиша: "_a + finishTime;
    return " :( Число "_a + perfectNumber + " не является совершенным. Cобств. делителей "_a
         + IntToStr(divisorCount) + ". Время финиша: "_a + finishTime;
}

void SearchEngine::StartNextPass()
{
    TerminateWorkers(Cores_Count);
    Pow = Pow + 1;
    Timer1->SetEnabled(true);
}

// The workers of a pass may each find their slice beyond reach; the pass is marked,
// and its listeners told, by the first.
void SearchEngine::BeyondReachFound(int n)
{
    if (Outlook.BeyondReach()) return;
    Outlook.MarkBeyondReach();
    Pass_Sources.passBeyondReach(static_cast<unsigned>(n));
    PassBeyondReachTold(n);
}

void SearchEngine::FactorisationMissingFound(int n, FactorisationCache::Reason reason)
{
    if (Outlook.UnavailableTold()) return;
    Outlook.MarkUnavailableTold();
    FactorisationUnavailableTold(n, reason);
}

std::vector<AnsiString> SearchEngine::OutlookWords(const AnsiString& stopWords) const
{
    if (Cores_Count == 0 || !Threads[0]) return {};
    return Outlook.Words(PassMoment::Of(*this, Now()), stopWords);
}
