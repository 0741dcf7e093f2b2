// The bounded read of a small file (see SmallFileRead.h).
#include "platform/SmallFileRead.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

SmallFile ReadSmallFile(const QString& path, qint64 largest)
{
    SmallFile file;
    const QByteArray name = QFile::encodeName(path);
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        if (errno == ENOENT) return file;
        file.state = errno == ELOOP || errno == ENXIO ? SmallFile::State::NotRegular : SmallFile::State::Unreadable;
        file.error = lastError();
        return file;
    }
    struct stat status{};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > largest) {
        ::close(descriptor);
        file.state = SmallFile::State::NotRegular;
        return file;
    }
    file.readOnly = (status.st_mode & S_IWUSR) == 0;
    QByteArray bytes(largest + 1, '\0');
    qsizetype length = 0;
    while (length < bytes.size()) {
        const ssize_t got = ::read(descriptor, bytes.data() + length, static_cast<size_t>(bytes.size() - length));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            file.state = SmallFile::State::Unreadable;
            file.error = lastError();
            ::close(descriptor);
            return file;
        }
        if (got == 0) break;
        length += got;
    }
    ::close(descriptor);
    if (length > largest) {
        file.state = SmallFile::State::NotRegular;
        return file;
    }
    bytes.truncate(length);
    file.bytes = std::move(bytes);
    file.state = SmallFile::State::Read;
    return file;
}
