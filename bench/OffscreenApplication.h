// The bench's application object for the passes it runs through the window: Qt's
// offscreen platform, so no display is needed; made once, on first use.
#pragma once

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
