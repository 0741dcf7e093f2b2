// The parent's side of the factoring child: its turn, its start, reading its report
// through a pipe, and how its end is read. The child's side is FactoringChild.
#include "factoring/FactoringProcess.h"

#include "factoring/Descriptor.h"
#include "numbertheory/FactorListText.h"
#include "factoring/FactoringChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace {

// How often a parent waiting for its child looks at it, in poll's milliseconds.
constexpr int kChildLookMilliseconds = static_cast<int>(FactoringProcess::kStopPollInterval.count());
// What the processor time the kernel reports of an ended child may fall short of the
// limit that ended it: its user and system times come truncated to microseconds
// each, and split from the total by sampling.
constexpr double kAccountingSlack = 0.05;
// How long a child may stand stopped from outside before it counts as killed: a
// stop by a debugger or a job control that lasts longer leaves the pass waiting for
// nothing.
constexpr auto kLongestStop = std::chrono::seconds(5);
// The environment variables the child keeps: what the same image needs to start
// as the program did. Everything else (locale, PARI's own variables, whatever the
// user's session holds) stays out of it.
constexpr const char* kKeptEnvironment[] = {"LD_LIBRARY_PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS",
                                            "TSAN_OPTIONS"};

// One factoring child at a time in the process: a factorisation waits until those
// that asked before it have ended, and leaves the queue when it is no longer
// wanted. An object of the program's lifetime, made before main, so it outlives
// every cache whose threads wait here.
class ChildTurns {
public:
    // Whether the turn was taken (then Release must follow), or the wait given up.
    bool Take(const std::stop_token& unwanted)
    {
        std::unique_lock lock(mutex_);
        const std::uint64_t ticket = nextTicket_++;
        waiting_.push_back(ticket);
        if (!changed_.wait(lock, unwanted, [&] { return !busy_ && waiting_.front() == ticket; })) {
            waiting_.erase(std::ranges::find(waiting_, ticket));
            changed_.notify_all();
            return false;
        }
        waiting_.pop_front();
        busy_ = true;
        return true;
    }

    void Release()
    {
        std::lock_guard lock(mutex_);
        busy_ = false;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<std::uint64_t> waiting_;
    std::uint64_t nextTicket_ = 0;
    bool busy_ = false;
};

ChildTurns childTurns;

class ChildTurn {
public:
    explicit ChildTurn(const std::stop_token& unwanted) : taken_(childTurns.Take(unwanted)) {}
    ~ChildTurn()
    {
        if (taken_) childTurns.Release();
    }
    ChildTurn(const ChildTurn&) = delete;
    ChildTurn& operator=(const ChildTurn&) = delete;

    bool Taken() const { return taken_; }

private:
    bool taken_;
};

// A descriptor moved above the standard ones (close-on-exec), so that placing the
// standard descriptors in the child can never overwrite it: with 0, 1 or 2 closed
// in the program, a new pipe would take their places.
Descriptor AboveStandard(Descriptor descriptor)
{
    if (descriptor.Get() > 2) return descriptor;
    return Descriptor(fcntl(descriptor.Get(), F_DUPFD_CLOEXEC, 3));
}

struct Pipe {
    Descriptor reading, writing;
};

std::optional<Pipe> AboveStandardPipe()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    Pipe made{AboveStandard(Descriptor(ends[0])), AboveStandard(Descriptor(ends[1]))};
    if (!made.reading.IsOpen() || !made.writing.IsOpen()) return std::nullopt;
    return made;
}

// The few variables of the program's environment the child keeps.
std::vector<std::string> ChildEnvironment()
{
    std::vector<std::string> kept;
    for (const char* name : kKeptEnvironment)
        if (const char* value = std::getenv(name)) kept.push_back(std::string(name) + '=' + value);
    return kept;
}

