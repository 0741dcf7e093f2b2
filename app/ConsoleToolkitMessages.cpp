// The filter of Qt's messages on the console (see ConsoleToolkitMessages.h).
#include "app/ConsoleToolkitMessages.h"

#include <QStringView>

#include <cstdio>

namespace {

QtMessageHandler gQtHandler = nullptr;

void filter(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (ConsoleToolkitMessages::IsNoise(type, message)) return;
    // Null until Install has stored the earlier handler: a message arriving between the swap and
    // the assignment is formatted here instead of being lost.
    if (gQtHandler) {
        gQtHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
}

} // namespace

void ConsoleToolkitMessages::Install()
{
    gQtHandler = qInstallMessageHandler(filter);
}

bool ConsoleToolkitMessages::IsNoise(QtMsgType type, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg) return true;
    // Only the start is compared, so the rest of Qt's text may vary; other warnings, and critical
    // and fatal messages, pass.
    return type == QtWarningMsg && message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set");
}
