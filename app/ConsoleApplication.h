// The console program's application object: Qt's, with one addition. An exception
// that escapes an event handler (a worker's failure, handed over by the window, is
// one) is caught here, as the window program's application catches it to show it
// in a box; here nobody could see a box, so it is announced instead, and the run
// ends with its message on standard error.
#pragma once

#include <QApplication>
#include <QString>

class ConsoleApplication : public QApplication {
    Q_OBJECT
public:
    ConsoleApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

signals:
    // message: the exception's text, UTF-8 decoded; empty for one that carries none.
    void HandlerFailed(const QString& message);
};
