// The search without its window: the search state the workers share
// (SearchWindow), the workers' table, Start and Stop, the pass launcher and the
// step from one pass to the next.
//
// It stands on QtCore alone, so the console runs a search with no widget and no
// platform plugin. The window (TMainForm) derives from it, and so does the
// console's run: each draws what the engine asks to be drawn (SearchWindow's
// displays, and the few below) and hears what it tells, by values, on the
// interface thread.
#pragma once

#include "platform/AnsiString.h"
#include "platform/Timer.h"
#include "search/PassCheckpoint.h"
#include "search/PassProgress.h"
#include "search/PassResult.h"
#include "search/SearchWindow.h"
#include "ui/PassOutlook.h"

#include <QTimer>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

class SearchEngine : public SearchWindow {
public:
    // sources: where every pass's workers take their finds from.
    explicit SearchEngine(PassSources sources = PassSources::Program());
    ~SearchEngine() override;

    // The tick that launches a pass.
    TTimer* Timer1;
    // What the running pass's workers have told of its end, kept on the interface
    // thread.
    PassOutlook Outlook;

    // The log's first line, the processors this process may run on; their count is
    // Cores_In_System.
    void OpenLog();
    // What the next search starts from, as the window's two lists choose it: the
    // exponent, to which a Stop also returns, and the number of workers.
    void ChooseStart(int exponent);
    void ChooseWorkers(int workers);
    // Starts a search from Pow with Cores_Count workers; nothing while one runs.
    void StartSearch();
    // Stops the running search: its workers leave, the log's stop line is written
    // and Pow returns to the chosen start; nothing while none runs.
    void StopSearch();
    // Leaves the running search without a word, as a closing window leaves it: its
    // workers are asked to end and nothing is fetched ahead for it.
    void LeaveSearch();
    // The launcher, run at the tick of Timer1: the pass of Pow, its workers made,
    // given their slices and resumed.
    void LaunchPass();
    // Where the running pass stands, for a later search to go on from: each slice's
    // state once its sum settled (PassCheckpoint); none while no pass runs or no
    // slice has one.
    std::optional<PassCheckpoint> Checkpoint() const;
    // The next pass of checkpoint's exponent, with its number of workers and by
    // this version of the program, goes on from it; why not, otherwise, in words
    // for one line: the checkpoint is then ignored.
    std::optional<std::string> GoOnFrom(const PassCheckpoint& checkpoint);
    // Whether the pass to be launched next goes on from a checkpoint.
    bool GoingOnFromACheckpoint() const { return goOnFrom_.has_value(); }

    // Whether the running pass can be passed over: it is beyond reach, so it would
    // never end, and 2^n - 1 is proven composite, so no perfect number is lost.
    bool PassCanBeSkipped() const;
    // Passes over the running pass, when it can be: its opening line completed with
    // the verdict that 2^n - 1 is composite and why its divisors are not counted,
    // and the search goes on at n + 1.
    void SkipPass();
    // What the tooltips and the console's progress line add about the running
    // pass's end, one sentence an entry; stopWords name what ends a search there.
    std::vector<AnsiString> OutlookWords(const AnsiString& stopWords) const;
    // The verdict's words, appended to the pass's opening line.
    static AnsiString VerdictText(bool perfect, Extended pow, Extended number, std::int64_t divisorCount,
                                  const AnsiString& finishTime);
    static AnsiString SkippedText(Extended pow, Extended number, const AnsiString& finishTime);

protected:
    // Ends and disposes of every worker; the most derived class calls it in its
    // destructor, while the displays its workers' last reports write still stand.
    void DisposeWorkers();

    // What the engine asks to be drawn besides SearchWindow's displays: the pass's
    // opening line, which its verdict replaces; the pass's number; the workers
    // active; and whether a search runs.
    virtual void AddProvisionalLogLine(const AnsiString& line) = 0;
    virtual void ShowNumber() = 0;
    virtual void ShowActiveWorkers(int workers) = 0;
    virtual void ShowSearchRunning(bool running) = 0;
    // The start exponent chosen now, to which a Stop returns Pow: by default the
    // one ChooseStart was last given.
    virtual int ChosenStart() const;
    // What it tells: a pass of exponent n has opened (its opening line is in the
    // log and its workers are about to run); a search was stopped or left while it
    // tested or was about to test n; a pass is beyond reach; the factorisation of
    // a pass cannot be had. Once each a pass where said.
    virtual void PassOpenedTold(int n) = 0;
    virtual void SearchLeftTold(int n) = 0;
    virtual void PassBeyondReachTold(int n) = 0;
    virtual void FactorisationUnavailableTold(int n, FactorisationCache::Reason reason) = 0;
    // A pass's verdict is in the log.
    virtual void VerdictShown(const PassResult& result) = 0;

private:
    void DrawFrame();
    void VerdictReached(bool perfect, Extended total) override;
    void StartNextPass();
    void BeyondReachFound(int n) override;
    void FactorisationMissingFound(int n, FactorisationCache::Reason reason) override;

    void TerminateWorkers(int slotCount);
    void CreateWorkers();
    void AssignSlices();
    void WorkerFailed(std::uint32_t searchNumber, const std::exception_ptr& error);

    int startExponent_ = 0;
    std::optional<PassCheckpoint> goOnFrom_; // for the next pass of its exponent
    // Draws the displays once a frame while a pass runs, and until its workers have
    // left.
    QTimer frameTimer_;
};
