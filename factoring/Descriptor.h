// The few POSIX file operations the factoring needs, written once: a file
// descriptor owned by one object and closed when it goes, and reading a whole text
// through the interruptions and short counts a system call may give (the whole
// write is the platform's, platform/DescriptorWrite.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

enum class ReadEnd { Whole, TooLong, Error };
// Reads to the end of the file into text, refusing as TooLong once it holds more
// than most bytes (at most most + 1 are ever read).
ReadEnd ReadAll(int descriptor, std::size_t most, std::string& text);
