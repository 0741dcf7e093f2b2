// Patterns of the log's lines, for the suites that read the log: the window's own
// (tst_engine) and the console's (tst_console, tst_storm).
#pragma once

#include <QRegularExpression>
#include <QString>

// A time of day as the log writes it, in the C locale.
inline const QString kTimePattern = QStringLiteral("\\d\\d:\\d\\d:\\d\\d");

// The opening line of the pass whose candidate is written as candidate.
inline QString openingPattern(const QString& candidate)
{
    return QStringLiteral("^") + kTimePattern
         + QRegularExpression::escape(QString::fromUtf8(": Начинаем поиск делителей числа ") + candidate + "....");
}
