// orvalis-console started as a user starts it, on a machine without a display, and
// the patterns its log lines are checked against.
#pragma once

#include "platform/SystemInfo.h"

#include "LogPatterns.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>

inline constexpr int kGenerousWait = 300'000; // ms: the machine may be loaded

inline QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

inline int processorCount()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<int>(info.dwNumberOfProcessors);
}

inline QString twoWorkersAtMost()
{
    return QString::number(std::min(2, processorCount()));
}

// No display of any kind, and a fixed locale for the time and number formats.
inline QProcessEnvironment withoutDisplay(const QString& locale = QStringLiteral("C.UTF-8"))
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("LC_ALL"), locale);
    return environment;
}

inline void startConsole(QProcess& process, const QStringList& arguments,
                         const QProcessEnvironment& environment = withoutDisplay())
{
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ORVALIS_CONSOLE), arguments);
}

inline QStringList outputLines(QProcess& process)
{
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A number as the log writes it: 15 significant digits, from 10^15 on with a
// decimal exponent written "E60".
inline QString asLogged(double value)
{
    return QString::number(value, 'g', 15).replace(QStringLiteral("e+"), QStringLiteral("E"));
}

// 2^n - 1 and 2^(n-1)*(2^n - 1) as the log writes them.
inline QString candidate(int n)
{
    return asLogged(std::ldexp(1.0, n) - 1);
}

inline QString perfectCandidate(int n)
{
    return asLogged(std::ldexp(1.0, n - 1) * (std::ldexp(1.0, n) - 1));
}

inline QString escaped(const QString& literal)
{
    return QRegularExpression::escape(literal);
}

inline const QString kFrameLine(23, QLatin1Char('-'));
inline const QString kProcessorLine = text("^Количество ядер в системе: ") + QString::number(processorCount()) + "$";

inline QString verdictPattern(int n, bool perfect)
{
    const QString verdict = perfect
        ? escaped(text("Ура! Число ") + perfectCandidate(n) + ", ( n=" + QString::number(n) + text(" ) - совершенное число!"))
        : escaped(text(" :( Число ") + perfectCandidate(n) + text(" не является совершенным. Cобств. делителей "))
              + QStringLiteral("\\d+\\.");
    return openingPattern(candidate(n)) + verdict + escaped(text(" Время финиша: ")) + QStringLiteral(".+$");
}
