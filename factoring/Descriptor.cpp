// Owned descriptors, and whole writes and reads through EINTR and short counts.
#include "factoring/Descriptor.h"

#include <unistd.h>

#include <cerrno>

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept
{
    if (this != &other) {
        Close();
        descriptor_ = other.Release();
    }
    return *this;
}

int Descriptor::Release()
{
    const int released = descriptor_;
    descriptor_ = -1;
    return released;
}

void Descriptor::Close()
{
    if (descriptor_ >= 0) close(descriptor_); // closed even when it reports EINTR, on Linux
    descriptor_ = -1;
}
