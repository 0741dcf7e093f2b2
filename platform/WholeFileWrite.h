// Replacing a file whole: the bytes go into a temporary file beside it, which takes
// the file's place only once every byte was written and flushed. Any failure on the
// way (a full disk, a size limit, a folder that cannot hold it) leaves the old file
// as it was and no temporary file behind, and says why.
//
// Each write goes straight to the file, unbuffered, so no failure can hide in a
// buffer flushed only when the file is put in place.
#pragma once

#include <QByteArray>
#include <QString>

// True once fileName holds exactly bytes; otherwise false and why in error.
bool WriteWholeFile(const QString& fileName, const QByteArray& bytes, QString& error);
