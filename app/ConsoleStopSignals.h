// SIGINT and SIGTERM turned into a Qt signal on the interface thread.
//
// A signal handler may run on any thread, between any two instructions, so it only
// writes a byte to a pipe (write is async-signal-safe); a socket notifier on the
// other end emits Received from the event loop, where the window may be touched.
// The handler finds the pipe through a static descriptor, so one instance exists at
// a time. The previous handlers come back when it goes.
#pragma once

#include <QObject>

#include <signal.h>

class ConsoleStopSignals : public QObject {
    Q_OBJECT
public:
    ConsoleStopSignals();
    ~ConsoleStopSignals() override;
    ConsoleStopSignals(const ConsoleStopSignals&) = delete;
    ConsoleStopSignals& operator=(const ConsoleStopSignals&) = delete;

signals:
    void Received();

private:
    void drainPipe();

    int pipe_[2] = {-1, -1};
    struct sigaction previousInterrupt_ {};
    struct sigaction previousTerminate_ {};
};
