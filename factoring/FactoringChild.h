// The factoring child as its parent sees it: where its program is, what it is told
// on its command line, how it reports, and how its end says what happened. The
// parent (FactoringProcess) starts it with ChildArguments; the child, a program of
// its own (FactoringChildMain.cpp), factors with PARI and exits. PARI's headers and
// state stay in the child.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace FactoringChild {

// The child's descriptor for its report, the first above the standard ones.
constexpr int kReportDescriptor = 3;
// Its exit statuses: the report written whole, PARI raised an error (or the report
// could not be written), PARI ran out of memory; and a command line it cannot take.
constexpr int kReported = 0;
constexpr int kPariError = 2;
constexpr int kOutOfMemory = 3;
constexpr int kBadArguments = 4;

// The command line that starts a child factoring each of decimals (plain decimal
// numbers) for the process parent, within budgetSeconds of processor time:
//   orvalis-factoring-child <parent pid> <budget seconds> <number>...
std::vector<std::string> ChildArguments(const std::vector<std::string>& decimals, pid_t parent,
                                        unsigned budgetSeconds);

// The child's program: next to the running program (the build's folders), or where
// it is installed beside it (libexec/orvalis/); none where neither holds it, or
// where the running program cannot be named (no /proc).
std::optional<std::string> ProgramPath();

} // namespace FactoringChild
