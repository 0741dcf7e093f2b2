// The cache's entries, its factoring threads, what is wanted, and the waits for an
// answer, each ended by the answer or a stop.
#include "factoring/FactorisationCache.h"

#include "factoring/MersenneFactoring.h"
#include "numbertheory/KnownFactorisations.h"

#include <chrono>
#include <stdexcept>
#include <thread>

FactorisationCache& FactorisationCache::Shared()
{
    static FactorisationCache cache(ProgramSources());
    return cache;
}

FactorisationCache::Sources FactorisationCache::ProgramSources()
{
    // The table is made before any cache that uses it, and so outlives it: a
    // cache's destructor still lets its threads finish.
    const KnownFactorisations& table = KnownFactorisations::Embedded();
    return {[&table](unsigned exponent) { return table.Claim(exponent); },
            [](unsigned exponent, unsigned budgetSeconds, std::stop_token unwanted) {
                return MersenneFactoring::Attempt(exponent, budgetSeconds, std::move(unwanted));
            },
            [](std::function<void(std::stop_token)> work) { return std::jthread(std::move(work)); },
            FactorisationStore::User()};
}

namespace {

constexpr char kFailsTheCheck[] = "its factor list fails the check";

// A check that failed, or a budget spent, would fail the same way again; any other
// failure may not.
bool TriedAgain(FactorisationCache::Reason reason)
{
    return reason != FactorisationCache::Reason::Refused && reason != FactorisationCache::Reason::BeyondBudget;
}

} // namespace

FactorisationCache::FactorisationCache(Sources sources) : sources_(std::move(sources))
{
    sources_.store.SweepAbandoned();
}

// The threads are taken out under the lock (none is started after), asked to
// stop, and joined as they go, without the lock, which they take to settle.
FactorisationCache::~FactorisationCache()
{
    std::map<std::uint64_t, std::jthread> threads;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        fetchedAhead_ = 0;
        threads.swap(threads_);
    }
    for (auto& [number, thread] : threads) thread.request_stop();
}

void FactorisationCache::OnRefusedRecord(std::function<void(const RefusedRecord&)> notice)
{
    std::lock_guard lock(mutex_);
    refusedRecordNotice_ = std::move(notice);
}

void FactorisationCache::TellRefused(const RefusedRecord& record)
{
    std::function<void(const RefusedRecord&)> notice;
    {
        std::lock_guard lock(mutex_);
        notice = refusedRecordNotice_;
    }
    if (notice) notice(record);
}

void FactorisationCache::OnUnusableStore(std::function<void(const std::string& directory, const char* why)> notice)
{
    std::lock_guard lock(mutex_);
    unusableStoreNotice_ = std::move(notice);
}

void FactorisationCache::CheckStoreOnce()
{
    std::function<void(const std::string&, const char*)> notice;
    {
        std::lock_guard lock(mutex_);
        if (storeChecked_) return;
        storeChecked_ = true;
        notice = unusableStoreNotice_;
    }
    if (const char* why = sources_.store.Unusable(); why && notice) notice(sources_.store.Directory(), why);
}

void FactorisationCache::OnRefusedKnownFactorisation(std::function<void(unsigned exponent)> notice)
{
    std::lock_guard lock(mutex_);
    refusedKnownNotice_ = std::move(notice);
}

std::optional<FactorisationCache::Resolution> FactorisationCache::FromTable(unsigned exponent)
{
    if (!sources_.known) return std::nullopt;
    std::optional<FactorList> claim = sources_.known(exponent);
    if (!claim) return std::nullopt;
    Resolution resolution = Checked(exponent, std::move(*claim));
    if (resolution.factorisation) return resolution;
    std::function<void(unsigned)> notice;
    {
        std::lock_guard lock(mutex_);
        notice = refusedKnownNotice_;
    }
    if (notice) notice(exponent);
    return std::nullopt;
}

