// The bounded whole read (see DescriptorRead.h).
#include "platform/DescriptorRead.h"

#include <unistd.h>

#include <cerrno>

// Appends to text: what it already held stays and does not count towards most.
ReadEnd ReadAll(int descriptor, std::size_t most, std::string& text)
{
    const std::size_t start = text.size();
    for (;;) {
        const std::size_t held = text.size() - start;
        if (held > most) return ReadEnd::TooLong;
        // One byte beyond the bound tells a full file from a longer one: with most 10, ten bytes
        // leave room 1 to meet the end.
        const std::size_t room = most + 1 - held;
        text.resize(text.size() + room);
        const ssize_t step = read(descriptor, text.data() + text.size() - room, room);
        text.resize(text.size() - room + (step > 0 ? static_cast<std::size_t>(step) : 0));
        if (step < 0 && errno == EINTR) continue;
        if (step < 0) return ReadEnd::Error;
        if (step == 0) return ReadEnd::Whole;
    }
}
