// orvalis-console: the window's search on a machine without a display. The window
// is made as the window program makes it, but on Qt's offscreen platform and never
// shown; the command line makes its choices and presses its buttons, and its log
// (or its rows) goes to standard output. A plain QApplication carries it, not the
// window program's TApplication: that one shows an escaped exception in a modal box,
// which nobody could see or close here.
//
// The stop signals are taken over before anything else happens, and kept until
// main returns, so a signal at any moment of the run ends in the orderly stop.
#include "app/ConsoleCommandLine.h"
#include "app/ConsoleRun.h"
#include "app/ConsoleStopSignals.h"
#include "ui/Orvalis.h"
#include "ui/Version.h"
#include "platform/QtTranslation.h"

#include <QApplication>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

constexpr int kFailed = 1;
constexpr int kRefused = 2;

int processorCount()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<int>(info.dwNumberOfProcessors);
}

void reportUnwrittenLog(const char* why)
{
    std::fprintf(stderr, "orvalis-console: the log could not be written to standard output: %s\n", why);
}

// Standard output closed by the caller: its descriptor would be handed to the next
// file opened (the signal pipe, Qt's own), and the log written there.
bool standardOutputIsOpen()
{
    return fcntl(STDOUT_FILENO, F_GETFD) != -1;
}

// An answer (help, version) that could not be written fails as the log does.
int answered(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    reportUnwrittenLog(std::strerror(errno));
    return kFailed;
}

// Qt sees only the program name: every argument has been read as an option already.
int runSearch(const ConsoleCommandLine& commandLine, char* programName, ConsoleStopSignals& stopSignals)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgumentCount = 1;
    char* qtArguments[] = {programName, nullptr};
    QApplication application(qtArgumentCount, qtArguments);
    InstallQtTranslation(application);
    TMainForm form;
    MainForm = &form;
    ConsoleRun run(form, commandLine);
    QObject::connect(&stopSignals, &ConsoleStopSignals::Received, &run, &ConsoleRun::interrupt);
    stopSignals.listen();
    run.start();
    application.exec();
    if (!run.writeError().empty()) reportUnwrittenLog(run.writeError().c_str());
    return run.exitStatus(); // the window, going, ends every worker
}

} // namespace

int main(int argc, char* argv[])
{
    if (!standardOutputIsOpen()) {
        reportUnwrittenLog("standard output is closed");
        return kFailed;
    }
    // A reader that went away is a failed write to report, not a silent death.
    signal(SIGPIPE, SIG_IGN);
    try {
        ConsoleStopSignals stopSignals;
        const ConsoleCommandLine commandLine({argv + 1, argv + argc}, processorCount());
        switch (commandLine.request()) {
        case ConsoleCommandLine::Request::Help:
            return answered(commandLine.usage());
        case ConsoleCommandLine::Request::Version:
            return answered(std::string("orvalis-console ") + kOrvalisVersion + "\n");
        case ConsoleCommandLine::Request::Refused:
            std::fprintf(stderr, "orvalis-console: %s\n", commandLine.refusal().c_str());
            return kRefused;
        case ConsoleCommandLine::Request::Run:
            break;
        }
        return runSearch(commandLine, argv[0], stopSignals);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orvalis-console: %s\n", ConsoleCommandLine::escaped(error.what()).c_str());
        return kFailed;
    }
}
