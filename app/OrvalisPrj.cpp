// The window program's entry point: the application object, its one window with
// the memory of where its last search stopped, the event loop. Before any of them
// is made, --help and --version are answered, and a machine without a display is
// told so and pointed to orvalis-console (Qt would abort there). Exit status: 0 once the window is closed, an error at start-up
// having been shown in a box; 1 without a display, where the answer could not be
// written, or under an address-space limit too low for the window. Under an address-space limit the process's reservations are
// fitted to it first, and a search is stopped once memory runs out under it.
// SIGTERM, SIGINT, SIGHUP, SIGUSR1 and SIGUSR2 (a logout, a kill) close the window
// as its close box does, so a running search ends in order and its place is
// written; status 0. SIGPIPE is ignored while the window runs; SIGQUIT keeps its
// core dump.
#include "app/AddressSpaceLimit.h"
#include "app/ProcessEnd.h"
#include "app/ProcessLimits.h"
#include "app/StopSignals.h"
#include "app/WindowCommandLine.h"
#include "app/WindowDisplay.h"
#include "platform/AllocationReserve.h"
#include "platform/Application.h"
#include "ui/MemoryWatch.h"
#include "ui/Orvalis.h"
#include "ui/SearchMemory.h"
#include "ui/Version.h"

#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kClosed = 0;
constexpr int kFailed = 1;

// Runs the window until it is closed; the application, going, takes the window
// and its workers with it. A limit on the address space too low for the toolkit's
// painting threads ends the program before anything is painted, in one line.
int runWindow(int argc, char* argv[], StopSignals& stopSignals)
{
    // A reader gone from a pipe the window writes to is an error of that write,
    // not the end of the search.
    signal(SIGPIPE, SIG_IGN);
    WindowDisplay::Opening opening;
    TApplication application(argc, argv);
    opening.Done();
    try {
        application.Title = AnsiString::fromUtf8(kOrvalisTitle);
        TMainForm* window = nullptr;
        application.CreateForm(&window);
        if (const auto refusal = WindowAddressSpaceRefusal(QThread::idealThreadCount())) {
            std::fprintf(stderr, "orvalis: %s; raise it and start again\n", refusal->c_str());
            return kFailed;
        }
        MainForm = window; // the workers' way to it
        new TSearchMemory(*window, TSearchMemory::UserFile());
        stopSignals.listen();
        QObject::connect(&stopSignals, &StopSignals::Received, window, &QWidget::close);
        if (const auto limitKb = AddressSpaceLimitKb()) new TMemoryWatch(*window, AllocationReserve::Spent, limitKb);
        application.Run();
    } catch (const Exception& exception) {
        application.ShowException(exception);
    } catch (...) {
        application.ShowException(Exception(AnsiString()));
    }
    return kClosed;
}

// A reader that went away ends the program by SIGPIPE, as it ends other commands.
int answered(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return kClosed;
    std::fprintf(stderr, "orvalis: standard output could not be written: %s\n", std::strerror(errno));
    return kFailed;
}

int runProgram(int argc, char* argv[], StopSignals& stopSignals)
{
    const WindowCommandLine commandLine({argv + 1, argv + argc});
    switch (commandLine.request()) {
    case WindowCommandLine::Request::Help:
        return answered(WindowCommandLine::usage());
    case WindowCommandLine::Request::Version:
        return answered(WindowCommandLine::version());
    case WindowCommandLine::Request::Window:
        break;
    }
    if (!WindowDisplay::Available(commandLine)) {
        WindowDisplay::ReportMissing();
        return kFailed;
    }
    return runWindow(argc, argv, stopSignals);
}

} // namespace

int main(int argc, char* argv[])
{
    StopSignals stopSignals; // first, so no moment of the run is left to the signals' defaults
    FitProcessLimits("orvalis");
    FitAddressSpaceLimit("orvalis");
    EndProcess(runProgram(argc, argv, stopSignals));
}
