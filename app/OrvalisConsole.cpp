// orvalis-console: the window's search on a machine without a display. The window
// is made as the window program makes it, but on Qt's offscreen platform and never
// shown; the command line makes its choices and presses its buttons, and its log
// goes to standard output. A plain QApplication carries it, not the window
// program's TApplication: that one shows an escaped exception in a modal box, which
// nobody could see or close here.
#include "ConsoleCommandLine.h"
#include "ConsoleRun.h"
#include "ConsoleStopSignals.h"
#include "Orvalis.h"
#include "QtTranslation.h"

#include <QApplication>

#include <cstdio>
#include <exception>

namespace {

int processorCount()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<int>(info.dwNumberOfProcessors);
}

// Qt sees only the program name: every argument has been read as an option already.
int runSearch(const ConsoleCommandLine& commandLine, char* programName)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgumentCount = 1;
    char* qtArguments[] = {programName, nullptr};
    QApplication application(qtArgumentCount, qtArguments);
    InstallQtTranslation(application);
    TMainForm form;
    MainForm = &form;
    ConsoleStopSignals stopSignals;
    ConsoleRun run(form, commandLine);
    QObject::connect(&stopSignals, &ConsoleStopSignals::Received, &run, &ConsoleRun::interrupt);
    run.start();
    application.exec();
    return 0; // the window, going, ends every worker
}

} // namespace

int main(int argc, char* argv[])
{
    const ConsoleCommandLine commandLine({argv + 1, argv + argc}, processorCount());
    switch (commandLine.request()) {
    case ConsoleCommandLine::Request::Help:
        std::fputs(commandLine.usage().c_str(), stdout);
        return 0;
    case ConsoleCommandLine::Request::Version:
        std::printf("orvalis-console %s\n", ORVALIS_VERSION);
        return 0;
    case ConsoleCommandLine::Request::Refused:
        std::fprintf(stderr, "orvalis-console: %s\n", commandLine.refusal().c_str());
        return 2;
    case ConsoleCommandLine::Request::Run:
        break;
    }
    try {
        return runSearch(commandLine, argv[0]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orvalis-console: %s\n", error.what());
        return 1;
    }
}
