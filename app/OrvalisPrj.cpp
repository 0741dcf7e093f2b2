// The program's entry point: the application object, its one window, the event
// loop. Whatever happens, the program ends with exit code 0.
#include "Application.h"
#include "Orvalis.h"

int main(int argc, char* argv[])
{
    TApplication application(argc, argv);
    try {
        application.Initialize();
        application.Title = "Orvalis v1.0"_a;
        application.CreateForm(&MainForm);
        application.Run();
    } catch (const Exception& exception) {
        application.ShowException(exception);
    } catch (...) {
        application.ShowException(Exception(AnsiString()));
    }
    return 0;
}