std::vector<char*> NullTerminated(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// An ignored SIGCHLD (or SA_NOCLDWAIT) inherited from whoever started the program
// makes the kernel reap its children at once, so a child's end could never be
// read. The program has no use of its own for SIGCHLD: it is put back to its
// default, under the turn, before each child is started.
void LetChildrenBeWaitedFor()
{
    struct sigaction current {};
    if (sigaction(SIGCHLD, nullptr, &current) != 0) return;
    if (current.sa_handler != SIG_IGN && (current.sa_flags & SA_NOCLDWAIT) == 0) return;
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(SIGCHLD, &byDefault, nullptr);
}

// A child started and not yet reaped, held through a pidfd, so that no signal and
// no wait can reach another process that has since taken its process id. The
// pidfd calls are made as system calls: the C library's header for them declares
// them without C linkage. One
// that is still running when the object goes is killed and reaped.
class Child {
public:
    // Starts the child with its report on descriptor 3 (placed before the standard
    // descriptors are opened on /dev/null), every signal at its default and none
    // blocked, whatever the program inherited or set, and the kept environment
    // only; none when it could not be started, errno then telling why.
    static std::optional<Child> Spawn(const std::string& program, const std::vector<std::string>& decimals, int report,
                                      unsigned budgetSeconds);

    Child(Child&& other) noexcept : pidfd_(std::move(other.pidfd_)), reaped_(other.reaped_) {}
    Child& operator=(Child&&) = delete;
    ~Child()
    {
        if (!pidfd_.IsOpen() || reaped_) return;
        Kill();
        Reap();
    }

    void Kill() const { syscall(SYS_pidfd_send_signal, pidfd_.Get(), SIGKILL, nullptr, 0); }

    struct End {
        siginfo_t info{};
        double processorSeconds = 0;
        bool known = false; // the wait answered
    };
    // Waits for the child's end and reaps it.
    End Reap();
    // Whether the child has stood stopped (by SIGSTOP, SIGTSTP, …, from outside)
    // for longer than kLongestStop: its stops and continuations are read as they
    // come, without reaping it.
    bool StoppedTooLong();

private:
    explicit Child(Descriptor pidfd) : pidfd_(std::move(pidfd)) {}

    Descriptor pidfd_;
    bool reaped_ = false;
    std::optional<std::chrono::steady_clock::time_point> stoppedSince_;
};

bool Child::StoppedTooLong()
{
    for (;;) {
        siginfo_t info{};
        if (syscall(SYS_waitid, P_PIDFD, pidfd_.Get(), &info, WSTOPPED | WCONTINUED | WNOHANG, nullptr) < 0
            || info.si_pid == 0)
            break;
        if (info.si_code == CLD_STOPPED) stoppedSince_ = std::chrono::steady_clock::now();
        if (info.si_code == CLD_CONTINUED) stoppedSince_.reset();
    }
    return stoppedSince_ && std::chrono::steady_clock::now() - *stoppedSince_ > kLongestStop;
}

std::optional<Child> Child::Spawn(const std::string& program, const std::vector<std::string>& decimals, int report,
                                  unsigned budgetSeconds)
{
    std::vector<std::string> words = FactoringChild::ChildArguments(decimals, getpid(), budgetSeconds);
    std::vector<char*> arguments = NullTerminated(words);
    std::vector<std::string> environment = ChildEnvironment();
    std::vector<char*> variables = NullTerminated(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, report, FactoringChild::kReportDescriptor);
    for (int standard = 0; standard < 3; ++standard)
        posix_spawn_file_actions_addopen(&actions, standard, "/dev/null", O_RDWR, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    LetChildrenBeWaitedFor();
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, arguments.data(), variables.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        errno = failed;
        return std::nullopt;
    }
    // Not yet waited for, the child's process id is still its own, even after it ended.
    Descriptor pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    if (!pidfd.IsOpen()) {
        const int reason = errno;
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        errno = reason;
        return std::nullopt;
    }
    return Child(std::move(pidfd));
}

Child::End Child::Reap()
{
    End end;
    rusage usage{};
    // The C library's waitid gives no resource usage; the system call does.
    while (syscall(SYS_waitid, P_PIDFD, pidfd_.Get(), &end.info, WEXITED, &usage) < 0)
        if (errno != EINTR) return end;
    reaped_ = true;
    end.known = true;
    end.processorSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                         + 1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    return end;
}

// The longest report the numbers can have: a line "prime exponent" per prime
// power, whose primes have at most the numbers' digits in all, and no more
// lines than the numbers have bits.
std::size_t ReportCap(const std::vector<std::string>& decimals)
{
    constexpr std::size_t kLineBeyondItsPrime = 13; // a space, up to 10 digits of exponent, a newline, a digit
    std::size_t cap = 1;
    for (const std::string& decimal : decimals) cap += decimal.size() * (1 + 4 * kLineBeyondItsPrime);
    return cap;
}

enum class ReportEnd { Whole, TooLong, Unwanted, Stopped, Error };

// Reads the child's report until it closes the pipe, no further than cap, no longer
// than the answer is wanted, and no longer than the child stands stopped.
ReportEnd ReadReport(int descriptor, std::size_t cap, const std::stop_token& unwanted, Child& child,
                     std::string& text)
{
    char buffer[4096];
    for (;;) {
        pollfd readable{descriptor, POLLIN, 0};
        const int ready = poll(&readable, 1, kChildLookMilliseconds);
        if (ready < 0 && errno != EINTR) return ReportEnd::Error;
        if (ready <= 0) {
            if (unwanted.stop_requested()) return ReportEnd::Unwanted;
            if (child.StoppedTooLong()) return ReportEnd::Stopped;
            continue;
        }
        const ssize_t step = read(descriptor, buffer, sizeof buffer);
        if (step < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (step < 0) return ReportEnd::Error;
        if (step == 0) return ReportEnd::Whole;
        text.append(buffer, static_cast<std::size_t>(step));
        if (text.size() > cap) return ReportEnd::TooLong;
    }
}

// How the child ended: with its report, or its processor time used up, its memory
// used up, killed from outside, or something else. The budget is spent when the
// child's own processor time, as the kernel accounted it, has reached it (the
// kernel's SIGXCPU at the soft limit, or SIGKILL at the hard one, then ended it); a
// death by any signal before that, SIGXCPU sent by another process included, is a
// kill from outside.
FactoringStatus StatusOfEnd(const Child::End& end, unsigned budgetSeconds)
{
    if (!end.known) return FactoringStatus::Failed;
    if (end.info.si_code == CLD_EXITED) {
        if (end.info.si_status == FactoringChild::kReported) return FactoringStatus::Factored;
        return end.info.si_status == FactoringChild::kOutOfMemory ? FactoringStatus::BeyondBudget
                                                                  : FactoringStatus::Failed;
    }
    if (end.info.si_code != CLD_KILLED && end.info.si_code != CLD_DUMPED) return FactoringStatus::Failed;
    if (end.processorSeconds + kAccountingSlack >= budgetSeconds) return FactoringStatus::BeyondBudget;
    return FactoringStatus::Killed;
}

// Each number has its bits, so their product is below 2^(the sum of them).
unsigned ProductBits(const std::vector<Whole>& numbers)
{
    std::size_t bits = 0;
    for (const Whole& number : numbers) bits += mpz_sizeinbase(number.get_mpz_t(), 2);
    return static_cast<unsigned>(bits);
}

// Why the child's program was not found: it is looked for through /proc.
FactoringStatus NoProgramStatus()
{
    return access("/proc/self/exe", F_OK) != 0 ? FactoringStatus::NoProc : FactoringStatus::NoProgram;
}

// Why a child could not be spawned: a process beyond the user's limit is refused
// with EAGAIN.
FactoringStatus NotStartedStatus(int error)
{
    return error == EAGAIN ? FactoringStatus::NoProcess : FactoringStatus::NotStarted;
}

FactoringAttempt ParsedReport(const std::string& report, const std::vector<Whole>& numbers)
{
    std::optional<FactorList> factors = FactorListText::Parse(report, ProductBits(numbers));
    if (!factors) return {FactoringStatus::Failed, {}};
    return {FactoringStatus::Factored, std::move(*factors)};
}

} // namespace

FactoringAttempt FactoringProcess::Factor(const std::vector<Whole>& numbers, unsigned budgetSeconds,
                                          std::stop_token unwanted)
{
    const ChildTurn turn(unwanted);
    if (!turn.Taken()) return {FactoringStatus::Abandoned, {}};
    std::vector<std::string> decimals;
    for (const Whole& number : numbers) decimals.push_back(number.get_str());
    const std::optional<std::string> program = FactoringChild::ProgramPath();
    if (!program) return {NoProgramStatus(), {}};
    std::optional<Pipe> report = AboveStandardPipe();
    if (!report) return {FactoringStatus::Failed, {}};
    std::optional<Child> child = Child::Spawn(*program, decimals, report->writing.Get(), budgetSeconds);
    const int spawnError = errno;
    report->writing.Close();
    if (!child) return {NotStartedStatus(spawnError), {}};
    std::string text;
    // An exception leaves the child to its destructor, which kills and reaps it.
    const ReportEnd reportEnd = ReadReport(report->reading.Get(), ReportCap(decimals), unwanted, *child, text);
    report->reading.Close();
    if (reportEnd != ReportEnd::Whole) child->Kill();
    const Child::End end = child->Reap();
    const double used = end.processorSeconds;
    if (reportEnd == ReportEnd::Unwanted) return {FactoringStatus::Abandoned, {}, used};
    // Stopped from outside, it is ended as a kill from outside would end it.
    if (reportEnd == ReportEnd::Stopped) return {FactoringStatus::Killed, {}, used};
    if (reportEnd != ReportEnd::Whole) return {FactoringStatus::Failed, {}, used};
    const FactoringStatus status = StatusOfEnd(end, budgetSeconds);
    if (status != FactoringStatus::Factored) return {status, {}, used};
    FactoringAttempt attempt = ParsedReport(text, numbers);
    attempt.processorSeconds = used;
    return attempt;
}
