// The factorisations of the process: each computed once, shared by every worker,
// kept until the process ends and on disk between runs, never in the way of a Stop.
//
// The first worker to ask for an exponent starts its factorisation on a thread of
// its own, owned by the cache: nobody ever waits for that thread but the cache's
// destructor, which asks every thread to give up (a factoring child is then ended,
// a wait for one given up) and joins them. The thread first reads the exponent's
// record from the disk store and checks it; without a good one (a refused record is
// told to whoever asked, OnRefusedRecord) it takes the factorisation from the table
// built into the program (KnownFactorisations, every n up to 1206), and where that
// has none or its claim fails the check, it has the number factored; what passes
// the check is stored in the record's place. Once n is settled, n + 1, the search's
// next pass, is fetched ahead. A worker's wait for the answer ends at its own stop,
// so Stop, a new Start or closing the window never wait for a factorisation.
//
// A factorisation is wanted while a worker waits for it, or while it is the one
// fetched ahead of the last exponent asked for and the search has not stopped. The
// moment it is wanted no more, its thread is told to give up (a stop requested),
// its factoring child is ended, and the entry starts afresh when next asked for. A
// child killed from outside is started again, a few times, after a pause, within
// what is left of the exponent's one budget of processor time. Whatever
// else goes wrong (no thread, an exception, a failed check) settles the entry as
// unavailable and the pass does without; an entry that failed by accident is tried
// again when next asked for.
#pragma once

#include "factoring/FactorisationStore.h"
#include "numbertheory/MersenneFactorisation.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

class FactorisationCache {
public:
    static FactorisationCache& Shared();

    enum class Outcome { Ready, Unavailable, Stopped };
    // A child killed from outside is started this many times in all before the
    // entry is settled as Killed.
    static constexpr int kChildStarts = 3;

    // Why an entry is unavailable. One unavailable for any reason but Refused and
    // BeyondBudget is tried again when next asked.
    enum class Reason {
        None,         // it is not
        Refused,      // a factor list failed the check (or was withheld)
        BeyondBudget, // factoring took more than its processor time
        NoProc,       // no factoring process: /proc is not mounted
        NoProgram,    // no factoring process: its program is not installed beside this one
        NoProcess,    // no factoring process: the processes limit allows no more
        Killed,       // every factoring process started was killed from outside
        Failed,       // no thread, a process that failed, an exception
    };
    struct Answer {
        Outcome outcome;
        std::shared_ptr<const MersenneFactorisation> factorisation; // set when Ready
        Reason reason = Reason::None;                               // set when Unavailable
    };

    // Where the cache gets its factorisations and threads: the program's own, or a
    // test's faults. known, when set, claims a factor list from a table of published
    // factorisations, or none for an exponent it does not cover.
    struct Sources {
        std::function<std::optional<FactorList>(unsigned exponent)> known;
        // A stop requested on unwanted means nobody wants the answer any more; the
        // child may use at most budgetSeconds of processor time.
        std::function<FactoringAttempt(unsigned exponent, unsigned budgetSeconds, std::stop_token unwanted)> factor;
        std::function<std::jthread(std::function<void(std::stop_token)> work)> startThread;
        FactorisationStore store;
    };
    // The table built into the program, FLINT and PARI under its budget,
    // std::thread, the user's cache directory.
    static Sources ProgramSources();

    // Sweeps the store's directory of what writers that ended mid-write left.
    explicit FactorisationCache(Sources sources);
    // Stops every factoring thread (its child ended, its wait for a turn given up)
    // and joins it.
    ~FactorisationCache();
    FactorisationCache(const FactorisationCache&) = delete;
    FactorisationCache& operator=(const FactorisationCache&) = delete;

    // A record of the store that was refused, unread or by the check; the exponent
    // is factored afresh and its record replaced.
    struct RefusedRecord {
        unsigned exponent;
        std::string path;
        const char* why;
    };
    // notice hears of every record refused from now on. It runs on the factoring
    // thread that read the record.
    void OnRefusedRecord(std::function<void(const RefusedRecord&)> notice);
    // notice hears, once, that the store's directory cannot hold records, so none is
    // kept between runs, and why. It runs on the first factoring thread.
    void OnUnusableStore(std::function<void(const std::string& directory, const char* why)> notice);
    // notice hears of every exponent whose factor list from the table failed the
    // check; the exponent is then factored afresh. It runs on the factoring thread
    // that made the check.
    void OnRefusedKnownFactorisation(std::function<void(unsigned exponent)> notice);

