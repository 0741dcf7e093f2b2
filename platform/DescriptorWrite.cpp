// The whole-text write (see DescriptorWrite.h).
#include "platform/DescriptorWrite.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

// Each pass drops the bytes already taken, so a short count resumes at the first unwritten byte;
// on failure, earlier bytes may already be written.
int WriteWhole(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}
