// The bench's application object and window for the passes and calls it runs
// through the window: Qt's offscreen platform, so no display is needed. The
// application is made once, on first use; the window is made and shown as the
// program shows it, and is the program's MainForm while it stands.
#pragma once

#include "ui/Orvalis.h"

#include <QApplication>

inline QApplication& OffscreenApplication()
{
    static int argc = 1;
    static char name[] = "orvalis_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(argc, argv);
    return application;
}

class OffscreenWindow {
public:
    OffscreenWindow()
    {
        MainForm = &form_;
        form_.show();
        QCoreApplication::processEvents();
    }
    ~OffscreenWindow() { MainForm = nullptr; }
    OffscreenWindow(const OffscreenWindow&) = delete;
    OffscreenWindow& operator=(const OffscreenWindow&) = delete;

    TMainForm& Form() { return form_; }

private:
    QApplication& application_ = OffscreenApplication(); // made before the window
    TMainForm form_;
};
