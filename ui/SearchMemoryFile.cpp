// Reading and writing the remembered places' file: a bounded read that never
// follows a link or waits on a FIFO, a strict parse, and a write that replaces the
// file only once it is complete.
#include "ui/SearchMemoryFile.h"

#include "platform/SmallFileRead.h"
#include "platform/WholeFileWrite.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace {

// Maps the two remembered places to INI text and back. Read has ReadSmallFile fetch the bytes,
// then collects each section's raw values, and only after the last line are the ranges checked and
// the two places reconciled. Write removes the file when no place is left and composes it anew
// otherwise. The object holds just the file's name, so a caller that adds a place goes through
// Read, Places::Reached and Write, and checks readOnly itself in between.
const QByteArray kFurthestSection = "Furthest";
const QByteArray kLastSection = "LastSearch";

// A whole number of at most nine digits within [lowest, highest].
std::optional<int> wholeIn(const QByteArray& text, int lowest, int highest)
{
    // Nine digits at most keep toInt from overflowing: 999999999 still fits a 32-bit int. Leading
    // zeros count towards the nine.
    if (text.isEmpty() || text.size() > 9) return std::nullopt;
    // toInt alone would also accept a sign, so "+5" is refused here.
    for (const char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    const int number = text.toInt();
    if (number < lowest || number > highest) return std::nullopt;
    return number;
}

// One section's keys as read; a key given twice makes the file junk.
struct SectionValues {
    std::optional<QByteArray> exponent;
    std::optional<QByteArray> workers;
    // One key is enough, so a section with only Exponent counts as present and placeOf refuses it
    // instead of taking it as absent.
    bool seen() const { return exponent || workers; }
};

bool setOnce(std::optional<QByteArray>& key, const QByteArray& value)
{
    // Presence is tested, not content: "Exponent=" with nothing after it already counts as given.
    if (key) return false;
    key = value;
    return true;
}

// The place of a section, or nothing when the section is absent; false when it is
// present but not a valid place.
bool placeOf(const SectionValues& values, int highestWorkers, std::optional<TSearchMemoryFile::Place>& place)
{
    if (!values.seen()) return true;
    if (!values.exponent || !values.workers) return false;
    const auto exponent = wholeIn(*values.exponent, 1, TSearchMemoryFile::kHighestExponent);
    const auto workers = wholeIn(*values.workers, 1, highestWorkers);
    if (!exponent || !workers) return false;
    place = TSearchMemoryFile::Place{*exponent, *workers};
    return true;
}

// Parses text strictly; false for anything but our sections, keys, blank lines and
// comments.
bool parse(const QByteArray& text, int highestWorkers, TSearchMemoryFile::Places& places)
{
    if (text.contains('\0')) return false;
    SectionValues furthest, last;
    SectionValues* section = nullptr;
    bool inOther = false;
    for (const QByteArray& rawLine : text.split('\n')) {
        // Trimming also drops the '\r' of CRLF line ends.
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            if (!line.endsWith(']')) return false;
            const QByteArray name = line.mid(1, line.size() - 2).trimmed();
            // A section name met again goes on filling the same values, so its two keys may stand
            // under separate headers.
            section = name == kFurthestSection ? &furthest : name == kLastSection ? &last : nullptr;
            inOther = section == nullptr;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // This stands before the skip of other sections, so a line without a key and '=' makes the
        // file junk there too.
        if (equals <= 0) return false;
        if (inOther) continue;
        if (!section) return false;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        // An unknown key passes both tests and is ignored; the next write drops it.
        if (key == "Exponent" && !setOnce(section->exponent, value)) return false;
        if (key == "Workers" && !setOnce(section->workers, value)) return false;
    }
    if (!placeOf(furthest, highestWorkers, places.furthest) || !placeOf(last, highestWorkers, places.last))
        return false;
    // The order matters: last is filled first, so the next line may dereference it whenever
    // furthest is set. With only LastSearch at 140, furthest becomes 140; with furthest 140 and
    // last 2204, both become 2204.
    if (!places.last) places.last = places.furthest;
    if (!places.furthest || places.last->exponent > places.furthest->exponent) places.furthest = places.last;
    return true;
}

QByteArray sectionText(const QByteArray& name, const TSearchMemoryFile::Place& place)
{
    return '[' + name + "]\nExponent=" + QByteArray::number(place.exponent) + "\nWorkers="
           + QByteArray::number(place.workers) + '\n';
}

} // namespace

void TSearchMemoryFile::Places::Reached(const Place& place)
{
    last = place;
    // At an equal exponent the newer worker count wins: 2204 with 2 workers, reached again with 4,
    // becomes 2204 with 4.
    if (!furthest || place.exponent >= furthest->exponent) furthest = place;
}

TSearchMemoryFile::TSearchMemoryFile(QString file) : file_(std::move(file)) {}

TSearchMemoryFile::Reading TSearchMemoryFile::Read(int highestWorkers) const
{
    const SmallFile file = ReadSmallFile(file_, kLargestFile);
    Reading reading;
    reading.readOnly = file.readOnly;
    reading.error = file.error;
    switch (file.state) {
    case SmallFile::State::Absent: return reading;
    case SmallFile::State::NotRegular: reading.state = State::NotRegular; return reading;
    case SmallFile::State::Unreadable: reading.state = State::Unreadable; return reading;
    case SmallFile::State::Read: break;
    }
    reading.state = parse(file.bytes, highestWorkers, reading.places) ? State::Read : State::Junk;
    // parse may have filled furthest before last proved invalid.
    if (reading.state == State::Junk) reading.places = {};
    return reading;
}

TSearchMemoryFile::Writing TSearchMemoryFile::Write(const Places& places) const
{
    const QFileInfo info(file_);
    // exists() follows a link and is false for a dangling one, hence the separate isSymLink().
    const bool present = info.exists() || info.isSymLink();
    if (present && (info.isSymLink() || !info.isFile()) && !QFile::remove(file_))
        return {false, QStringLiteral("it is not a regular file and cannot be removed")};
    return places.empty() ? Remove() : Replace(places);
}

TSearchMemoryFile::Writing TSearchMemoryFile::Remove() const
{
    // A file already absent counts as success.
    if (!QFileInfo::exists(file_) || QFile::remove(file_)) return {true, {}};
    return {false, QFile(file_).errorString()};
}

TSearchMemoryFile::Writing TSearchMemoryFile::Replace(const Places& places) const
{
    if (!QDir().mkpath(QFileInfo(file_).absolutePath())) return {false, QStringLiteral("its folder cannot be made")};
    QByteArray text;
    if (places.furthest) text += sectionText(kFurthestSection, *places.furthest);
    if (places.last) text += (text.isEmpty() ? "" : "\n") + sectionText(kLastSection, *places.last);
    QString error;
    if (!WriteWholeFile(file_, text, error)) return {false, error};
    return {true, {}};
}
