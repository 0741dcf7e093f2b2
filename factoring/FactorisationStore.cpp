// Finding the cache directory, reading a record as the untrusted input it is,
// writing one whole, and sweeping away what writers that ended mid-write left.
#include "factoring/FactorisationStore.h"

#include "factoring/Descriptor.h"
#include "platform/DescriptorRead.h"
#include "platform/DescriptorWrite.h"
#include "numbertheory/FactorListText.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// Why a record is refused, as the console says it.
constexpr char kSymbolicLink[] = "it is a symbolic link";
constexpr char kUnopenable[] = "it cannot be opened";
constexpr char kNotRegular[] = "it is not a regular file";
constexpr char kTooLong[] = "it is longer than any record of its number";
constexpr char kUnreadable[] = "it cannot be read";
constexpr char kNotAList[] = "it is not a factor list of its number";

constexpr std::string_view kTemporaryPrefix = ".mersenne-";
// The note of a spent budget: its header and one short line.
constexpr std::uint64_t kLongestBudgetNote = 64;

// The longest record of 2^n − 1: its header, and fewer than n lines (FactorListText's
// bound), whose primes have fewer than 0.302·n digits plus one per line in all, and
// whose exponents have at most 10 digits each, with a space and a newline per line:
// below 64 + 16·n bytes.
std::uint64_t LongestRecord(unsigned exponent)
{
    return 64 + 16 * std::uint64_t{exponent};
}

std::string HeaderOf(unsigned exponent)
{
    return "2^" + std::to_string(exponent) + "-1\n";
}

bool IsAbsolute(const char* path)
{
    return path && path[0] == '/';
}

constexpr char kNotAFolder[] = "something other than a folder stands in its place";
constexpr char kNoPermission[] = "it may not be written to or searched";
constexpr char kNoBase[] = "the folder it belongs in does not exist";
constexpr char kUnmakeable[] = "it cannot be made";
constexpr char kNoHome[] = "neither XDG_CACHE_HOME nor HOME names an absolute folder";

bool IsDirectory(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The folders of path below base, which exists, each made private to the user and
// usable by them whatever the umask (mkdir's mode passes through it); base itself
// is never made.
bool MakeDirectoriesBelow(const std::string& base, const std::string& path)
{
    if (!IsDirectory(base) || !path.starts_with(base + '/')) return false;
    for (std::size_t slash = path.find('/', base.size() + 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) == 0)
            chmod(prefix.c_str(), 0700);
        else if (errno != EEXIST)
            return false;
        if (slash == std::string::npos) return true;
    }
}

// A folder of the user's own that they may not use, as a umask of 777 left one an
// earlier run made, is given back its owner's rights.
void RepairOwnFolder(const std::string& path, const struct stat& status)
{
    if (status.st_uid == geteuid() && (status.st_mode & S_IRWXU) != S_IRWXU) chmod(path.c_str(), status.st_mode | S_IRWXU);
}

std::string ParentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Reads an open file whole when it is a regular file of at most `longest` bytes;
// why not, or null. A file that grew past its limit since fstat is refused as well.
const char* ReadRegularFile(int descriptor, std::uint64_t longest, std::string& text)
{
    struct stat status {};
    if (fstat(descriptor, &status) != 0) return kUnreadable;
    if (!S_ISREG(status.st_mode)) return kNotRegular;
    if (static_cast<std::uint64_t>(status.st_size) > longest) return kTooLong;
    switch (ReadAll(descriptor, static_cast<std::size_t>(longest), text)) {
    case ReadEnd::Whole: return nullptr;
    case ReadEnd::TooLong: return kTooLong;
    case ReadEnd::Error: return kUnreadable;
    }
    return kUnreadable;
}

FactorisationStore::Loaded Refused(const char* why)
{
    return {std::nullopt, why};
}

// Locks a writer's new temporary file for the writer's lifetime; false when a sweep
// removed the file before the lock was taken (or holds it now).
bool LockedWhileNamed(int descriptor)
{
    struct stat status {};
    return flock(descriptor, LOCK_EX | LOCK_NB) == 0 && fstat(descriptor, &status) == 0 && status.st_nlink > 0;
}

// Renames a temporary file over the record, over an empty directory in its place too.
bool PlaceRecord(const std::string& temporary, const std::string& record)
{
    if (rename(temporary.c_str(), record.c_str()) == 0) return true;
    return errno == EISDIR && rmdir(record.c_str()) == 0 && rename(temporary.c_str(), record.c_str()) == 0;
}

// ".mersenne-<n>-XXXXXX", as Store names its temporary files.
bool IsTemporaryName(std::string_view name)
{
    if (!name.starts_with(kTemporaryPrefix)) return false;
    name.remove_prefix(kTemporaryPrefix.size());
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || name.size() - dash - 1 != 6) return false;
    return std::ranges::all_of(name.substr(0, dash), [](char c) { return c >= '0' && c <= '9'; });
}

// A temporary file that nobody holds locked was left by a writer that has ended:
// removed, unless its name has meanwhile come to stand for another file.
void RemoveIfAbandoned(int directory, const char* name)
{
    const Descriptor descriptor(openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!descriptor.IsOpen()) return;
    struct stat opened {}, named {};
    if (fstat(descriptor.Get(), &opened) == 0 && S_ISREG(opened.st_mode)
        && flock(descriptor.Get(), LOCK_EX | LOCK_NB) == 0 && fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0
        && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        unlinkat(directory, name, 0);
}

// The folder that must exist for the user's cache directory to be made: the
// parent of $XDG_CACHE_HOME (which the base directory rules let a program make),
// else $HOME itself, which is never made.
std::string UserBase()
{
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); IsAbsolute(cache)) return ParentOf(cache);
    if (const char* home = std::getenv("HOME"); IsAbsolute(home)) return home;
    return {};
}

} // namespace

