// The file of the window's remembered places: the furthest exponent a search
// reached and where the last one stopped, each with its workers, as a small INI
// text:
//
//   [Furthest]
//   Exponent=2204
//   Workers=2
//
//   [LastSearch]
//   Exponent=140
//   Workers=4
//
// A file holding only one of them has that place as both, and a last stop past
// the furthest is the furthest too.
//
// The file is untrusted input: it is opened without following a link or blocking on
// a FIFO, and read only when it is a regular file of at most kLargestFile bytes;
// any line that is not a section, a comment or a key, a NUL, or a value out of range
// makes it junk, obeyed in nothing. It is written whole into a temporary file that
// replaces it only once every byte and the flush succeeded, so a failed write leaves
// the old file as it was; a link or anything else not a regular file is removed
// first, never written through. A file without its owner's write permission is the
// user's wish: it is read and offered, never replaced.
#pragma once

#include <QString>

#include <optional>

class TSearchMemoryFile {
public:
    struct Place {
        int exponent;
        int workers;
        bool operator==(const Place&) const = default;
    };
    struct Places {
        std::optional<Place> furthest;
        std::optional<Place> last;
        // A search reached place: it is the last stop, and the furthest unless the
        // furthest is further.
        void Reached(const Place& place);
        bool empty() const { return !furthest && !last; }
    };

    enum class State {
        Absent,     // no file: nothing remembered
        Read,       // the places it holds (none, for a file of blank lines)
        NotRegular, // a link, a FIFO, a folder, or larger than kLargestFile
        Unreadable, // it could not be opened or read
        Junk,       // not our INI text, or values out of range
    };
    struct Reading {
        State state = State::Absent;
        Places places;
        bool readOnly = false; // a regular file its owner may not write
        QString error;         // why it could not be read
    };
    struct Writing {
        bool done = false;
        QString error; // why it was not
    };

    // The highest exponent taken from the file, as the console's --from takes.
    static constexpr int kHighestExponent = 8192;
    static constexpr qint64 kLargestFile = 4096;

    explicit TSearchMemoryFile(QString file);

    const QString& Name() const { return file_; }
    Reading Read(int highestWorkers) const;
    // Writes places, or removes the file when there are none.
    Writing Write(const Places& places) const;

private:
    Writing Replace(const Places& places) const;
    Writing Remove() const;

    QString file_;
};
