// The application object, its forms and its exception display (see Application.h).
#include "platform/Application.h"

#include "platform/QtTranslation.h"

#include <QMessageBox>

// Null except between the constructor and destructor of the application object.
TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    Application = this;
    InstallQtTranslation(*this);
}

// Forms go last created first, while the QApplication base and the global pointer still stand for
// their destructors.
TApplication::~TApplication()
{
    while (!forms_.empty()) forms_.pop_back();
    Application = nullptr;
}

void TApplication::Run()
{
    if (!forms_.empty()) forms_.front()->show();
    exec();
}

AnsiString TApplication::DisplayText(const AnsiString& message)
{
    // Bytes of 0x80 and above, Cyrillic among them, would be negative as signed char and sort
    // before '.'. "Done" becomes "Done.", while "Done!" stays, since '!' is below '.'.
    if (!message.isEmpty() && static_cast<unsigned char>(message.bytes().back()) > '.')
        return message + "."_a;
    return message;
}

void TApplication::ShowException(const Exception& exception)
{
    QMessageBox box(QMessageBox::Critical, Title.toQString(),
                    DisplayText(exception.Message()).toQString(), QMessageBox::Ok);
    box.exec();
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Exception& exception) {
        ShowException(exception);
    } catch (...) {
        ShowException(Exception(AnsiString()));
    }
    // After an exception the event counts as not handled.
    return false;
}
