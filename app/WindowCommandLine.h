// The window program's command line. --help (-h) and --version (-V) are answered
// at once, before anything else is made, as the console program answers them;
// every other argument is Qt's (-platform, -display, -style, ...), handed to the
// application object as it stands. Whether one of them names the platform or the
// X display matters before that: the window then has somewhere to open without
// DISPLAY or WAYLAND_DISPLAY (WindowDisplay).
#pragma once

#include <string>
#include <vector>

class WindowCommandLine {
public:
    enum class Request { Window, Help, Version };

    // arguments: the command line without the program name.
    explicit WindowCommandLine(const std::vector<std::string>& arguments);

    Request request() const { return request_; }
    // -platform or -display is among Qt's arguments (Qt takes "--platform" too).
    bool namesPlatformOrDisplay() const { return namesPlatformOrDisplay_; }

    static std::string usage();
    static std::string version();

private:
    Request request_ = Request::Window;
    bool namesPlatformOrDisplay_ = false;
};
