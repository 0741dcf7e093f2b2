// The console's application object and its exception route (see ConsoleApplication.h).
#include "app/ConsoleApplication.h"

#include <exception>

// Passes each event on to Qt and turns an exception that escapes its handler into the
// HandlerFailed signal, with false returned as the event's result.
ConsoleApplication::ConsoleApplication(int& argc, char** argv) : QCoreApplication(argc, argv) {}

bool ConsoleApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QCoreApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        emit HandlerFailed(QString::fromUtf8(error.what()));
    } catch (...) {
        emit HandlerFailed(QString());
    }
    return false;
}
