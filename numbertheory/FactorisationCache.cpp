// The cache's entries, the detached factoring threads and the polling wait.
#include "numbertheory/FactorisationCache.h"

#include <chrono>
#include <thread>

namespace {

// How often a waiting worker looks at its stop condition: a Stop is heard within
// this, far inside the second it may take, and the polls cost nothing.
constexpr std::chrono::milliseconds kPollInterval{20};

} // namespace

FactorisationCache& FactorisationCache::Shared()
{
    // Never destroyed: a factoring thread may still run while the process exits.
    static FactorisationCache* const cache = new FactorisationCache;
    return *cache;
}

FactorisationCache::Answer FactorisationCache::Await(unsigned exponent, const std::function<bool()>& keepWaiting)
{
    std::unique_lock lock(mutex_);
    const auto entry = StartLocked(exponent);
    // The search goes upward: the next exponent is factored while this pass reports.
    StartLocked(exponent + 1);
    while (!entry->second.done) {
        if (!keepWaiting()) return {Outcome::Stopped, nullptr};
        settled_.wait_for(lock, kPollInterval);
    }
    if (!entry->second.factorisation) return {Outcome::Unavailable, nullptr};
    return {Outcome::Ready, entry->second.factorisation};
}

std::map<unsigned, FactorisationCache::Entry>::iterator FactorisationCache::StartLocked(unsigned exponent)
{
    const auto [entry, isNew] = entries_.try_emplace(exponent);
    if (isNew) std::thread([this, exponent] { Compute(exponent); }).detach();
    return entry;
}

void FactorisationCache::Provide(unsigned exponent, FactorList claimed)
{
    Settle(exponent, std::move(claimed), true);
}

void FactorisationCache::Compute(unsigned exponent)
{
    Settle(exponent, MersenneFactorisation::Factor(exponent), false);
}

// A provided list replaces whatever FLINT found or will find; FLINT's answer never
// replaces one given before it.
void FactorisationCache::Settle(unsigned exponent, std::optional<FactorList> factors, bool replace)
{
    std::shared_ptr<const MersenneFactorisation> checked;
    if (factors)
        if (auto factorisation = MersenneFactorisation::Checked(exponent, std::move(*factors)))
            checked = std::make_shared<const MersenneFactorisation>(std::move(*factorisation));
    std::lock_guard lock(mutex_);
    Entry& entry = entries_[exponent];
    if (entry.done && !replace) return;
    entry.done = true;
    entry.factorisation = std::move(checked);
    settled_.notify_all();
}
