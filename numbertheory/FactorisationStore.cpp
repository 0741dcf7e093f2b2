// Finding the cache directory, reading a record, writing one atomically.
#include "numbertheory/FactorisationStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// A record is a few kilobytes at most (the primes of 2^n − 1 have n bits in all):
// anything longer is not one of ours.
constexpr std::streamsize kLongestRecord = 1 << 20;

// Written as the first line of a record and compared on loading, so a file holding another
// exponent's factors is refused; for 11 it is "2^11-1".
std::string HeaderOf(unsigned exponent)
{
    return "2^" + std::to_string(exponent) + "-1";
}

bool IsAbsolute(const char* path)
{
    return path && path[0] == '/';
}

// mkdir -p, each directory private to the user.
bool MakeDirectories(const std::string& path)
{
    // Starts past the leading slash, so "/home/u/.cache" makes "/home", "/home/u", then the whole
    // path, where find gives npos and the loop ends.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

bool WriteWhole(int descriptor, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t step = write(descriptor, text.data() + written, text.size() - written);
        // A signal arrived before any byte was written, so the same range is tried again.
        if (step < 0 && errno == EINTR) continue;
        if (step <= 0) return false;
        written += static_cast<std::size_t>(step);
    }
    return true;
}

} // namespace

std::string FactorisationStore::UserDirectory()
{
    // An unset or relative value falls through to HOME; with HOME as /home/u the result is
    // /home/u/.cache/orvalis.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); IsAbsolute(cache)) return std::string(cache) + "/orvalis";
    if (const char* home = std::getenv("HOME"); IsAbsolute(home)) return std::string(home) + "/.cache/orvalis";
    return {};
}

FactorisationStore::FactorisationStore(std::string directory) : directory_(std::move(directory)) {}

std::string FactorisationStore::RecordPath(unsigned exponent) const
{
    return directory_ + "/mersenne-" + std::to_string(exponent) + ".txt";
}

std::optional<FactorList> FactorisationStore::Load(unsigned exponent) const
{
    if (directory_.empty()) return std::nullopt;
    std::ifstream file(RecordPath(exponent));
    std::string text(static_cast<std::size_t>(kLongestRecord), '\0');
    file.read(text.data(), kLongestRecord);
    // A full buffer means the file is at least as long as the limit. A missing file reads zero
    // bytes and fails at the header below.
    if (file.gcount() >= kLongestRecord) return std::nullopt;
    text.resize(static_cast<std::size_t>(file.gcount()));
    std::istringstream lines(text);
    std::string header;
    if (!std::getline(lines, header) || header != HeaderOf(exponent)) return std::nullopt;
    FactorList factors;
    std::string prime;
    unsigned power = 0;
    while (lines >> prime >> power) {
        PrimePower entry{0, power};
        if (entry.prime.set_str(prime, 10) != 0) return std::nullopt;
        factors.push_back(std::move(entry));
    }
    // The normal end is running out of text while looking for another prime. Stopping earlier, as
    // on a power that is not a number, refuses the whole record.
    if (!lines.eof() || factors.empty()) return std::nullopt;
    return factors;
}

bool FactorisationStore::Store(unsigned exponent, const FactorList& factors) const
{
    if (directory_.empty() || !MakeDirectories(directory_)) return false;
    std::string text = HeaderOf(exponent) + '\n';
    for (const PrimePower& power : factors) text += power.prime.get_str() + ' ' + std::to_string(power.exponent) + '\n';
    // In the same directory as the record, so the rename stays within one file system and replaces
    // the old record in one step. mkostemp fills in the X's in place.
    std::string temporary = directory_ + "/.mersenne-" + std::to_string(exponent) + "-XXXXXX";
    const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) return false;
    // The data must reach the disk before the rename, or a crash could leave the record's name on
    // incomplete contents.
    const bool written = WriteWhole(descriptor, text) && fsync(descriptor) == 0;
    // Closed even after a failed write, so the descriptor does not leak.
    const bool closed = close(descriptor) == 0;
    if (written && closed && rename(temporary.c_str(), RecordPath(exponent).c_str()) == 0) return true;
    // Reached by every failure after the temporary file was made; the previous record is still
    // untouched.
    unlink(temporary.c_str());
    return false;
}
