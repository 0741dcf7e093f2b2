// The processor's cache line, the unit in which cores hand memory to each other.
//
// A field one thread writes often and another reads often costs the reader a
// transfer of its whole line at each write; fields on that line which the reader
// only means to read (a flag polled at every step, a pointer to a table) then miss
// as well. Such fields are given lines of their own with alignas(kCacheLine). 64
// bytes on every x86-64 processor; std::hardware_destructive_interference_size
// would say the same, but g++ warns that its value may differ between builds.
#pragma once

#include <cstddef>

inline constexpr std::size_t kCacheLine = 64;
