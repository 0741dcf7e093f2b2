// A failed allocation that ends the search in its orderly way, never in an abort.
// GMP and FLINT cannot be told of one: their allocation functions must return the
// memory or not return at all, and by default they abort the process. Throwing
// through their C frames is no way out either (they are not built to unwind).
// Installed, their allocation functions and C++'s new handler meet the first
// failure by giving back a reserve of address space, mapped at installation, and
// trying again: the allocation, and the work it serves (a factorisation on its
// thread), goes on in the room given back, and Spent() tells whoever runs the
// search that memory ran out, so that it stops the search. A failure once the
// reserve is spent cannot be met: GMP's or FLINT's ends the process at once with
// status 1 and a line on standard error; operator new throws std::bad_alloc, as
// it would without the reserve.
#pragma once

#include <cstddef>
#include <string>

namespace AllocationReserve {

// The room kept: more than any one allocation of the search's factoring asks for.
inline constexpr std::size_t kBytes = std::size_t{8} << 20;

// Maps the reserve (none when it cannot be mapped) and installs the allocation
// functions of GMP (so MPFR's too), FLINT and C++; lastWords is the line written
// to standard error, as it is now, by the failure that ends the process. Once, before any
// thread allocates through them; never undone.
void Install(const std::string& lastWords);

// Whether the reserve is mapped and not given back.
bool Held();

// Whether an allocation has failed and the reserve is given back.
bool Spent();

} // namespace AllocationReserve
