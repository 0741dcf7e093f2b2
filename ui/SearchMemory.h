// Where the window's searches went, kept in the user's configuration
// ($XDG_CONFIG_HOME/orvalis/orvalis.conf, TSearchMemoryFile), so a long search can
// be taken up again after a Stop, a close or a crash.
//
// Two places are kept, each an exponent past the exponent list's end with its
// workers: the furthest any search reached, and where the last one stopped. A stop
// or a close of a running search past the list is the last stop, and the furthest
// unless the furthest is further; a verdict past the list is the same for the next
// exponent, at most one write each kVerdictWriteInterval, and the latest place is
// always written at that interval's end, so the file names the running pass within
// the interval. A search that stops within the list, or a cheaper one below the
// furthest, never erases or lowers it: only «Забыть прошлый поиск» in the log's
// context menu forgets.
//
// The places are offered as items at the end of the exponent list, the furthest
// first (picking one picks its workers too), and by the actions «Продолжить прошлый
// поиск…» (Ctrl+R, the furthest) and the last stop's, in the log's context menu,
// which pick both and start the search in one step. The offer is the file's, read
// again after each write and before each resume, so another instance's stop is
// offered too. At launch one log line after the processor count says what can be
// continued. Ctrl+R with nothing to continue says so in the status bar.
//
// Beside the file, orvalis.checkpoint keeps where the running pass past the list
// stood (PassCheckpoint): written at the stop or close that leaves it and once a
// minute while it runs, taken away by its verdict. A resume of that pass, with its
// workers, by this version of the program, goes on from it; any other is ignored
// with one line on standard error.
//
// A file that cannot be read, is not ours or holds junk is said once on standard
// error and replaced by the next write; a read-only one is offered and kept as it
// is; a write that fails says why, and the old file stays whole.
#pragma once

#include "ui/PassCheckpointFile.h"
#include "ui/SearchMemoryFile.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <optional>
#include <vector>

class QAction;
class TMainForm;

class TSearchMemory : public QObject {
public:
    using Place = TSearchMemoryFile::Place;

    static constexpr qint64 kVerdictWriteInterval = 5'000; // ms
    static constexpr int kCheckpointInterval = 60'000;     // ms

    // The file in the user's configuration folder ($XDG_CONFIG_HOME/orvalis/orvalis.conf).
    static QString UserFile();

    TSearchMemory(TMainForm& form, QString file);
    // A place still waiting for its interval's end is written.
    ~TSearchMemory() override;

    // The places offered now, the furthest first.
    const std::vector<Place>& Offered() const { return offered_; }
    // Picks the furthest offered place and its workers and starts the search;
    // nothing while a search runs or when nothing is offered.
    void Resume();
    // The same for where the last search stopped, where it is not the furthest.
    void ResumeLastStop();
    // Forgets both places.
    void Forget();

    QAction* ResumeItem = nullptr;
    QAction* ResumeLastStopItem = nullptr;
    QAction* ForgetItem = nullptr;

private:
    TSearchMemoryFile::Places Read();
    void Refresh();
    void Offer(std::vector<Place> places);
    void ShowOfferedItems(const std::vector<Place>& places);
    void ResumeAt(std::size_t offer);
    void OfferedItemPicked(int index);
    void SearchLeft(int exponent);
    void VerdictShown(int exponent);
    void WritePending();
    bool Reached(const Place& place);
    bool Write(const TSearchMemoryFile::Places& places);
    void Warn(const QString& what);
    void KeepCheckpoint();
    void GoOnFromCheckpoint(const Place& place);
    void WarnOfCheckpoint(const QString& what);

    TMainForm& form_;
    const TSearchMemoryFile file_;
    const PassCheckpointFile checkpoint_;
    QTimer checkpointTimer_;
    std::vector<Place> offered_;
    int firstOfferedIndex_ = 0;
    QSet<QString> told_; // the causes said on standard error
    std::optional<Place> pending_;
    QTimer pendingTimer_;
    QElapsedTimer sinceVerdictWrite_;
};
