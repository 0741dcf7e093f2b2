// The application object: the event loop, the title, the forms it owns and the
// exception display. It speaks Russian in Qt's own texts too (QtTranslation).
//
// An exception that escapes an event handler is caught here (notify) and shown, and
// the loop goes on. The display is a modal error box titled with the application
// title; a non-empty message whose last character sorts after '.' gets a full stop.
// Forms made by CreateForm are destroyed with the application object, before the
// toolkit itself goes down.
#pragma once

#include "platform/AnsiString.h"
#include "platform/Exception.h"

#include <QApplication>

#include <memory>
#include <vector>

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    AnsiString Title;

    template <class TFormClass>
    void CreateForm(TFormClass** reference)
    {
        auto form = std::make_unique<TFormClass>();
        *reference = form.get();
        forms_.push_back(std::move(form));
    }

    void Run();
    void ShowException(const Exception& exception);

    // The text the exception display shows for a message.
    static AnsiString DisplayText(const AnsiString& message);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    std::vector<std::unique_ptr<QWidget>> forms_;
};

extern TApplication* Application;
