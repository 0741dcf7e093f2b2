// Each limit is raised within its hard limit, or refused; the needs are generous
// beside what a run of either program was seen to use, so that no pass runs short.
#include "app/ProcessLimits.h"

#include "platform/DescriptorWrite.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kLimitRefused = 1;

struct Need {
    int resource;
    rlim_t least;
    const char* what;  // the limit in words
    const char* flag;  // ulimit's option for it
    rlim_t unit;       // of ulimit's figures, in the limit's own unit
    const char* units; // ulimit's figures in words
};

// The processes limit counts every thread and process of the user: the workers
// (up to 64), the toolkit's and the factoring's threads, and the factoring child.
constexpr Need kNeeds[] = {
    {RLIMIT_NOFILE, 64, "open files", "-n", 1, ""},
    {RLIMIT_STACK, rlim_t{1} << 20, "main thread's stack", "-s", 1024, " KB"},
    {RLIMIT_NPROC, 128, "processes", "-u", 1, ""},
};

// The refusal is put together in static storage and written with write(2)
// (WriteWhole): under
// a small stack limit stdio's unbuffered standard error would take kilobytes of
// stack for its own buffer and crash on the very line that explains.
class Refusal {
public:
    Refusal& operator<<(const char* text)
    {
        const std::size_t length = std::min(std::strlen(text), sizeof(text_) - length_);
        std::memcpy(text_ + length_, text, length);
        length_ += length;
        return *this;
    }
    Refusal& operator<<(unsigned long long number)
    {
        length_ = static_cast<std::size_t>(std::to_chars(text_ + length_, text_ + sizeof(text_), number).ptr - text_);
        return *this;
    }
    void Write() const { WriteWhole(STDERR_FILENO, {text_, length_}); }

private:
    static inline char text_[512];
    std::size_t length_ = 0;
};

void Fit(const Need& need, const char* program)
{
    if (need.resource == RLIMIT_NPROC && geteuid() == 0) return; // the superuser is not held to it
    rlimit limit{};
    if (getrlimit(need.resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= need.least) return;
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= need.least) {
        limit.rlim_cur = need.least;
        if (setrlimit(need.resource, &limit) == 0) return;
    }
    Refusal refusal;
    refusal << program << ": the limit of the " << need.what << " (ulimit " << need.flag << ") is "
            << static_cast<unsigned long long>(limit.rlim_cur / need.unit) << need.units << ", below the "
            << static_cast<unsigned long long>(need.least / need.unit) << need.units
            << " it needs; raise it and start again\n";
    refusal.Write();
    _exit(kLimitRefused);
}

} // namespace

void FitProcessLimits(const char* program)
{
    for (const Need& need : kNeeds) Fit(need, program);
}
