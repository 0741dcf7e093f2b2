// Qt's own messages as a console user should see them: warnings and errors on
// standard error as Qt writes them, but not the notices that say nothing about the
// run, so scripts and cron mail get only what matters. Qt's debugging and
// information messages are such notices, and so is the warning that no runtime
// directory is set (XDG_RUNTIME_DIR), which every run without a desktop session
// would write: the console keeps no file there.
#pragma once

#include <QtGlobal>
#include <QString>

class ConsoleToolkitMessages {
public:
    // Puts the filter in front of Qt's message handler, for the life of the process.
    static void Install();

    static bool IsNoise(QtMsgType type, const QString& message);
};
