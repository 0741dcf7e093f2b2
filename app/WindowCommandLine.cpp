// The window program's own options, read before Qt sees the rest (see
// WindowCommandLine.h).
#include "app/WindowCommandLine.h"

#include "ui/Version.h"

// The first help or version option decides: "-V --help" gives the version. Other arguments are
// passed over without complaint, since Qt reads them later.
WindowCommandLine::WindowCommandLine(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") request_ = Request::Help;
        if (argument == "--version" || argument == "-V") request_ = Request::Version;
        // What follows the deciding option is not looked at, so namesPlatformOrDisplay_ can stay
        // unset; runProgram answers such a request before it asks about a display.
        if (request_ != Request::Window) return;
        // A double dash loses one, so "--platform" becomes "-platform" and both spellings match
        // below; rfind from position 0 can match only at the start.
        const std::string option = argument.rfind("--", 0) == 0 ? argument.substr(1) : argument;
        if (option == "-platform" || option == "-display") namesPlatformOrDisplay_ = true;
    }
}

// The options repeat those the constructor matches, and the statuses repeat kClosed and kFailed in
// OrvalisPrj.cpp, so a change there needs one here.
std::string WindowCommandLine::usage()
{
    return "Usage: orvalis [-h | -V] [Qt's options]\n"
           "Opens the window that searches for even perfect numbers 2^(n-1)*(2^n - 1) by\n"
           "trial division of 2^n - 1: choose the starting exponent and the worker threads\n"
           "and press \"Старт!\"; each pass writes its verdict to the log, and the search goes\n"
           "on to n + 1 until \"Стоп!\". The window's texts are Russian.\n"
           "\n"
           "  -h, --help     show this text and exit\n"
           "  -V, --version  show the version and exit\n"
           "Qt's own options (-platform, -display, -style, ...) are taken by Qt.\n"
           "\n"
           "The window needs a display: DISPLAY (X11) or WAYLAND_DISPLAY, or a platform\n"
           "chosen by QT_QPA_PLATFORM or -platform. Without one, orvalis-console runs the\n"
           "same search and prints its log.\n"
           "\n"
           "The proven factorisations of 2^n - 1 are kept between runs, one file per n, in\n"
           "$XDG_CACHE_HOME/orvalis (~/.cache/orvalis when XDG_CACHE_HOME is unset, empty\n"
           "or relative), shared with orvalis-console; removing them costs only the time\n"
           "to factor again.\n"
           "\n"
           "Exit status:\n"
           "  0  the window was closed (an error at start-up is shown in a box first)\n"
           "  1  no display to open the window on, or this text could not be written\n";
}

std::string WindowCommandLine::version()
{
    // The literal becomes a std::string first so that + joins text; the newline belongs here
    // because answered writes with fputs, which adds none.
    return std::string("orvalis ") + kOrvalisVersion + "\n";
}
