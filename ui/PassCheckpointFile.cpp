// Reading, writing and removing a checkpoint's file (see PassCheckpointFile.h).
#include "ui/PassCheckpointFile.h"

#include "platform/SmallFileRead.h"
#include "platform/WholeFileWrite.h"
#include "search/PassCheckpoint.h"
#include "ui/SearchEngine.h"

#include <QFile>

#include <utility>

namespace {

// Gives an empty result both for a file that is absent and for one that cannot be read or parsed;
// present tells them apart, since only the Absent state leaves it false.
std::optional<PassCheckpoint> Read(const QString& file, bool& present)
{
    const SmallFile read = ReadSmallFile(file, static_cast<qint64>(PassCheckpoint::kLargestText));
    present = read.state != SmallFile::State::Absent;
    if (read.state != SmallFile::State::Read) return std::nullopt;
    return PassCheckpoint::Parse(read.bytes.toStdString());
}

} // namespace

PassCheckpointFile::PassCheckpointFile(QString file) : file_(std::move(file)) {}

std::optional<std::string> PassCheckpointFile::GoOn(SearchEngine& engine, int exponent, int workers,
                                                    const std::string& resumed) const
{
    bool present = false;
    const std::optional<PassCheckpoint> checkpoint = Read(file_, present);
    // Absence has to be tested before the empty checkpoint: in the other order a search with no
    // file yet would be told that its file is not a checkpoint.
    if (!present) return std::nullopt;
    if (!checkpoint) return "is not a checkpoint of this program";
    // A checkpoint of n = 31 with 1 worker, asked for 31 with 4, ends here as "is of n = 31 with 1
    // worker, not of …": its slices were cut for another number of workers.
    if (checkpoint->n != exponent || checkpoint->Workers() != workers)
        return "is of n = " + std::to_string(checkpoint->n) + " with " + std::to_string(checkpoint->Workers())
             + (checkpoint->Workers() == 1 ? " worker" : " workers") + ", not of " + resumed;
    // The engine makes its own checks of version and slices, and its refusal is passed on
    // unchanged.
    return engine.GoOnFrom(*checkpoint);
}

std::optional<std::string> PassCheckpointFile::Keep(const SearchEngine& engine) const
{
    const std::optional<PassCheckpoint> checkpoint = engine.Checkpoint();
    // A pass without a state to keep is no failure, and the file stays as it was.
    if (!checkpoint) return std::nullopt;
    QString error;
    if (WriteWholeFile(file_, QByteArray::fromStdString(checkpoint->Text()), error)) return std::nullopt;
    return "cannot be written (" + error.toStdString() + ")";
}

void PassCheckpointFile::PassOver(int exponent) const
{
    bool present = false;
    const std::optional<PassCheckpoint> checkpoint = Read(file_, present);
    // The number of workers does not matter here. A file that does not parse, or one of another
    // exponent, is left in place.
    if (checkpoint && checkpoint->n == exponent) QFile::remove(file_);
}
