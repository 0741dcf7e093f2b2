// Where the last search of the window stopped, kept in the user's configuration
// (QSettings, an INI file under the XDG configuration folder), so a long search can
// be taken up again after a Stop, a close or a crash.
//
// What is kept: the exponent the search was testing or was about to test, and its
// number of workers, written when the user stops the search or closes the window
// while it runs, and after verdicts past the exponent list's end, at most one each
// kVerdictWriteInterval (the file is replaced whole and synced to disk, on the
// interface thread; passes there may take milliseconds), so a crash loses at most
// the passes of that interval and the running one. A search that stops within the list leaves
// nothing: the list itself can start it again. Nothing is written that the user did
// not cause by running a search.
//
// A place past the list's end is offered: one more item at the end of the exponent
// list (picking it picks its workers too), and the action «Продолжить прошлый
// поиск…» (Ctrl+R, also in the log's context menu), which picks both and starts the
// search in one step. The offer is the file's, read again after each of this
// window's writes and before each resume, so it is always the search last stopped
// or closed, by this window or by another instance. At launch one log line after
// the processor count says what can be continued; the window otherwise opens as
// without it. Ctrl+R with nothing to continue says so in the status bar.
//
// The file is untrusted input: a link, a FIFO, anything but a small regular file,
// or values out of range are not obeyed; the next write replaces such a file. A
// file that cannot be read or written costs only the resume, and each cause is said
// once on standard error.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class QAction;
class TMainForm;

class TSearchMemory : public QObject {
public:
    struct Place {
        int exponent;
        int workers;
    };

    // The highest exponent taken from the file, as the console's --from takes.
    static constexpr int kHighestExponent = 8192;
    static constexpr qint64 kVerdictWriteInterval = 5'000; // ms
    // A file larger than this is not ours.
    static constexpr qint64 kLargestFile = 4096;

    // The file in the user's configuration folder ($XDG_CONFIG_HOME/orvalis/orvalis.conf).
    static QString UserFile();

    TSearchMemory(TMainForm& form, QString file);

    // The place offered now, if any.
    const std::optional<Place>& Offered() const { return offered_; }
    // Picks the offered exponent and workers and starts the search; nothing while a
    // search runs or when nothing is offered.
    void Resume();

    QAction* ResumeItem = nullptr;

private:
    std::optional<Place> Read();
    void Refresh();
    void Offer(const Place& place);
    void Withdraw();
    void OfferedItemPicked(int index);
    void SearchLeft(int exponent);
    void VerdictShown(int exponent);
    void Write(std::optional<Place> place);
    bool FileIsOurs() const;
    void Warn(const QString& what);

    TMainForm& form_;
    const QString file_;
    std::optional<Place> offered_;
    int offeredIndex_ = -1;
    QSet<QString> told_; // the causes said on standard error
    QElapsedTimer sinceVerdictWrite_;
};
