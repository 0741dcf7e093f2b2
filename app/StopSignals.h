// SIGINT, SIGTERM, SIGHUP, SIGUSR1 and SIGUSR2 (the terminal closed, a logout, a
// kill, a job scheduler's warning) turned into a
// Qt signal on the interface thread, where both programs stop their search in order:
// the console as «Стоп!» does, the window as its close box does. One of them that is ignored when the program starts stays
// ignored, as the convention for background jobs and nohup has it.
//
// It is made first thing in main, before Qt or any thread starts, so no moment of
// the run is left to the default action of these signals (ending the process with
// nothing printed). A signal handler may run on any thread, between any two
// instructions, so it only writes the signal's number to a pipe (write is
// async-signal-safe); once the application exists, listen() sets a socket notifier
// on the other end, which emits Received from the event loop, where the window may
// be touched. A signal that came earlier waits in the pipe until then.
//
// The handler stays for the life of the process: a second signal during the
// orderly stop, while the window and its workers are torn down, only adds a byte
// nobody reads, and cannot cut the stop short. When the object goes, at the very
// end of main, the signals are ignored. The handler finds the pipe through a
// static descriptor, so one instance exists at a time.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>

class StopSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handler, then unblocks the signals, so one that a parent kept
    // blocked across exec (pending since before main) is delivered to it now.
    StopSignals();
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Starts emitting Received; needs the application object, and stops with it.
    void listen();
    // Whether a stop signal has come, even while the event loop is held up; safe on
    // any thread.
    static bool Arrived();

signals:
    // signalNumber: the first signal of those that arrived together.
    void Received(int signalNumber);

private:
    void drainPipe();

    int pipe_[2] = {-1, -1};
    QPointer<QSocketNotifier> notifier_;
};
