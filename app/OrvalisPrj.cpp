// The program's entry point: the application object, its one window, the event
// loop. Whatever happens, the program ends with exit code 0.
#include "app/AddressSpaceLimit.h"
#include "app/ProcessEnd.h"
#include "platform/Application.h"
#include "ui/Orvalis.h"
#include "ui/Version.h"

namespace {

// Runs the window until it is closed; the application, going, takes the window
// and its workers with it.
void runWindow(int argc, char* argv[])
{
    TApplication application(argc, argv);
    try {
        application.Title = AnsiString::fromUtf8(kOrvalisTitle);
        TMainForm* window = nullptr;
        application.CreateForm(&window);
        MainForm = window; // the workers' way to it
        application.Run();
    } catch (const Exception& exception) {
        application.ShowException(exception);
    } catch (...) {
        application.ShowException(Exception(AnsiString()));
    }
}

} // namespace

int main(int argc, char* argv[])
{
    FitAddressSpaceLimit();
    runWindow(argc, argv);
    EndProcess(0);
}
