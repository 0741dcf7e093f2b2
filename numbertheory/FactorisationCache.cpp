// The cache's entries, the detached factoring threads and the polling wait.
#include "numbertheory/FactorisationCache.h"

#include <chrono>
#include <thread>

// Answers requests for the factorisation of 2^n − 1 from a map shared by all callers, filling each
// entry on a detached thread. Await creates the entry and sleeps until it is done; Compute, on
// that thread, resolves it from the disk record or the factoriser and publishes through Settle.
// Lists from store, factoriser and Provide alike go through Checked before they can be given out.
// The one mutex guards the map alone and is never held during factoring, so work on several
// exponents can overlap.
FactorisationCache& FactorisationCache::Shared()
{
    // Never destroyed: a factoring thread may still run while the process exits.
    static FactorisationCache* const cache = new FactorisationCache(ProgramSources());
    return *cache;
}

FactorisationCache::Sources FactorisationCache::ProgramSources()
{
    return {[](unsigned exponent) { return MersenneFactorisation::Attempt(exponent); },
            [](std::function<void()> work) { std::thread(std::move(work)).detach(); },
            FactorisationStore(FactorisationStore::UserDirectory())};
}

FactorisationCache::FactorisationCache(Sources sources) : sources_(std::move(sources)) {}

FactorisationCache::Answer FactorisationCache::Await(unsigned exponent, const std::function<bool()>& keepWaiting)
{
    std::unique_lock lock(mutex_);
    // The iterator stays valid while the next line inserts another exponent, since std::map never
    // moves its nodes.
    const auto entry = StartLocked(exponent);
    // The search goes upward: the next exponent is factored while this pass reports.
    StartLocked(exponent + 1);
    while (!entry->second.done) {
        // Runs with mutex_ held, so keepWaiting must not call back into the cache. An entry
        // already done is answered without asking it.
        if (!keepWaiting()) return {Outcome::Stopped, nullptr};
        // A notification may be for another exponent, so the loop tests done again; the timeout
        // bounds how late a stop is seen when nothing settles.
        settled_.wait_for(lock, kStopPollInterval);
    }
    const Resolution& resolution = entry->second.resolution;
    if (!resolution.factorisation) return {Outcome::Unavailable, nullptr, resolution.reason};
    return {Outcome::Ready, resolution.factorisation};
}

std::map<unsigned, FactorisationCache::Entry>::iterator FactorisationCache::StartLocked(unsigned exponent)
{
    const auto [entry, isNew] = entries_.try_emplace(exponent);
    // Only Failed is worth another try: Refused and BeyondBudget stay as they are for later
    // requests.
    const bool retry = entry->second.done && entry->second.resolution.reason == Reason::Failed;
    if (!isNew && !retry) return entry;
    entry->second = Entry{};
    try {
        // The work captures this, so the cache must outlive it. It must not run on the calling
        // thread either: Settle locks mutex_, which the caller already holds.
        sources_.startDetached([this, exponent] { Compute(exponent); });
    } catch (...) {
        entry->second.done = true; // no thread: unavailable this time, Reason::Failed
    }
    return entry;
}

void FactorisationCache::Provide(unsigned exponent, FactorList claimed)
{
    Resolution resolution = Checked(exponent, std::move(claimed));
    if (!resolution.factorisation) resolution.reason = Reason::Refused;
    Settle(exponent, std::move(resolution), true);
}

void FactorisationCache::KeepPending(unsigned exponent)
{
    std::lock_guard lock(mutex_);
    // The fresh entry exists but is not done, so StartLocked starts no thread for it and Await
    // waits until Provide settles it or the caller stops.
    entries_[exponent] = Entry{};
}

// An exception leaving a detached thread would end the process, so a failure becomes a settled
// entry instead and its waiters wake.
void FactorisationCache::Compute(unsigned exponent) noexcept
{
    Resolution resolution;
    try {
        resolution = Resolve(exponent);
    } catch (...) {
        resolution = Resolution{}; // Reason::Failed
    }
    Settle(exponent, std::move(resolution), false);
    MersenneFactorisation::ReleaseThreadMemory();
}

FactorisationCache::Resolution FactorisationCache::Resolve(unsigned exponent) const
{
    if (std::optional<FactorList> recorded = sources_.store.Load(exponent)) {
        Resolution resolution = Checked(exponent, std::move(*recorded));
        // A recorded claim that fails the check is dropped, and factoring goes on as if there were
        // no record.
        if (resolution.factorisation) return resolution;
    }
    FactoringAttempt attempt = sources_.factor(exponent);
    if (attempt.status == FactoringStatus::BeyondBudget) return {nullptr, Reason::BeyondBudget};
    if (attempt.status == FactoringStatus::Failed) return {nullptr, Reason::Failed};
    Resolution resolution = Checked(exponent, std::move(attempt.factors));
    if (!resolution.factorisation) return {nullptr, Reason::Refused};
    // The result of Store is ignored: a record that cannot be written costs only a later run's
    // time, not this answer.
    sources_.store.Store(exponent, resolution.factorisation->Factors());
    return resolution;
}

FactorisationCache::Resolution FactorisationCache::Checked(unsigned exponent, FactorList claimed)
{
    std::optional<MersenneFactorisation> factorisation = MersenneFactorisation::Checked(exponent, std::move(claimed));
    if (!factorisation) return {nullptr, Reason::Refused};
    return {std::make_shared<const MersenneFactorisation>(std::move(*factorisation)), Reason::None};
}

// A provided list replaces whatever the factoriser or the store gave or will give;
// their answer never replaces one given before it.
void FactorisationCache::Settle(unsigned exponent, Resolution resolution, bool replace)
{
    std::lock_guard lock(mutex_);
    // Creates the entry if Provide comes before anyone has asked, and a later Await then finds it
    // done.
    Entry& entry = entries_[exponent];
    if (entry.done && !replace) return;
    entry.done = true;
    entry.resolution = std::move(resolution);
    settled_.notify_all();
}
