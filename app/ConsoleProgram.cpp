// orvalis-console: the window's search without a window. The search engine runs
// on QtCore alone, with no widget and no platform plugin; the command line makes
// its choices and starts it, and its log (or its rows) goes to standard output.
// ConsoleApplication carries it, not the window program's TApplication: that one
// shows an escaped exception in a modal box, which nobody could see or close here;
// this one ends the run with its message.
//
// Standard input and error may come closed (some service managers start programs
// so): each closed one is opened on /dev/null first thing, before any other file
// (the signal pipe, Qt's own) could take its number and receive what is meant for
// it. Qt's notices that mean nothing to a console user stay off standard error.
//
// The stop signals are taken over before anything else happens, and kept until
// the run is over, so a signal at any moment of the run ends in the orderly stop.
// During the search, standard error goes through a relay (StandardErrorRelay), so
// neither the search nor a stop waits for its reader.
#include "app/ConsoleProgram.h"

#include "app/ConsoleApplication.h"
#include "app/ConsoleCommandLine.h"
#include "app/ConsoleOutput.h"
#include "app/ConsoleRun.h"
#include "app/StopSignals.h"
#include "app/ConsoleToolkitMessages.h"
#include "app/AddressSpaceLimit.h"
#include "app/StandardErrorRelay.h"
#include "search/OrvalisThread.h"
#include "factoring/FactorisationCache.h"
#include "ui/Version.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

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

void reportBeyondReach(int n, FactorisationCache::Reason why)
{
    std::fprintf(stderr,
                 "orvalis-console: the pass of n = %d cannot be finished: 2^%d - 1 could not be factored (%s), and the "
                 "divisors it must try pass the 128 bits the scan counts in; every verdict before it is shown\n",
                 n, n, ConsoleRun::UnavailableWhy(why).c_str());
}

// Told on the factoring thread that refused the record; one line, written whole.
void reportRefusedRecord(const FactorisationCache::RefusedRecord& record)
{
    std::fprintf(stderr, "orvalis-console: the factorisation record %s is refused (%s): 2^%u - 1 is factored afresh\n",
                 ConsoleCommandLine::escaped(record.path).c_str(), record.why, record.exponent);
}

// Told once, on the first factoring thread, in the place of a refused record per
// exponent.
void reportUnusableStore(const std::string& directory, const char* why)
{
    if (directory.empty()) {
        std::fprintf(stderr, "orvalis-console: there is no cache folder (%s): factorisations are not kept between runs\n",
                     why);
        return;
    }
    std::fprintf(stderr, "orvalis-console: the cache folder %s cannot be used (%s): factorisations are not kept "
                         "between runs\n",
                 ConsoleCommandLine::escaped(directory).c_str(), why);
}

// Told on the factoring thread that checked the table's claim; the first only, since
// a table that fails once is damaged, and each exponent it fails for is factored
// instead.
void reportRefusedKnownFactorisation(unsigned exponent)
{
    static std::atomic_flag told;
    if (told.test_and_set()) return;
    std::fprintf(stderr,
                 "orvalis-console: the built-in factorisation of 2^%u - 1 fails its check and is not used: it is "
                 "factored instead, as is any other exponent for which the built-in table fails\n",
                 exponent);
}

// Under an address-space limit any failure may be for want of room (a thread not
// made, memory not had), so its line names the limit, unless it does already.
std::string naming(const std::string& why)
{
    const std::optional<unsigned long long> limit = AddressSpaceLimitKb();
    if (!limit || why.find("(ulimit -v)") != std::string::npos) return why;
    return why + " (under the address-space limit of " + std::to_string(*limit) + " kB, ulimit -v)";
}

void reportFailure(const QString& message)
{
    const std::string text = message.isEmpty() ? std::string("the search failed")
                                               : "the search failed: " + ConsoleCommandLine::escaped(message.toStdString());
    std::fprintf(stderr, "orvalis-console: %s\n", naming(text).c_str());
}

