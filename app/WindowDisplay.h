// Whether the window has somewhere to open, settled before the application object
// is made. Qt, finding no display, ends the program by abort with a message that
// blames the installation; the window program says instead, in one line on
// standard error, that there is no display, points to orvalis-console, and ends
// with status 1.
//
// A platform chosen by name (QT_QPA_PLATFORM, or -platform or -display among Qt's
// arguments) is left to Qt: offscreen, vnc and the like need no display. Otherwise
// a display must be named, by DISPLAY (X11) or WAYLAND_DISPLAY. One that is named
// but cannot be opened shows only when Qt tries: while the application object is
// being made, an Opening turns Qt's fatal message (no platform could start) into
// the same kind of line and status, after Qt's own warnings that say why.
#pragma once

class WindowCommandLine;

namespace WindowDisplay {

// True when the window has a display or a platform to open on, as far as can be
// told before Qt tries.
bool Available(const WindowCommandLine& commandLine);

// The line for a machine without a display, on standard error.
void ReportMissing();

// Watches the making of the application object, from its construction until
// Done() or its destruction: a platform that cannot start ends the program with
// status 1 and the line above, instead of Qt's abort.
class Opening {
public:
    Opening();
    ~Opening();
    Opening(const Opening&) = delete;
    Opening& operator=(const Opening&) = delete;

    void Done();

private:
    bool watching_ = true;
};

} // namespace WindowDisplay