    // The checked factorisation of 2^n − 1, or Unavailable when it cannot be had
    // (see Reason), or Stopped as soon as stop is requested. waiting, when given,
    // runs once before the wait, only when the answer is still to come.
    Answer Await(unsigned exponent, std::stop_token stop, const std::function<void()>& waiting = {});

    // The search stopped: nothing is fetched ahead any more, and a factoring child
    // no worker waits for is ended.
    void SearchStopped();

    // The processor time an exponent's factorisation may take in all, whatever
    // restarts its child needs (FactoringProcess::kBudgetSeconds unless set; 0
    // starts no child). An exponent whose budget ran out is remembered in the
    // store, and not factored again under a budget no larger.
    void SetBudget(unsigned seconds);
    unsigned Budget() const;
    // The pass of exponent cannot end (beyond reach): nothing is fetched ahead while
    // the search stays at it, as the search will not get further by itself; a
    // factoring child no worker waits for is ended.
    void PassBeyondReach(unsigned exponent);

private:
    struct Resolution {
        std::shared_ptr<const MersenneFactorisation> factorisation; // null when unavailable
        Reason reason = Reason::Failed;
    };
    struct Entry {
        bool computing = false; // a thread works on it
        bool done = false;
        int waiters = 0;
        Resolution resolution;
        // Requested when the entry's thread is to give up: nobody wants the answer
        // any more, or the cache is being destroyed. A new one for each thread.
        std::stop_source unwanted;
    };

    // A child killed from outside is started again after this pause.
    static constexpr std::chrono::milliseconds kPauseBeforeRestart{500};

    // Starts the factorisation of 2^n − 1 unless it is under way or was settled and
    // has not failed by accident; under mutex_.
    std::map<unsigned, Entry>::iterator StartLocked(unsigned exponent);
    bool WantedLocked(unsigned exponent) const;
    // Tells n's thread to give up if nobody wants its answer any more; under
    // mutex_, wherever what is wanted may have changed.
    void LetGoIfUnwantedLocked(unsigned exponent);
    // Waits the pause before a restart; false when the factorisation stopped being
    // wanted meanwhile.
    bool PauseWhileWanted(const std::stop_token& unwanted);
    void Compute(unsigned exponent, std::uint64_t thread, const std::stop_token& unwanted) noexcept;
    // The resolution, or none when the factorisation stopped being wanted.
    std::optional<Resolution> Resolve(unsigned exponent, const std::stop_token& unwanted);
    FactoringAttempt FactorRestartingKilledChildren(unsigned exponent, unsigned budget,
                                                    const std::stop_token& unwanted);
    // Joins the threads that have ended their work; under mutex_.
    void JoinEndedLocked();
    void TellRefused(const RefusedRecord& record);
    // Tells the first caller whether the store's directory is unusable.
    void CheckStoreOnce();
    // The table's factorisation of n once it passes the check; none when the table
    // has no claim for n or its claim fails (which is told).
    std::optional<Resolution> FromTable(unsigned exponent);
    void Settle(unsigned exponent, Resolution resolution);
    void Abandon(unsigned exponent);
    static Resolution Checked(unsigned exponent, FactorList claimed);

    Sources sources_;
    std::mutex mutex_;
    std::condition_variable_any settled_;
    std::map<unsigned, Entry> entries_;
    unsigned fetchedAhead_ = 0; // the exponent fetched ahead, 0 for none
    std::atomic<unsigned> budgetSeconds_{FactoringProcess::kBudgetSeconds};
    unsigned heldAt_ = 0; // the exponent of a pass beyond reach, 0 for none
    std::function<void(const RefusedRecord&)> refusedRecordNotice_;
    std::function<void(unsigned)> refusedKnownNotice_;
    std::function<void(const std::string&, const char*)> unusableStoreNotice_;
    bool storeChecked_ = false;
    bool closing_ = false; // the destructor runs: no thread is started
    // The factoring threads by number, and those that have done their work and
    // touch the cache no more.
    std::map<std::uint64_t, std::jthread> threads_;
    std::vector<std::uint64_t> ended_;
    std::uint64_t nextThread_ = 0;
};
