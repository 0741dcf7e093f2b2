// The parent's side of the factoring child: its command line and where its program
// is.
#include "factoring/FactoringChild.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace {

constexpr char kProgramName[] = "orvalis-factoring-child";

// An executable regular file at path.
bool IsProgram(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

} // namespace

std::vector<std::string> FactoringChild::ChildArguments(const std::vector<std::string>& decimals, pid_t parent,
                                                        unsigned budgetSeconds)
{
    std::vector<std::string> words{kProgramName, std::to_string(parent), std::to_string(budgetSeconds)};
    words.insert(words.end(), decimals.begin(), decimals.end());
    return words;
}

// The running program is named by the kernel, not by its command line or its
// environment, which its starter chose.
std::optional<std::string> FactoringChild::ProgramPath()
{
    std::array<char, 4096> running{};
    const ssize_t length = readlink("/proc/self/exe", running.data(), running.size() - 1);
    if (length <= 0 || static_cast<std::size_t>(length) >= running.size() - 1) return std::nullopt;
    const std::string program(running.data(), static_cast<std::size_t>(length));
    const std::string folder = program.substr(0, program.rfind('/'));
    for (const std::string& candidate : {folder + "/" + kProgramName, folder + "/../libexec/orvalis/" + kProgramName})
        if (IsProgram(candidate)) return candidate;
    return std::nullopt;
}
