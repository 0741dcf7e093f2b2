// Writing a whole text to a file descriptor, through the interruptions and short
// counts a write may give: the one such loop of the programs, their factoring
// child and their standard output's and standard error's writers. It stands on the
// C library alone, so the factoring child, which links nothing of the toolkit,
// uses it too; and it takes no stack buffer, so it serves under the smallest limits.
#pragma once

#include <string_view>

// 0 once every byte is written; otherwise the errno of the write that failed (EIO
// for a descriptor that takes nothing).
int WriteWhole(int descriptor, std::string_view bytes);
