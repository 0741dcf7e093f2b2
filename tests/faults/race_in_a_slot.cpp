// A data race of ours inside a lambda slot, which ThreadSanitizer must report under
// the project's suppressions: its test expects the report. The program is built
// without debugging information, as a release build is, where the lambda's frames
// are named only by the Qt templates it is compiled into; a suppression naming them
// would hide the race.
//
// A thread writes the variable and says so through a relaxed atomic, which orders
// nothing; the slot, run by a timer on the event loop as the window's are, writes
// it again once it sees the word.
#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

int writtenByTwoThreads = 0; // the report names it

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    static std::atomic<bool> written{false};
    std::thread([] {
        writtenByTwoThreads = 1;
        written.store(true, std::memory_order_relaxed);
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1)); // alive until the program ends
    }).detach();

    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &application, [] {
        if (!written.load(std::memory_order_relaxed)) return;
        writtenByTwoThreads = 2;
        QCoreApplication::quit();
    });
    timer.start(1);
    // Unreported, the race lets the program end normally, and its test fails.
    return application.exec();
}
