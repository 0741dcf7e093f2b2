// The temporary file is QSaveFile's, opened unbuffered; a failing write returns
// before commit(), so only a complete file is renamed into place.
#include "platform/WholeFileWrite.h"

#include <QSaveFile>

bool WriteWholeFile(const QString& fileName, const QByteArray& bytes, QString& error)
{
    QSaveFile file(fileName);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = file.errorString();
        return false;
    }
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 wrote = file.write(bytes.constData() + written, bytes.size() - written);
        if (wrote <= 0) {
            error = file.errorString();
            return false; // the temporary file goes with file, never put in place
        }
        written += wrote;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