FactorisationCache::Answer FactorisationCache::Await(unsigned exponent, std::stop_token stop,
                                                     const std::function<void()>& waiting)
{
    std::unique_lock lock(mutex_);
    // The search goes upward: the next exponent is fetched ahead once this one is
    // settled, unless its pass was found beyond reach.
    const unsigned fetchedBefore = fetchedAhead_;
    if (exponent != heldAt_) heldAt_ = 0;
    fetchedAhead_ = heldAt_ == 0 ? exponent + 1 : 0;
    const auto entry = StartLocked(exponent);
    if (entry->second.done && fetchedAhead_ != 0) StartLocked(fetchedAhead_);
    ++entry->second.waiters;
    LetGoIfUnwantedLocked(fetchedBefore);
    if (!entry->second.done && waiting) {
        // The caller's routine is its own: run without the cache's lock, which the
        // factoring thread needs to settle the entry meanwhile.
        lock.unlock();
        waiting();
        lock.lock();
    }
    const bool settled = settled_.wait(lock, stop, [&entry] { return entry->second.done; });
    --entry->second.waiters;
    LetGoIfUnwantedLocked(exponent);
    if (!settled) return {Outcome::Stopped, nullptr};
    const Resolution& resolution = entry->second.resolution;
    if (!resolution.factorisation) return {Outcome::Unavailable, nullptr, resolution.reason};
    return {Outcome::Ready, resolution.factorisation};
}

void FactorisationCache::SearchStopped()
{
    std::lock_guard lock(mutex_);
    const unsigned fetchedBefore = fetchedAhead_;
    fetchedAhead_ = 0;
    LetGoIfUnwantedLocked(fetchedBefore);
}

void FactorisationCache::PassBeyondReach(unsigned exponent)
{
    std::lock_guard lock(mutex_);
    heldAt_ = exponent;
    const unsigned fetchedBefore = fetchedAhead_;
    fetchedAhead_ = 0;
    LetGoIfUnwantedLocked(fetchedBefore);
}

void FactorisationCache::SetBudget(unsigned seconds)
{
    budgetSeconds_.store(seconds);
}

unsigned FactorisationCache::Budget() const
{
    return budgetSeconds_.load();
}

std::map<unsigned, FactorisationCache::Entry>::iterator FactorisationCache::StartLocked(unsigned exponent)
{
    const auto entry = entries_.try_emplace(exponent).first;
    Entry& state = entry->second;
    if (state.computing) return entry;
    if (state.done && (state.resolution.factorisation || !TriedAgain(state.resolution.reason))) return entry;
    JoinEndedLocked();
    state.done = false;
    state.computing = true;
    state.unwanted = std::stop_source();
    try {
        if (closing_) throw std::runtime_error("the cache is being destroyed");
        const std::uint64_t number = nextThread_++;
        threads_.emplace(number, sources_.startThread([this, exponent, number, unwanted = state.unwanted](
                                                          std::stop_token closing) mutable {
            const std::stop_callback giveUp(closing, [&unwanted] { unwanted.request_stop(); });
            Compute(exponent, number, unwanted.get_token());
        }));
    } catch (...) {
        state.computing = false;
        state.done = true; // no thread: unavailable this time
        state.resolution = Resolution{};
    }
    return entry;
}

bool FactorisationCache::WantedLocked(unsigned exponent) const
{
    if (exponent == fetchedAhead_) return true;
    const auto entry = entries_.find(exponent);
    return entry != entries_.end() && entry->second.waiters > 0;
}

// An ended thread has left Compute's last lock: joining it waits for nothing.
void FactorisationCache::JoinEndedLocked()
{
    for (const std::uint64_t number : ended_) threads_.erase(number);
    ended_.clear();
}

void FactorisationCache::LetGoIfUnwantedLocked(unsigned exponent)
{
    const auto entry = entries_.find(exponent);
    if (entry != entries_.end() && entry->second.computing && !WantedLocked(exponent))
        entry->second.unwanted.request_stop();
}

bool FactorisationCache::PauseWhileWanted(const std::stop_token& unwanted)
{
    std::unique_lock lock(mutex_);
    settled_.wait_for(lock, unwanted, kPauseBeforeRestart, [] { return false; });
    return !unwanted.stop_requested();
}

void FactorisationCache::Compute(unsigned exponent, std::uint64_t thread, const std::stop_token& unwanted) noexcept
{
    std::optional<Resolution> resolution;
    try {
        resolution = Resolve(exponent, unwanted);
    } catch (...) {
        resolution = Resolution{}; // Reason::Failed
    }
    if (resolution)
        Settle(exponent, std::move(*resolution));
    else
        Abandon(exponent);
    MersenneFactorisation::ReleaseThreadMemory();
    std::lock_guard lock(mutex_);
    ended_.push_back(thread);
}

