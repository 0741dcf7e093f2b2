// orvalis-console run as a user runs it, on a machine without a display: the verdicts
// of a range, refused command lines, help and version, and a stop by signal in the
// middle of a pass.
#include "SystemInfo.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kGenerousWait = 300'000; // ms: the machine may be loaded

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

int processorCount()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<int>(info.dwNumberOfProcessors);
}

QString twoWorkersAtMost()
{
    return QString::number(std::min(2, processorCount()));
}

// No display of any kind, and a fixed locale for the time and number formats.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

void startConsole(QProcess& process, const QStringList& arguments)
{
    process.setProcessEnvironment(withoutDisplay());
    process.start(QStringLiteral(ORVALIS_CONSOLE), arguments);
}

QStringList outputLines(QProcess& process)
{
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// 2^n - 1 and 2^(n-1)*(2^n - 1) as the log writes them (exact below 2^53).
QString candidate(int n)
{
    return QString::number(std::ldexp(1.0, n) - 1, 'f', 0);
}

QString perfectCandidate(int n)
{
    return QString::number(std::ldexp(1.0, n - 1) * (std::ldexp(1.0, n) - 1), 'f', 0);
}

QString escaped(const QString& literal)
{
    return QRegularExpression::escape(literal);
}

const QString kFrameLine(23, QLatin1Char('-'));
const QString kProcessorLine = text("^Количество ядер в системе: ") + QString::number(processorCount()) + "$";

QString openingPattern(const QString& number)
{
    return QStringLiteral("^\\d\\d:\\d\\d:\\d\\d") + escaped(text(": Начинаем поиск делителей числа ") + number + "....");
}

QString verdictPattern(int n, bool perfect)
{
    const QString verdict = perfect
        ? escaped(text("Ура! Число ") + perfectCandidate(n) + ", ( n=" + QString::number(n) + text(" ) - совершенное число!"))
        : escaped(text(" :( Число ") + perfectCandidate(n) + text(" не является совершенным. Cобств. делителей "))
              + QStringLiteral("\\d+\\.");
    return openingPattern(candidate(n)) + verdict + escaped(text(" Время финиша: ")) + QStringLiteral(".+$");
}

// The whole expected output of a run over [first, last]: the processor count, then
// every verdict, a perfect one between two frame lines.
QStringList expectedRange(int first, int last, const QList<int>& perfect)
{
    QStringList patterns{kProcessorLine};
    const QString frame = QLatin1Char('^') + kFrameLine + QLatin1Char('$');
    for (int n = first; n <= last; ++n) {
        const bool isPerfect = perfect.contains(n);
        if (isPerfect) patterns << frame;
        patterns << verdictPattern(n, isPerfect);
        if (isPerfect) patterns << frame;
    }
    return patterns;
}

void compareLines(const QStringList& lines, const QStringList& patterns)
{
    QCOMPARE(lines.size(), patterns.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QVERIFY2(QRegularExpression(patterns[i]).match(lines[i]).hasMatch(),
                 qPrintable(QStringLiteral("line %1: %2").arg(i).arg(lines[i])));
}

// A terminal for the console's standard error, read from this side.
class PseudoTerminal {
public:
    PseudoTerminal()
    {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) qFatal("openpty failed");
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal()
    {
        close(master_);
        closeSlave();
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Makes the terminal the standard error of a process started after this call.
    void becomeStandardError(QProcess& process)
    {
        process.setChildProcessModifier([master = master_, slave = slave_] {
            dup2(slave, STDERR_FILENO);
            close(slave);
            close(master);
        });
    }
    // This side keeps only the master, so the terminal closes when the process ends.
    void closeSlave()
    {
        if (slave_ >= 0) close(slave_);
        slave_ = -1;
    }

    // Everything the process has written to it so far.
    const QByteArray& received()
    {
        char buffer[4096];
        for (ssize_t count; (count = read(master_, buffer, sizeof buffer)) > 0;)
            received_.append(buffer, count);
        return received_;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    QByteArray received_;
};

} // namespace

class ConsoleTest : public QObject {
    Q_OBJECT
private slots:
    void printsEveryVerdictOfItsRange_data();
    void printsEveryVerdictOfItsRange();
    void refusesABadCommandLine_data();
    void refusesABadCommandLine();
    void answersHelpAndVersion_data();
    void answersHelpAndVersion();
    void stopsMidPassOnSignal_data();
    void stopsMidPassOnSignal();
};

void ConsoleTest::printsEveryVerdictOfItsRange_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QList<int>>("perfect");

    QTest::newRow("1 to 13, two workers") << QStringList{"--from", "1", "--to", "13", "--workers", twoWorkersAtMost()}
                                          << 1 << 13 << QList<int>{1, 2, 3, 5, 7, 13};
    QTest::newRow("from the default 3") << QStringList{"--to", "5"} << 3 << 5 << QList<int>{3, 5};
    QTest::newRow("values after '='") << QStringList{"--from=11", "--to=12"} << 11 << 12 << QList<int>{};
    QTest::newRow("the last of a repeated option")
        << QStringList{"--from", "5", "--to", "17", "--from", "17"} << 17 << 17 << QList<int>{17};
}

void ConsoleTest::printsEveryVerdictOfItsRange()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QList<int>, perfect);

    QProcess console;
    startConsole(console, arguments);
    QVERIFY(console.waitForFinished(kGenerousWait));
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), 0);
    compareLines(outputLines(console), expectedRange(first, last, perfect));
    QVERIFY2(!console.readAllStandardError().contains("%"), "a progress line on a pipe");
}

