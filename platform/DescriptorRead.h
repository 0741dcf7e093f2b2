// Reading a descriptor to its end, through the interruptions and short counts a
// read may give, within a bound: the one such loop of the factoring's store and
// the programs' small files. It stands on the C
// library alone, as DescriptorWrite does.
#pragma once

#include <cstddef>
#include <string>

enum class ReadEnd { Whole, TooLong, Error };
// Reads to the end of the file into text, refusing as TooLong once it holds more
// than most bytes (at most most + 1 are ever read).
ReadEnd ReadAll(int descriptor, std::size_t most, std::string& text);
