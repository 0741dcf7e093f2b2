// Standard output written by a thread of its own, so the event loop never waits for
// its reader: a reader that takes nothing (a full pipe nobody reads, a pager that
// waits for a key) cannot keep a stop signal from being handled.
//
// What is written is queued and written in order, whole. The queue is bounded:
// past kQueueBound bytes not yet written, Write waits for room as a blocking write
// would, but no longer once a stop signal has come (stopArrived, asked every
// kStopPoll meanwhile; a signal handler can wake no thread itself). Then, as after
// GiveUp, nothing more is written, and the thread is left to the end of the
// process, however long its write blocks.
//
// The first write that fails ends the writing, and Failed tells its errno on the
// interface thread. Finish asks for Finished once everything queued is written (or
// the writing has failed, or been given up).
#pragma once

#include <QObject>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class ConsoleOutput : public QObject {
    Q_OBJECT
public:
    // A log of thousands of passes: no reader that reads at all lets so much wait.
    static constexpr std::size_t kQueueBound = std::size_t{4} << 20;
    static constexpr std::chrono::milliseconds kStopPoll{50};

    ConsoleOutput(int descriptor, std::function<bool()> stopArrived);
    ~ConsoleOutput() override;
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

    void Write(std::string bytes);
    // Whether some of what was written waits for its reader still.
    bool Pending() const;
    void Finish();
    // Drops whatever is not written yet (a write under way is left to block); once
    // Finish has been asked for, Finished follows.
    void GiveUp();
    // Whether bytes were dropped, by GiveUp or by a stop signal.
    bool GivenUp() const;

signals:
    void Failed(int errorNumber);
    void Finished();

private:
    Q_INVOKABLE void TellNews();

    struct Shared;
    static void WriteAll(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    std::function<bool()> stopArrived_;
};
