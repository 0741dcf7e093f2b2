// The reserve and the allocation functions that give it back (AllocationReserve.h).
// Nothing here allocates once installed: the reserve is one anonymous mapping,
// inaccessible and so never backed by memory, that counts only against the
// address-space limit, and the last words are formatted at installation.
#include "platform/AllocationReserve.h"

#include <flint/flint.h>
#include <gmp.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<void*> reserve{nullptr};
std::atomic<bool> spent{false};
std::string lastWords;
// Standard error as it was at installation: a relay put in its place later may not
// pass on what is written just before the process ends.
int wordsDescriptor = STDERR_FILENO;

// Unmaps the reserve, if it is still there; true when this call gave it back.
bool GiveBack()
{
    spent.store(true);
    void* const room = reserve.exchange(nullptr);
    if (room == nullptr) return false;
    munmap(room, AllocationReserve::kBytes);
    return true;
}

[[noreturn]] void EndWithoutMemory()
{
    std::size_t written = 0;
    while (written < lastWords.size()) {
        const ssize_t count = write(wordsDescriptor, lastWords.data() + written, lastWords.size() - written);
        if (count <= 0) break;
        written += static_cast<std::size_t>(count);
    }
    _exit(EXIT_FAILURE);
}

// The C library's answer to an allocation, or, when it has none, its answer once
// the reserve is given back (by this thread or another); a second failure ends the
// process. Sizes of zero are asked as one byte, so that no null pointer is ever a
// success (realloc to zero frees and returns null).
template <class Allocate>
void* Given(Allocate allocate)
{
    if (void* memory = allocate()) return memory;
    GiveBack();
    if (void* memory = allocate()) return memory;
    EndWithoutMemory();
}

std::size_t AtLeastOne(std::size_t bytes)
{
    return std::max<std::size_t>(bytes, 1);
}

void* Allocate(std::size_t bytes)
{
    return Given([bytes] { return std::malloc(AtLeastOne(bytes)); });
}

void* AllocateZeroed(std::size_t count, std::size_t bytes)
{
    return Given([count, bytes] { return std::calloc(std::max<std::size_t>(count, 1), AtLeastOne(bytes)); });
}

void* Reallocate(void* memory, std::size_t bytes)
{
    return Given([memory, bytes] { return std::realloc(memory, AtLeastOne(bytes)); });
}

void Free(void* memory)
{
    std::free(memory);
}

void* GmpReallocate(void* memory, std::size_t, std::size_t bytes)
{
    return Reallocate(memory, bytes);
}

void GmpFree(void* memory, std::size_t)
{
    std::free(memory);
}

// operator new tries again after the handler returns; with the reserve already
// spent, it fails as usual.
void NewHandler()
{
    if (!GiveBack()) throw std::bad_alloc();
}

} // namespace

void AllocationReserve::Install(const std::string& words)
{
    lastWords = words;
    if (const int copy = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3); copy >= 0) wordsDescriptor = copy;
    void* const room = mmap(nullptr, kBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room != MAP_FAILED) reserve.store(room);
    mp_set_memory_functions(Allocate, GmpReallocate, GmpFree);
    __flint_set_memory_functions(Allocate, AllocateZeroed, Reallocate, Free);
    std::set_new_handler(NewHandler);
}

bool AllocationReserve::Held()
{
    return reserve.load() != nullptr;
}

bool AllocationReserve::Spent()
{
    return spent.load();
}