// Standard output given up may share its stalled pipe with standard error (2>&1):
// a line is written there only when the pipe has room for it now. A pipe or a
// terminal that polls writable takes a line of fewer than PIPE_BUF bytes whole.
bool standardErrorTakesALine()
{
    pollfd error{STDERR_FILENO, POLLOUT, 0};
    return poll(&error, 1, 0) == 1 && (error.revents & POLLOUT) != 0;
}

bool isOpen(int descriptor)
{
    return fcntl(descriptor, F_GETFD) != -1;
}

// Standard output closed by the caller: its descriptor would be handed to the next
// file opened (the signal pipe, Qt's own), and the log written there.
bool standardOutputIsOpen()
{
    return isOpen(STDOUT_FILENO);
}

// A closed standard descriptor is opened on /dev/null: open takes the lowest free
// number, which is that one while the lower ones are open (0 is opened first).
void openOnNull(int descriptor, int mode)
{
    if (!isOpen(descriptor)) open("/dev/null", mode);
}

// An answer (help, version) that could not be written fails as the log does, and
// one whose reader went away ends as quietly.
int answered(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    if (errno == EPIPE) return ConsoleRun::kReaderGone;
    reportUnwrittenLog(std::strerror(errno));
    return kFailed;
}

// Qt sees only the program name: every argument has been read as an option already.
int runSearch(const ConsoleCommandLine& commandLine, char* programName, StopSignals& stopSignals,
              PassSources sources)
{
    StandardErrorRelay::Install();
    int qtArgumentCount = 1;
    char* qtArguments[] = {programName, nullptr};
    ConsoleApplication application(qtArgumentCount, qtArguments);
    FactorisationCache::Shared().OnRefusedRecord(reportRefusedRecord);
    FactorisationCache::Shared().OnRefusedKnownFactorisation(reportRefusedKnownFactorisation);
    FactorisationCache::Shared().OnUnusableStore(reportUnusableStore);
    if (const std::optional<int> budget = commandLine.factoringBudget())
        FactorisationCache::Shared().SetBudget(static_cast<unsigned>(*budget));
    ConsoleOutput output(STDOUT_FILENO, &StopSignals::Arrived);
    ConsoleRun run(commandLine, output, std::move(sources));
    MainForm = &run;
    QObject::connect(&stopSignals, &StopSignals::Received, &run, &ConsoleRun::interrupt);
    QObject::connect(&application, &ConsoleApplication::HandlerFailed, &run, &ConsoleRun::fail);
    stopSignals.listen();
    run.start();
    application.exec();
    if (output.GivenUp() && !standardErrorTakesALine()) return run.exitStatus();
    if (!run.writeError().empty()) reportUnwrittenLog(run.writeError().c_str());
    if (const std::optional<int> n = run.beyondReach()) reportBeyondReach(*n, run.beyondReachWhy());
    if (run.failure()) reportFailure(*run.failure());
    return run.exitStatus(); // the run, going, ends every worker
}

} // namespace

int RunConsoleProgram(int argc, char* argv[], PassSources sources)
{
    if (!standardOutputIsOpen()) {
        reportUnwrittenLog("standard output is closed");
        return kFailed;
    }
    openOnNull(STDIN_FILENO, O_RDONLY);
    openOnNull(STDERR_FILENO, O_WRONLY);
    ConsoleToolkitMessages::Install();
    // A reader that went away ends the run in its orderly way, the search stopped
    // and the window taken down, rather than killing the process mid-write.
    signal(SIGPIPE, SIG_IGN);
    try {
        StopSignals stopSignals;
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
        if (const std::optional<std::string> refusal = AddressSpaceRefusal(commandLine.workers())) {
            std::fprintf(stderr, "orvalis-console: %s\n", refusal->c_str());
            return kFailed;
        }
        return runSearch(commandLine, argv[0], stopSignals, std::move(sources));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orvalis-console: %s\n", naming(ConsoleCommandLine::escaped(error.what())).c_str());
        return kFailed;
    }
}