void ConsoleTest::refusesABadCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("option"); // the message names it ...
    QTest::addColumn<QString>("range");  // ... and the range a value must lie in, if it takes one

    const QString startRange = QStringLiteral("1 to 130");
    const QString workerRange = QStringLiteral("1 to ") + QString::number(processorCount());
    QTest::newRow("start 0") << QStringList{"--from", "0"} << "--from" << startRange;
    QTest::newRow("start 131") << QStringList{"--from", "131"} << "--from" << startRange;
    QTest::newRow("start a word") << QStringList{"--from", "three"} << "--from" << startRange;
    QTest::newRow("start with a sign") << QStringList{"--from", "+5"} << "--from" << startRange;
    QTest::newRow("start with trailing text") << QStringList{"--from", "5x"} << "--from" << startRange;
    QTest::newRow("start past any integer") << QStringList{"--from", "99999999999999999999"} << "--from" << startRange;
    QTest::newRow("start without a value") << QStringList{"--from"} << "--from" << startRange;
    QTest::newRow("start empty after '='") << QStringList{"--from="} << "--from" << startRange;
    QTest::newRow("no workers") << QStringList{"--workers", "0"} << "--workers" << workerRange;
    QTest::newRow("more workers than processors")
        << QStringList{"--workers", QString::number(processorCount() + 1)} << "--workers" << workerRange;
    QTest::newRow("workers past the slots") << QStringList{"--workers", "65"} << "--workers" << workerRange;
    QTest::newRow("last before the default start") << QStringList{"--to", "2"} << "--to" << "3 to 8192";
    QTest::newRow("last before a start given later") << QStringList{"--to", "5", "--from", "9"} << "--to" << "9 to 8192";
    QTest::newRow("last negative") << QStringList{"--to", "-4"} << "--to" << "3 to 8192";
    QTest::newRow("unknown option after good ones") << QStringList{"--from", "3", "--fast"} << "--fast" << "";
    QTest::newRow("a bare number") << QStringList{"13"} << "13" << "";
    QTest::newRow("a short option") << QStringList{"-h"} << "-h" << "";
}

void ConsoleTest::refusesABadCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, option);
    QFETCH(QString, range);

    QProcess console;
    startConsole(console, arguments);
    QVERIFY(console.waitForFinished(kGenerousWait));
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), 2);
    QCOMPARE(console.readAllStandardOutput(), QByteArray());
    const QString message = QString::fromUtf8(console.readAllStandardError());
    QCOMPARE(message.count(QLatin1Char('\n')), 1);
    QVERIFY2(message.endsWith(QLatin1Char('\n')), qPrintable(message));
    QVERIFY2(message.contains(option), qPrintable(message));
    QVERIFY2(message.contains(range), qPrintable(message));
}

void ConsoleTest::answersHelpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("pattern");

    QTest::newRow("help") << QStringList{"--help"}
                          << "^Usage: orvalis-console .*--from N.*--workers K.*--to M.*--help.*--version";
    QTest::newRow("version") << QStringList{"--version"} << "^orvalis-console \\d+\\.\\d+\\n$";
    QTest::newRow("help after a value out of range") << QStringList{"--from", "0", "--help"} << "^Usage: ";
}

void ConsoleTest::answersHelpAndVersion()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, pattern);

    QProcess console;
    startConsole(console, arguments);
    QVERIFY(console.waitForFinished(kGenerousWait));
    QCOMPARE(console.exitCode(), 0);
    const QString output = QString::fromUtf8(console.readAllStandardOutput());
    QVERIFY2(QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption).match(output).hasMatch(),
             qPrintable(output));
    QCOMPARE(console.readAllStandardError(), QByteArray());
}

void ConsoleTest::stopsMidPassOnSignal_data()
{
    QTest::addColumn<int>("signalNumber");

    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
}

// The signal comes while a pass runs, from n = 120 on (its progress line shows it).
// Passes now end quickly, so later passes may have completed their lines before
// it: the log is the processor line, completed passes, the opening line of the
// pass that was stopped, with no verdict, or none when the signal fell between
// passes, and the stop line.
void ConsoleTest::stopsMidPassOnSignal()
{
    QFETCH(int, signalNumber);

    PseudoTerminal terminal;
    QProcess console;
    terminal.becomeStandardError(console);
    startConsole(console, {"--from", "120", "--workers", twoWorkersAtMost()});
    QVERIFY(console.waitForStarted(kGenerousWait));
    terminal.closeSlave();
    QVERIFY(QTest::qWaitFor([&] { return terminal.received().contains("n = 120: "); }, kGenerousWait));

    kill(static_cast<pid_t>(console.processId()), signalNumber);
    QVERIFY(console.waitForFinished(kGenerousWait));
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), 0);
    const QStringList lines = outputLines(console);
    QVERIFY2(lines.size() >= 3, qPrintable(lines.join('\n')));
    compareLines({lines.first(), lines.last()}, {kProcessorLine, text("^Поиск прерван!$")});
    QVERIFY2(lines[1].contains(text("числа 1.32922799578492E36....")) || lines[1] == QString(23, '-'),
             qPrintable(lines[1]));
    const QRegularExpression openingAlone(text("^\\d\\d:\\d\\d:\\d\\d: Начинаем поиск делителей числа \\S+\\.\\.\\.\\.$"));
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const bool completed = lines[i].contains(text("Время финиша: ")) || lines[i] == QString(23, '-');
        const bool stoppedPass = i + 2 == lines.size() && openingAlone.match(lines[i]).hasMatch();
        QVERIFY2(completed || stoppedPass, qPrintable(QStringLiteral("line %1: %2").arg(i).arg(lines[i])));
    }
    QVERIFY2(terminal.received().endsWith("\r\033[K"), "the progress line is left standing");
}

QTEST_GUILESS_MAIN(ConsoleTest)
#include "tst_console.moc"
