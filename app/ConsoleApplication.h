// The console program's application object: Qt's core one, with no widget and no
// platform plugin, and one addition. An exception
// that escapes an event handler (a worker's failure, handed over by the engine, is
// one) is caught here, as the window program's application catches it to show it
// in a box; here nobody could see a box, so it is announced instead, and the run
// ends with its message on standard error.
#pragma once

#include <QCoreApplication>
#include <QString>

class ConsoleApplication : public QCoreApplication {
    Q_OBJECT
public:
    ConsoleApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

signals:
    // message: the exception's text, UTF-8 decoded; empty for one that carries none.
    void HandlerFailed(const QString& message);
};
