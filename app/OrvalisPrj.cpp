// The program's entry point: the application object, its one window with the
// memory of where its last search stopped, the event loop. Whatever happens, the program ends with exit code 0.
#include "app/ProcessEnd.h"
#include "platform/Application.h"
#include "ui/Orvalis.h"
#include "ui/SearchMemory.h"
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
        new TSearchMemory(*window, TSearchMemory::UserFile());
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
    runWindow(argc, argv);
    EndProcess(0);
}