std::optional<FactorisationCache::Resolution> FactorisationCache::Resolve(unsigned exponent,
                                                                          const std::stop_token& unwanted)
{
    CheckStoreOnce();
    FactorisationStore::Loaded recorded = sources_.store.Load(exponent);
    if (recorded.claim) {
        Resolution resolution = Checked(exponent, std::move(*recorded.claim));
        if (resolution.factorisation) return resolution;
        recorded.refusal = kFailsTheCheck;
    }
    if (recorded.refusal) TellRefused({exponent, sources_.store.RecordPath(exponent), recorded.refusal});
    if (std::optional<Resolution> known = FromTable(exponent)) {
        sources_.store.Store(exponent, known->factorisation->Factors());
        return known;
    }
    const unsigned budget = Budget();
    if (const std::optional<unsigned> spent = sources_.store.BudgetSpent(exponent); spent && *spent >= budget)
        return Resolution{nullptr, Reason::BeyondBudget};
    FactoringAttempt attempt = FactorRestartingKilledChildren(exponent, budget, unwanted);
    switch (attempt.status) {
    case FactoringStatus::Abandoned: return std::nullopt;
    case FactoringStatus::BeyondBudget:
        sources_.store.StoreBudgetSpent(exponent, budget);
        return Resolution{nullptr, Reason::BeyondBudget};
    case FactoringStatus::NoProc: return Resolution{nullptr, Reason::NoProc};
    case FactoringStatus::NoProgram: return Resolution{nullptr, Reason::NoProgram};
    case FactoringStatus::NoProcess: return Resolution{nullptr, Reason::NoProcess};
    case FactoringStatus::Killed: return Resolution{nullptr, Reason::Killed};
    case FactoringStatus::NotStarted:
    case FactoringStatus::Failed: return Resolution{nullptr, Reason::Failed};
    case FactoringStatus::Factored: break;
    }
    Resolution resolution = Checked(exponent, std::move(attempt.factors));
    if (!resolution.factorisation) return Resolution{nullptr, Reason::Refused};
    sources_.store.Store(exponent, resolution.factorisation->Factors());
    return resolution;
}

// A child that died of a signal it did not ask for (another process's, the
// kernel's when memory ran out) would most likely succeed another time, within
// what the children before it left of the budget.
FactoringAttempt FactorisationCache::FactorRestartingKilledChildren(unsigned exponent, unsigned budget,
                                                                    const std::stop_token& unwanted)
{
    double spent = 0;
    for (int start = 1;; ++start) {
        const double left = static_cast<double>(budget) - spent;
        if (start > 1 && left < 1) return {FactoringStatus::BeyondBudget, {}};
        FactoringAttempt attempt = sources_.factor(exponent, left < 1 ? 0 : static_cast<unsigned>(left), unwanted);
        spent += attempt.processorSeconds;
        if (attempt.status != FactoringStatus::Killed || start == kChildStarts) return attempt;
        if (!PauseWhileWanted(unwanted)) return {FactoringStatus::Abandoned, {}};
    }
}

FactorisationCache::Resolution FactorisationCache::Checked(unsigned exponent, FactorList claimed)
{
    std::optional<MersenneFactorisation> factorisation = MersenneFactorisation::Checked(exponent, std::move(claimed));
    if (!factorisation) return {nullptr, Reason::Refused};
    return {std::make_shared<const MersenneFactorisation>(std::move(*factorisation)), Reason::None};
}

// Settling the exponent asked for last starts the one fetched ahead.
void FactorisationCache::Settle(unsigned exponent, Resolution resolution)
{
    std::lock_guard lock(mutex_);
    Entry& entry = entries_[exponent];
    entry.computing = false;
    entry.done = true;
    entry.resolution = std::move(resolution);
    settled_.notify_all();
    if (exponent + 1 == fetchedAhead_) StartLocked(fetchedAhead_);
}

// A factorisation nobody wanted any more starts afresh when next asked for, or at
// once if it was asked for again meanwhile.
void FactorisationCache::Abandon(unsigned exponent)
{
    std::lock_guard lock(mutex_);
    Entry& entry = entries_[exponent];
    entry.computing = false;
    if (!entry.done && WantedLocked(exponent)) StartLocked(exponent);
}
