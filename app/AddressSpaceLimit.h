// Both programs under an address-space limit (ulimit -v). They reserve less of it
// per thread, so that their threads fit where the search itself does: one malloc
// arena for every thread, where the C library would give each new thread one of
// its own (64 MB of address space reserved each, up to eight per processor), and
// thread stacks of kLimitedStack, where the stack limit (8 MB by default) would be
// taken for each. The search's threads need little stack: no routine of theirs
// recurses deeper than the prime factors of one number. And an allocation that
// fails gives back AllocationReserve's room rather than aborting, so that the
// search can be stopped in its orderly way; the console refuses at once a limit
// below what the search reserves before it does any work. Without a limit nothing
// changes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

inline constexpr std::size_t kLimitedStack = std::size_t{2} << 20;

// The limit in kB (1024 bytes, the unit of ulimit -v); none without one.
std::optional<unsigned long long> AddressSpaceLimitKb();

// Fits the process to the limit, if there is one; program names it in the line
// written when memory runs out past the reserve. First thing in main.
void FitAddressSpaceLimit(const char* program);

// Why the limit is too low for a search with this many workers, in one line
// naming it and the least that would do; none when there is no limit or the
// address space the program has mapped so far cannot be read.
std::optional<std::string> AddressSpaceRefusal(int workers);

// The same for the window, whose toolkit paints with paintThreads threads of its
// own: a limit too low for them would leave it waiting for a painting thread that
// could not start.
std::optional<std::string> WindowAddressSpaceRefusal(int paintThreads);

// That memory ran out under the limit, naming it, for the line that ends a search
// stopped for it.
std::string OutOfAddressSpace();
