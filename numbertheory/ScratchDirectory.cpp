// Making, entering, leaving and removing the scratch directories.
#include "numbertheory/ScratchDirectory.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

namespace {

// The process id comes straight after this prefix, where ProcessEnded reads it back.
const std::string kPrefix = "orvalis-factor-";

std::vector<std::string> Parents()
{
    std::vector<std::string> parents{"/dev/shm"};
    if (const char* temporary = std::getenv("TMPDIR")) parents.emplace_back(temporary);
    parents.emplace_back("/tmp");
    return parents;
}

bool ProcessEnded(const std::string& name)
{
    const long pid = std::strtol(name.c_str() + kPrefix.size(), nullptr, 10);
    // Signal 0 only probes: ESRCH means no such process, while EPERM means one that lives under
    // another user, so its directory stays. A name without digits parses as 0 and is refused.
    return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// The directories of processes that ended while factoring.
void RemoveAbandoned()
{
    for (const std::string& parent : Parents()) {
        std::error_code error;
        // With the error code, a parent that does not exist gives an empty loop instead of an
        // exception.
        for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(kPrefix) && ProcessEnded(name)) std::filesystem::remove_all(entry.path(), error);
        }
    }
}

} // namespace

ScratchDirectory::ScratchDirectory()
{
    static std::once_flag cleaned;
    std::call_once(cleaned, RemoveAbandoned);
    // Must precede chdir, which would otherwise move every thread of the process.
    if (unshare(CLONE_FS) != 0) return;
    previous_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (previous_ < 0) return;
    for (const std::string& parent : Parents()) {
        std::string pattern = parent + "/" + kPrefix + std::to_string(getpid()) + "-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so pattern then holds the real path.
        if (mkdtemp(pattern.data()) && chdir(pattern.c_str()) == 0) {
            path_ = pattern;
            return;
        }
    }
}

ScratchDirectory::~ScratchDirectory()
{
    if (previous_ >= 0) {
        if (fchdir(previous_) != 0) {
            // nothing of the search depends on this thread's directory
        }
        close(previous_);
    }
    // rmdir removes only an empty directory; one still holding files waits for a later process's
    // RemoveAbandoned.
    if (!path_.empty()) rmdir(path_.c_str());
}
