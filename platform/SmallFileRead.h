// Reading a small file of the program's own (its settings, its checkpoint) as the
// untrusted input it is: opened without following a link, without blocking on a
// FIFO and without becoming a terminal's controller; read only when it is a
// regular file of at most `largest` bytes, and never past that.
#pragma once

#include <QByteArray>
#include <QString>

struct SmallFile {
    enum class State {
        Absent,     // nothing at the path
        Read,       // bytes holds it whole
        NotRegular, // a link, a FIFO, a folder, or larger than asked
        Unreadable, // it could not be opened or read: error says why
    };
    State state = State::Absent;
    QByteArray bytes;
    bool readOnly = false; // a regular file its owner may not write
    QString error;
};

SmallFile ReadSmallFile(const QString& path, qint64 largest);
