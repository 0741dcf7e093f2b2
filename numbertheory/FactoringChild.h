// The factoring child's side: what it is told on its command line, how it reports,
// and how its end says what happened. The parent (FactoringProcess) starts the
// program's own image with ChildArguments; the image recognises them among its
// initialisers, before main, factors with PARI and exits. PARI's headers and state
// stay in FactoringChild.cpp.
#pragma once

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
//   <program> --orvalis-factoring-child <parent pid> <budget seconds> <number>...
std::vector<std::string> ChildArguments(const std::vector<std::string>& decimals, pid_t parent,
                                        unsigned budgetSeconds);

} // namespace FactoringChild