std::string FactorisationStore::UserDirectory()
{
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); IsAbsolute(cache)) return std::string(cache) + "/orvalis";
    if (const char* home = std::getenv("HOME"); IsAbsolute(home)) return std::string(home) + "/.cache/orvalis";
    return {};
}

FactorisationStore FactorisationStore::User()
{
    return FactorisationStore(UserDirectory(), UserBase());
}

FactorisationStore::FactorisationStore(std::string directory, std::string base)
    : directory_(std::move(directory)), base_(base.empty() ? ParentOf(directory_) : std::move(base))
{
    while (base_.size() > 1 && base_.ends_with('/')) base_.pop_back();
}

bool FactorisationStore::MakeDirectory() const
{
    return IsDirectory(directory_) || MakeDirectoriesBelow(base_, directory_);
}

const char* FactorisationStore::Unusable() const
{
    if (directory_.empty()) return kNoHome;
    struct stat status {};
    if (lstat(directory_.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) RepairOwnFolder(directory_, status);
    if (stat(directory_.c_str(), &status) == 0) {
        if (!S_ISDIR(status.st_mode)) return kNotAFolder;
        return access(directory_.c_str(), W_OK | X_OK) == 0 ? nullptr : kNoPermission;
    }
    if (errno == ENOTDIR) return kNotAFolder;
    if (errno == EACCES) return kNoPermission;
    if (!IsDirectory(base_)) return kNoBase;
    if (!MakeDirectoriesBelow(base_, directory_)) return errno == EACCES ? kNoPermission : kUnmakeable;
    return access(directory_.c_str(), W_OK | X_OK) == 0 ? nullptr : kNoPermission;
}

std::string FactorisationStore::RecordPath(unsigned exponent) const
{
    return directory_ + "/mersenne-" + std::to_string(exponent) + ".txt";
}

FactorisationStore::Loaded FactorisationStore::Load(unsigned exponent) const
{
    if (directory_.empty()) return {};
    const Descriptor descriptor(open(RecordPath(exponent).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!descriptor.IsOpen()) {
        // A folder that cannot hold records is no record's fault: Unusable says so.
        if (errno == ENOENT || errno == ENOTDIR) return {};
        if (errno == EACCES && access(directory_.c_str(), X_OK) != 0) return {};
        return Refused(errno == ELOOP ? kSymbolicLink : kUnopenable);
    }
    std::string text;
    if (const char* const unread = ReadRegularFile(descriptor.Get(), LongestRecord(exponent), text))
        return Refused(unread);
    std::string_view body(text);
    const std::string header = HeaderOf(exponent);
    if (!body.starts_with(header)) return Refused(kNotAList);
    body.remove_prefix(header.size());
    std::optional<FactorList> claim = FactorListText::Parse(body, exponent);
    if (!claim) return Refused(kNotAList);
    return {std::move(claim), nullptr};
}

// The record goes to disk without fsync: one cut short by a crash of the machine
// is refused when read and replaced, as any other record that fails would be.
bool FactorisationStore::Store(unsigned exponent, const FactorList& factors) const
{
    return Place(exponent, RecordPath(exponent), HeaderOf(exponent) + FactorListText::Format(factors));
}

std::string FactorisationStore::BudgetPath(unsigned exponent) const
{
    return directory_ + "/mersenne-" + std::to_string(exponent) + ".budget";
}

// "2^n-1\nbeyond S s\n": S seconds of processor time did not factor it.
bool FactorisationStore::StoreBudgetSpent(unsigned exponent, unsigned seconds) const
{
    return Place(exponent, BudgetPath(exponent), HeaderOf(exponent) + "beyond " + std::to_string(seconds) + " s\n");
}

std::optional<unsigned> FactorisationStore::BudgetSpent(unsigned exponent) const
{
    if (directory_.empty()) return std::nullopt;
    const Descriptor descriptor(open(BudgetPath(exponent).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!descriptor.IsOpen()) return std::nullopt;
    std::string text;
    if (ReadRegularFile(descriptor.Get(), kLongestBudgetNote, text) != nullptr) return std::nullopt;
    std::string_view body(text);
    const std::string header = HeaderOf(exponent) + "beyond ";
    if (!body.starts_with(header) || !body.ends_with(" s\n")) return std::nullopt;
    body = body.substr(header.size(), body.size() - header.size() - 3);
    if (body.empty() || body.size() > 9 || !std::ranges::all_of(body, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return static_cast<unsigned>(std::stoul(std::string(body)));
}

bool FactorisationStore::Place(unsigned exponent, const std::string& path, const std::string& text) const
{
    if (directory_.empty() || !MakeDirectory()) return false;
    std::string temporary = directory_ + '/' + std::string(kTemporaryPrefix) + std::to_string(exponent) + "-XXXXXX";
    const Descriptor descriptor(mkostemp(temporary.data(), O_CLOEXEC)); // the lock goes with it, after the rename
    if (!descriptor.IsOpen()) return false;
    const bool placed = LockedWhileNamed(descriptor.Get()) && WriteWhole(descriptor.Get(), text) == 0
                     && PlaceRecord(temporary, path);
    if (!placed) unlink(temporary.c_str());
    return placed;
}

void FactorisationStore::SweepAbandoned() const
{
    if (directory_.empty()) return;
    DIR* const directory = opendir(directory_.c_str());
    if (!directory) return;
    while (const dirent* entry = readdir(directory))
        if (IsTemporaryName(entry->d_name)) RemoveIfAbandoned(dirfd(directory), entry->d_name);
    closedir(directory);
}
