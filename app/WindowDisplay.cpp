// The check for a display before the window's application is made (see
// WindowDisplay.h).
#include "app/WindowDisplay.h"

#include "app/ProcessEnd.h"
#include "app/WindowCommandLine.h"

#include <QtGlobal>

#include <cstdio>

namespace {

constexpr int kCannotOpen = 1;

// Shared by all Openings, so only one may watch at a time: a second would save endOnFatal here,
// and forwarding would call itself without end.
QtMessageHandler gQtHandler = nullptr;

bool isSet(const char* name)
{
    // A variable set to an empty string counts as unset.
    return !qEnvironmentVariableIsEmpty(name);
}

// Qt's warnings go out as Qt writes them; its fatal message while the platform
// starts is the abort's, which says nothing of the display.
void endOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (gQtHandler) gQtHandler(type, context, message);
        return;
    }
    std::fputs("orvalis: the window cannot be opened: Qt could not start on the display or platform named"
               " (its messages above say why); orvalis-console runs the same search without a display\n",
               stderr);
    // Does not return, so Qt never reaches its abort.
    EndProcess(kCannotOpen);
}

} // namespace

bool WindowDisplay::Available(const WindowCommandLine& commandLine)
{
    if (isSet("QT_QPA_PLATFORM") || commandLine.namesPlatformOrDisplay()) return true;
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

void WindowDisplay::ReportMissing()
{
    std::fputs("orvalis: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set);"
               " orvalis-console runs the same search without one\n",
               stderr);
}

WindowDisplay::Opening::Opening()
{
    gQtHandler = qInstallMessageHandler(endOnFatal);
}

WindowDisplay::Opening::~Opening()
{
    Done();
}

void WindowDisplay::Opening::Done()
{
    // The destructor calls again after an explicit Done; the handler is restored only once.
    if (!watching_) return;
    qInstallMessageHandler(gQtHandler);
    watching_ = false;
}
