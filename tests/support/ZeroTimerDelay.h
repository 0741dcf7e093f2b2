// How long the event loop makes a 0 ms timer wait for its turn: what a Stop, a key
// or a paint would wait for at that moment. For the tests that bound that wait and
// the bench that reports its worst.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <chrono>

// Runs the event loop until a 0 ms timer started now has fired; returns its wait.
inline std::chrono::nanoseconds ZeroTimerDelay()
{
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 delay = 0;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        delay = clock.nsecsElapsed();
        loop.quit();
    });
    clock.start();
    timer.start();
    loop.exec();
    return std::chrono::nanoseconds(delay);
}
