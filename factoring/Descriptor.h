// A file descriptor owned by one object and closed when it goes, for the factoring's
// POSIX file operations (the whole read and write of a text are the platform's,
// platform/DescriptorRead.h and platform/DescriptorWrite.h).
#pragma once

#include <cstddef>

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor() { Close(); }
    Descriptor(Descriptor&& other) noexcept : descriptor_(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return descriptor_; }
    bool IsOpen() const { return descriptor_ >= 0; }
    // Gives the descriptor up to the caller, who closes it.
    int Release();
    void Close();

private:
    int descriptor_ = -1;
};
