// The console as its tests of a pass the search cannot finish start it: exponent n,
// from ORVALIS_TEST_BEYOND_REACH, however small, is put beyond both sources' reach
// (its factorisation withheld, its scan too), as exponents past them are, so that
// the console's answer can be seen in seconds. The console itself reads no such
// variable; this program is built for the tests alone.
#include "app/AddressSpaceLimit.h"
#include "app/ConsoleProgram.h"
#include "app/ProcessEnd.h"
#include "app/ProcessLimits.h"
#include "tests/support/TestPassSources.h"

#include <cstdlib>

int main(int argc, char* argv[])
{
    FitProcessLimits("orvalis-console");
    FitAddressSpaceLimit("orvalis-console");
    if (const char* exponent = std::getenv("ORVALIS_TEST_BEYOND_REACH")) {
        const auto n = static_cast<unsigned>(std::atoi(exponent));
        WithholdFactorisation(n);
        WithholdScan(n);
    }
    EndProcess(RunConsoleProgram(argc, argv, TestPassSources()));
}
