// orvalis-console's entry point: its limits fitted first thing, then the program
// (ConsoleProgram), and the process ended with its status.
#include "app/AddressSpaceLimit.h"
#include "app/ConsoleProgram.h"
#include "app/ProcessEnd.h"
#include "app/ProcessLimits.h"

int main(int argc, char* argv[])
{
    FitProcessLimits("orvalis-console");
    FitAddressSpaceLimit("orvalis-console");
    EndProcess(RunConsoleProgram(argc, argv));
}
