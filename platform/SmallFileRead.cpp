// The bounded read of a small file (see SmallFileRead.h).
#include "platform/SmallFileRead.h"

#include "platform/DescriptorRead.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Call it before close or another call that may overwrite errno.
QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

SmallFile ReadSmallFile(const QString& path, qint64 largest)
{
    SmallFile file;
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW refuses a link only as the last path component; O_NONBLOCK lets a FIFO open at
    // once, so that fstat can turn it down.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        if (errno == ENOENT) return file;
        // ELOOP means a link at the path's end; ENXIO comes from a socket, for instance.
        file.state = errno == ELOOP || errno == ENXIO ? SmallFile::State::NotRegular : SmallFile::State::Unreadable;
        file.error = lastError();
        return file;
    }
    struct stat status{};
    // Checking the descriptor, not the path, ensures that the file examined is the one read.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > largest) {
        ::close(descriptor);
        file.state = SmallFile::State::NotRegular;
        return file;
    }
    file.readOnly = (status.st_mode & S_IWUSR) == 0;
    std::string text;
    const ReadEnd end = ReadAll(descriptor, static_cast<std::size_t>(largest), text);
    if (end == ReadEnd::Error) file.error = lastError();
    ::close(descriptor);
    if (end != ReadEnd::Whole) {
        // A file that grew past largest after fstat ends here as TooLong, with error left empty.
        file.state = end == ReadEnd::TooLong ? SmallFile::State::NotRegular : SmallFile::State::Unreadable;
        return file;
    }
    file.bytes = QByteArray::fromStdString(text);
    file.state = SmallFile::State::Read;
    return file;
}
