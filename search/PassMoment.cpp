// The gathering of what the workers told, and the measure of a pass by its finds.
#include "search/PassMoment.h"

#include "search/OrvalisThread.h"
#include "search/SearchWindow.h"

#include <algorithm>
#include <cmath>

// Every worker of the pass waits for the same factorisation; the finds to come are
// known once every worker has counted its slice's, and their listing began with
// the first count.
PassMoment PassMoment::Of(const SearchWindow& window, TDateTime now)
{
    PassMoment moment;
    moment.now = now;
    std::int64_t findsToCome = 0;
    bool everySliceCounted = true;
    for (int i = 0; i < window.Cores_Count; ++i) {
        const ThreadClass* worker = window.Threads[i];
        if (!worker) return moment;
        if (worker->Awaiting_Factorisation.load(std::memory_order_relaxed)) moment.awaitingFactorisation = true;
        if (worker->Beyond_Tables.load(std::memory_order_relaxed)) moment.beyondTables = true;
        if (worker->Proven_Composite.load(std::memory_order_relaxed)) moment.provenComposite = true;
        const FactorisationCache::Reason missing = worker->Factorisation_Missing.load(std::memory_order_relaxed);
        if (missing != FactorisationCache::Reason::None) moment.factorisationMissing = missing;
        const std::int64_t finds = worker->Finds_To_Come.load();
        everySliceCounted = everySliceCounted && finds >= 0;
        if (finds < 0) continue;
        findsToCome += finds;
        const TDateTime began = worker->Listing_Began.load();
        if (moment.listingBegan == 0 || began < moment.listingBegan) moment.listingBegan = began;
        moment.workers[i] = {finds, window.Shown_Finds[i], began, window.Finds_Rates[i].From(began)};
    }
    moment.workerCount = window.Cores_Count;
    if (everySliceCounted) moment.findsToCome = findsToCome;
    moment.findsReported = window.All_Finds_Count;
    return moment;
}

// A pass without finds to come has none left to wait for.
int PassMoment::FindsPercent() const
{
    const std::int64_t toCome = findsToCome.value_or(0);
    if (toCome <= 0) return 100;
    return static_cast<int>(findsReported * 100 / toCome);
}

// A worker whose finds are all shown has ended its listing, and waits for none. A
// worker that has shown no find since the moment its rate is measured from is
// measured over its whole listing.
std::optional<TDateTime> PassMoment::LeftAtFindsRate() const
{
    if (!findsToCome) return std::nullopt;
    TDateTime longest = 0;
    for (int i = 0; i < workerCount; ++i) {
        const WorkerFinds& worker = workers[i];
        const std::int64_t left = worker.toCome - worker.reported;
        if (left <= 0) continue;
        if (worker.reported <= 0) return std::nullopt;
        FindsSample from = worker.rateFrom.value_or(FindsSample{worker.began, 0});
        if (from.reported >= worker.reported) from = {worker.began, 0};
        const TDateTime span = (now - from.at) * static_cast<double>(left)
                             / static_cast<double>(worker.reported - from.reported);
        if (!std::isfinite(span) || span < 0) return std::nullopt;
        longest = std::max(longest, span);
    }
    return longest;
}
