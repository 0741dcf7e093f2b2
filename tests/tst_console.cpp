// orvalis-console run as a user runs it, on a machine without a display: the verdicts
// of a range and their rows for scripts, refused command lines, help and version, a
// stop by signal in the middle of a pass and the exit status it earns, a pass beyond
// the search's reach, output that cannot be written or whose reader has gone, and the
// processor count of a narrowed affinity mask.
#include "ConsoleProcess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <fcntl.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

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

// One line ending in a newline, with no other control character (C0, DEL, C1).
bool isOneLineOfText(const QString& message)
{
    if (!message.endsWith(QLatin1Char('\n'))) return false;
    for (const QChar c : message.chopped(1))
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f)) return false;
    return true;
}

void compareLines(const QStringList& lines, const QStringList& patterns)
{
    QCOMPARE(lines.size(), patterns.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QVERIFY2(QRegularExpression(patterns[i]).match(lines[i]).hasMatch(),
                 qPrintable(QStringLiteral("line %1: %2").arg(i).arg(lines[i])));
}

// One completed pass as the console's rows give it.
struct PassRow {
    int n = 0;
    bool perfect = false;
    int divisors = 0;
    double sum = 0;
    double seconds = 0;
};

// What one worker records for 2^n - 1: each divisor below it and its cofactor, the
// candidate itself left out, 1 always (for n = 1 the candidate is 1).
PassRow exactRow(int n)
{
    const std::uint64_t m = (std::uint64_t{1} << n) - 1;
    PassRow row{n, false, 1, 1, 0};
    for (std::uint64_t d = 2; d < m; ++d)
        if (m % d == 0) {
            ++row.divisors;
            row.sum += static_cast<double>(d);
        }
    row.perfect = row.sum == 1;
    return row;
}

QList<PassRow> tsvRows(const QStringList& lines)
{
    QList<PassRow> rows;
    if (lines.value(0) != QStringLiteral("n\tverdict\tdivisors\tsum\tseconds")) return rows;
    const QRegularExpression rowPattern(QStringLiteral("^(\\d+)\t(perfect|not)\t(\\d+)\t(\\d+)\t(\\d+\\.\\d{3})$"));
    for (const QString& line : lines.mid(1)) {
        const QRegularExpressionMatch match = rowPattern.match(line);
        if (!match.hasMatch()) return {};
        rows.append({match.captured(1).toInt(), match.captured(2) == "perfect", match.captured(3).toInt(),
                     match.captured(4).toDouble(), match.captured(5).toDouble()});
    }
    return rows;
}

QList<PassRow> jsonRows(const QStringList& lines)
{
    QList<PassRow> rows;
    const QStringList fields{"divisors", "n", "seconds", "sum", "verdict"};
    for (const QString& line : lines) {
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        const QString verdict = object.value("verdict").toString();
        if (object.keys() != fields || (verdict != "perfect" && verdict != "not")) return {};
        rows.append({object.value("n").toInt(), verdict == "perfect", object.value("divisors").toInt(),
                     object.value("sum").toDouble(), object.value("seconds").toDouble(-1)});
    }
    return rows;
}

// The verdicts of the text log: n from the candidate of each verdict line, the count
// from a "not perfect" verdict.
QList<PassRow> textVerdicts(const QStringList& lines)
{
    QList<PassRow> verdicts;
    const QRegularExpression verdictPattern(
        text("числа (\\d+)\\.\\.\\.\\.(?:(Ура!)| :\\( Число \\d+ не является совершенным\\. Cобств\\. делителей (\\d+)\\.)"));
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = verdictPattern.match(line);
        if (!match.hasMatch()) continue;
        const int n = static_cast<int>(std::log2(match.captured(1).toDouble() + 1) + 0.5);
        verdicts.append({n, match.hasCaptured(2), match.captured(3).toInt(), 0, 0});
    }
    return verdicts;
}

// The console's own environment, with the pass of exponent n beyond the search's
// reach, as one past both sources' reach is.
QProcessEnvironment withExponentBeyondReach(int n)
{
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("ORVALIS_CONSOLE_BEYOND_REACH"), QString::number(n));
    return environment;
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
    void refusesEveryMalformedLine_data();
    void refusesEveryMalformedLine();
    void answersHelpAndVersion_data();
    void answersHelpAndVersion();
    void rowsCarryTheVerdicts_data();
    void rowsCarryTheVerdicts();
    void stopsMidPassOnSignal_data();
    void stopsMidPassOnSignal();
    void progressLineWaitsForAnEstimate();
    void endsBeforeAPassBeyondReach_data();
    void endsBeforeAPassBeyondReach();
    void progressLineSaysAPassCannotEnd();
    void unwritableOutputEndsTheRun_data();
    void unwritableOutputEndsTheRun();
    void countsTheProcessorsItMayRunOn();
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
    QTest::newRow("text named") << QStringList{"--format", "text", "--from", "17", "--to", "17"} << 17 << 17
                                << QList<int>{17};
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
    QTest::newRow("an unknown short option") << QStringList{"-x"} << "-x" << "";
    QTest::newRow("start given twice") << QStringList{"--from", "5", "--to", "17", "--from", "17"} << "--from"
                                       << "more than once";
    QTest::newRow("start given twice, once after '='") << QStringList{"--from=5", "--from", "5"} << "--from"
                                                       << "more than once";
    QTest::newRow("format given twice") << QStringList{"--format", "tsv", "--format=json"} << "--format"
                                        << "more than once";
    QTest::newRow("an unknown format") << QStringList{"--format", "csv"} << "--format" << "text, tsv or json";
    QTest::newRow("a newline in a value") << QStringList{"--from", "5\n6"} << "--from" << "'5\\n6'";
    QTest::newRow("an escape sequence in a value") << QStringList{"--from", "\x1b[2J5"} << "--from"
                                                   << "'\\x1b[2J5'";
    QTest::newRow("a C1 control in an option") << QStringList{text("--fr\u009bom")} << "--fr" << "\\u009bom";
    QTest::newRow("a tab and a carriage return") << QStringList{"--to", "7\t\r"} << "--to" << "'7\\t\\r'";
}

namespace {

// The promise for a refused line: exit code 2, nothing started or printed, and one
// line on standard error that mentions each of the texts given.
void expectRefusal(const QStringList& arguments, const QStringList& mentioned)
{
    QProcess console;
    startConsole(console, arguments);
    QVERIFY(console.waitForFinished(kGenerousWait));
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), 2);
    QCOMPARE(console.readAllStandardOutput(), QByteArray());
    const QString message = QString::fromUtf8(console.readAllStandardError());
    QVERIFY2(isOneLineOfText(message), qPrintable(message));
    for (const QString& text : mentioned) QVERIFY2(message.contains(text), qPrintable(message));
}

} // namespace

void ConsoleTest::refusesABadCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, option);
    QFETCH(QString, range);
    expectRefusal(arguments, {option, range});
}

// Every option with values that are wrong for it, in both spellings; the same
// promise for each: exit code 2, nothing started or printed, one line naming the
// option.
void ConsoleTest::refusesEveryMalformedLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("option");

    const QStringList notNumbers{"",   "x",   " 5",   "5 ",  "0x10", "1e2", "5.0", "--to", "\u0663",
                                 "5\n", "\x1b", "\x7f" "5", "\t"};
    const QList<std::pair<QString, QStringList>> wrongValues{
        {"--from", notNumbers + QStringList{"0", "-1", "131", "2147483648"}},
        {"--workers", notNumbers + QStringList{"0", "-2", QString::number(processorCount() + 1), "65"}},
        {"--to", notNumbers + QStringList{"2", "-3", "8193", "99999999999"}},
        {"--format", QStringList{"", "TSV", "Json", "csv", "text ", "tsv\n", "\x1b[31m"}},
    };
    int row = 0;
    for (const auto& [option, values] : wrongValues)
        for (const QString& value : values) {
            ++row;
            QTest::addRow("%d: %s value", row, qPrintable(option)) << QStringList{option, value} << option;
            QTest::addRow("%d: %s=value", row, qPrintable(option)) << QStringList{option + "=" + value} << option;
        }
}

void ConsoleTest::refusesEveryMalformedLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, option);
    expectRefusal(arguments, {option});
}

void ConsoleTest::answersHelpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("pattern");

    const QString everyLimit = "^Usage: orvalis-console .*--from N.*1 to 130.*--to M.*N to 8192.*--workers K.*1 to "
                             + QString::number(processorCount()) + ".*--format.*text.*tsv.*json.*-h, --help"
                             + ".*-V, --version.*Exit status.*0 .*130.*SIGINT.*143.*SIGTERM.*1 .*141 .*2 ";
    QTest::newRow("help") << QStringList{"--help"} << everyLimit;
    QTest::newRow("-h") << QStringList{"-h"} << everyLimit;
    QTest::newRow("version") << QStringList{"--version"} << "^orvalis-console \\d+\\.\\d+\\n$";
    QTest::newRow("-V") << QStringList{"-V"} << "^orvalis-console \\d+\\.\\d+\\n$";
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

// Every completed pass of 1 ... 24 as a row, in both row formats and with one and
// two workers, against the exact divisors of 2^n - 1 and against the text verdicts of
// the same range.
void ConsoleTest::rowsCarryTheVerdicts_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("workers");

    QTest::newRow("tsv, one worker") << "tsv" << "1";
    QTest::newRow("json, two workers") << "json" << twoWorkersAtMost();
}

void ConsoleTest::rowsCarryTheVerdicts()
{
    QFETCH(QString, format);
    QFETCH(QString, workers);
    constexpr int kLast = 24;
    const QStringList range{"--from", "1", "--to", QString::number(kLast), "--workers", workers};

    QProcess console;
    startConsole(console, range + QStringList{"--format", format});
    QVERIFY(console.waitForFinished(kGenerousWait));
    QCOMPARE(console.exitCode(), 0);
    QList<PassRow> rows = format == "tsv" ? tsvRows(outputLines(console)) : jsonRows(outputLines(console));
    QVERIFY(!rows.isEmpty());

    QProcess textConsole;
    startConsole(textConsole, range);
    QVERIFY(textConsole.waitForFinished(kGenerousWait));
    const QList<PassRow> verdicts = textVerdicts(outputLines(textConsole));

    QCOMPARE(rows.size(), kLast);
    QCOMPARE(verdicts.size(), kLast);
    for (int n = 1; n <= kLast; ++n) {
        const PassRow& row = rows[n - 1];
        const PassRow exact = exactRow(n);
        QCOMPARE(row.n, n);
        QCOMPARE(row.perfect, exact.perfect);
        QCOMPARE(row.divisors, exact.divisors);
        QCOMPARE(row.sum, exact.sum);
        QVERIFY(row.seconds >= 0);
        QCOMPARE(verdicts[n - 1].n, n);
        QCOMPARE(verdicts[n - 1].perfect, row.perfect);
        if (!row.perfect) QCOMPARE(verdicts[n - 1].divisors, row.divisors);
    }
}

void ConsoleTest::stopsMidPassOnSignal_data()
{
    QTest::addColumn<QList<int>>("signalNumbers"); // sent a millisecond apart
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");

    const QStringList beforeTheLast{"--to", QString::number(8192)};
    QTest::newRow("SIGINT, no last exponent") << QList<int>{SIGINT} << QStringList{} << 0;
    QTest::newRow("SIGTERM, no last exponent") << QList<int>{SIGTERM} << QStringList{} << 0;
    QTest::newRow("SIGINT before the last exponent") << QList<int>{SIGINT} << beforeTheLast << 130;
    QTest::newRow("SIGTERM before the last exponent") << QList<int>{SIGTERM} << beforeTheLast << 143;
    QTest::newRow("SIGTERM, then SIGINT during the stop") << QList<int>{SIGTERM, SIGINT} << beforeTheLast << 143;
    QTest::newRow("SIGINT three times") << QList<int>{SIGINT, SIGINT, SIGINT} << QStringList{} << 0;
    QTest::newRow("SIGTERM, rows: no row for the stopped pass")
        << QList<int>{SIGTERM} << beforeTheLast + QStringList{"--format", "tsv"} << 143;
}

namespace {

// The text log after a stop: the processor line, the completed passes, the opening
// line of the pass that was stopped, with no verdict (none when the signal fell
// between passes), and the stop line.
void compareStoppedLog(const QStringList& lines)
{
    QVERIFY2(lines.size() >= 2, qPrintable(lines.join('\n')));
    compareLines({lines.first(), lines.last()}, {kProcessorLine, text("^Поиск прерван!$")});
    const QRegularExpression openingAlone(text("^\\d\\d:\\d\\d:\\d\\d: Начинаем поиск делителей числа \\S+\\.\\.\\.\\.$"));
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const bool completed = lines[i].contains(text("Время финиша: ")) || lines[i] == kFrameLine;
        const bool stoppedPass = i + 2 == lines.size() && openingAlone.match(lines[i]).hasMatch();
        QVERIFY2(completed || stoppedPass, qPrintable(QStringLiteral("line %1: %2").arg(i).arg(lines[i])));
    }
}

// The rows after a stop: the header, then one row for each completed pass from the
// first exponent on, in order.
void compareStoppedRows(const QStringList& lines, int firstExponent)
{
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.first(), QStringLiteral("n\tverdict\tdivisors\tsum\tseconds"));
    const QList<PassRow> rows = tsvRows(lines);
    QCOMPARE(rows.size(), lines.size() - 1);
    for (qsizetype i = 0; i < rows.size(); ++i) QCOMPARE(rows[i].n, firstExponent + static_cast<int>(i));
}

} // namespace

// Passes from n = 120 on end in moments while their factorisations come quickly, and
// a pass waits for its factorisation (seconds from the 140s on, none past 276) with
// its gauge at 0%: the progress line then has no estimate of the remaining time.
// The signal comes once the progress line shows a pass, and well before n = 8192.
void ConsoleTest::stopsMidPassOnSignal()
{
    QFETCH(QList<int>, signalNumbers);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    constexpr int kFirst = 120;

    PseudoTerminal terminal;
    QProcess console;
    terminal.becomeStandardError(console);
    startConsole(console, QStringList{"--from", QString::number(kFirst), "--workers", twoWorkersAtMost()} + options);
    QVERIFY(console.waitForStarted(kGenerousWait));
    terminal.closeSlave();
    QVERIFY(QTest::qWaitFor([&] { return terminal.received().contains(text("Осталось: —").toUtf8()); }, kGenerousWait));

    for (const int signalNumber : signalNumbers) {
        kill(static_cast<pid_t>(console.processId()), signalNumber);
        usleep(1000);
    }
    QVERIFY(console.waitForFinished(kGenerousWait));
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), exitCode);
    if (options.contains("tsv"))
        compareStoppedRows(outputLines(console), kFirst);
    else
        compareStoppedLog(outputLines(console));
    QVERIFY2(QString::fromUtf8(terminal.received()).contains(text("Прошло: ")), qPrintable(QString::fromUtf8(terminal.received())));
    QVERIFY2(terminal.received().endsWith("\r\033[K"), "the progress line is left standing");
}

// With one worker, the gauge of n = 89 reaches 1% after some seconds: until then
// the line shows "—", from then on the estimate.
void ConsoleTest::progressLineWaitsForAnEstimate()
{
    PseudoTerminal terminal;
    QProcess console;
    terminal.becomeStandardError(console);
    startConsole(console, {"--from", "89", "--workers", "1"});
    QVERIFY(console.waitForStarted(kGenerousWait));
    terminal.closeSlave();
    const QRegularExpression estimate(text("Прошло: \\d\\d:\\d\\d:\\d\\d, Осталось: \\d\\d:\\d\\d:\\d\\d"));
    QVERIFY(QTest::qWaitFor([&] { return estimate.match(QString::fromUtf8(terminal.received())).hasMatch(); },
                            kGenerousWait));
    kill(static_cast<pid_t>(console.processId()), SIGTERM);
    QVERIFY(console.waitForFinished(kGenerousWait));
    QCOMPARE(console.exitCode(), 0);

    const QString progress = QString::fromUtf8(terminal.received());
    const qsizetype firstDash = progress.indexOf(text("Осталось: —"));
    QVERIFY2(firstDash >= 0, qPrintable(progress));
    QVERIFY(firstDash < estimate.match(progress).capturedStart());
}

void ConsoleTest::endsBeforeAPassBeyondReach_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("--to at it") << QStringList{"--to", "9"};
    QTest::newRow("--to past it") << QStringList{"--to", "12"};
    QTest::newRow("--to past it, rows") << QStringList{"--to", "12", "--format", "tsv"};
}

// With n = 9 beyond reach, a range over it ends with every verdict before it, a
// line on standard error naming the pass and why it cannot be finished, and a
// status of its own.
void ConsoleTest::endsBeforeAPassBeyondReach()
{
    QFETCH(QStringList, options);
    QProcess console;
    startConsole(console, QStringList{"--from", "5", "--workers", twoWorkersAtMost()} + options,
                 withExponentBeyondReach(9));
    QVERIFY(console.waitForFinished(kGenerousWait));
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), 3);
    const QStringList lines = outputLines(console);
    if (options.contains("tsv")) {
        const QList<PassRow> rows = tsvRows(lines);
        QCOMPARE(rows.size(), 4);
        for (int i = 0; i < 4; ++i) QCOMPARE(rows[i].n, 5 + i);
    } else {
        compareLines(lines, expectedRange(5, 8, {5, 7}));
    }
    const QString message = QString::fromUtf8(console.readAllStandardError());
    const QString report = message.chopped(1).section(QLatin1Char('\n'), -1); // after whatever Qt may have said
    QVERIFY2(isOneLineOfText(report + QLatin1Char('\n')) && message.endsWith(QLatin1Char('\n')), qPrintable(message));
    QVERIFY2(report.startsWith(QStringLiteral("orvalis-console: the pass of n = 9 cannot be finished: "))
                 && report.contains(QStringLiteral("factored")) && report.contains(QStringLiteral("128 bits")),
             qPrintable(message));
}

// Without --to the run waits for a signal, as the window waits for «Стоп!»; its
// progress line says why the pass cannot end and what ends it.
void ConsoleTest::progressLineSaysAPassCannotEnd()
{
    PseudoTerminal terminal;
    QProcess console;
    terminal.becomeStandardError(console);
    startConsole(console, {"--from", "9", "--workers", twoWorkersAtMost()}, withExponentBeyondReach(9));
    QVERIFY(console.waitForStarted(kGenerousWait));
    terminal.closeSlave();
    const QRegularExpression cannotEnd(
        text("^n = 9: .*Степень n = 9 вне досягаемости поиска\\. Разложить 2\\^9 - 1 на простые множители не "
             "удалось, а перебор делителей не считает дальше 128 бит\\. Этот проход не закончится никогда; его "
             "завершает Ctrl\\+C, как «Стоп!»\\.$"));
    const auto lastLine = [&] { return QString::fromUtf8(terminal.received()).split(text("\r\033[K")).last(); };
    QVERIFY(QTest::qWaitFor([&] { return cannotEnd.match(lastLine()).hasMatch(); }, kGenerousWait));
    kill(static_cast<pid_t>(console.processId()), SIGTERM);
    QVERIFY(console.waitForFinished(kGenerousWait));
    QCOMPARE(console.exitCode(), 0);
    const QStringList lines = outputLines(console);
    QCOMPARE(lines.value(lines.size() - 1), text("Поиск прерван!"));
}

void ConsoleTest::unwritableOutputEndsTheRun_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Where standard output goes: "full" (/dev/full), "closed", "gone" (a pipe whose
    // reader has closed it already), "head -1" (a reader that goes after a line).
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("status");

    const int readerGone = 141; // as a shell shows for a closed pipe
    QTest::newRow("full, a range") << QStringList{"--to", "9"} << "full" << 1;
    QTest::newRow("full, a search without end") << QStringList{"--from", "127"} << "full" << 1;
    QTest::newRow("full, rows") << QStringList{"--to", "9", "--format", "json"} << "full" << 1;
    QTest::newRow("full, help") << QStringList{"--help"} << "full" << 1;
    QTest::newRow("closed, a range") << QStringList{"--to", "9"} << "closed" << 1;
    QTest::newRow("closed, rows") << QStringList{"--to", "9", "--format", "tsv"} << "closed" << 1;
    QTest::newRow("gone, a range") << QStringList{"--to", "9"} << "gone" << readerGone;
    QTest::newRow("gone, rows") << QStringList{"--to", "9", "--format", "tsv"} << "gone" << readerGone;
    QTest::newRow("gone, version") << QStringList{"--version"} << "gone" << readerGone;
    QTest::newRow("head -1, a search without end") << QStringList{"--from", "127"} << "head -1" << readerGone;
    QTest::newRow("head -1, rows") << QStringList{"--from", "100", "--format", "json"} << "head -1" << readerGone;
}

// Runs in the console's process before it starts: standard output replaced.
void redirectStandardOutput(const QString& output)
{
    if (output == QLatin1String("closed")) {
        close(STDOUT_FILENO);
        return;
    }
    if (output == QLatin1String("gone")) {
        int ends[2];
        if (pipe(ends) != 0) _exit(120);
        close(ends[0]);
        dup2(ends[1], STDOUT_FILENO);
        close(ends[1]);
        return;
    }
    const int full = open("/dev/full", O_WRONLY);
    dup2(full, STDOUT_FILENO);
    close(full);
}

// A full disk or a closed descriptor is reported, with status 1; a reader that has
// gone away ends the run quietly, with the status a shell shows for a closed pipe.
void ConsoleTest::unwritableOutputEndsTheRun()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(int, status);

    QProcess console;
    QProcess reader;
    const bool piped = output == QLatin1String("head -1");
    if (piped) {
        console.setStandardOutputProcess(&reader);
        reader.start(QStringLiteral("head"), {QStringLiteral("-1")});
    } else {
        console.setChildProcessModifier([output] { redirectStandardOutput(output); });
    }
    startConsole(console, arguments);
    QVERIFY(console.waitForFinished(kGenerousWait));
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), status);
    const QString message = QString::fromUtf8(console.readAllStandardError());
    const bool reported = message.contains(QStringLiteral("orvalis-console:"));
    QVERIFY2(reported == (status == 1), qPrintable(message));
    if (reported) QVERIFY2(message.contains(QStringLiteral("orvalis-console: the log could not be written")), qPrintable(message));
    if (piped) {
        QVERIFY(reader.waitForFinished(kGenerousWait));
        QCOMPARE(outputLines(reader).size(), 1);
    }
}

// Narrowed to one processor (as taskset -c does), the console counts one.
void ConsoleTest::countsTheProcessorsItMayRunOn()
{
    cpu_set_t mask;
    QCOMPARE(sched_getaffinity(0, sizeof mask, &mask), 0);
    int first = 0;
    while (!CPU_ISSET(first, &mask)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    const auto onOneProcessor = [one] { sched_setaffinity(0, sizeof one, &one); };

    QProcess console;
    console.setChildProcessModifier(onOneProcessor);
    startConsole(console, {"--to", "3"});
    QVERIFY(console.waitForFinished(kGenerousWait));
    QCOMPARE(console.exitCode(), 0);
    QCOMPARE(outputLines(console).value(0), text("Количество ядер в системе: 1"));

    QProcess refused;
    refused.setChildProcessModifier(onOneProcessor);
    startConsole(refused, {"--workers", "2"});
    QVERIFY(refused.waitForFinished(kGenerousWait));
    QCOMPARE(refused.exitCode(), 2);
    QVERIFY(refused.readAllStandardError().contains("1 to 1,"));
}

QTEST_GUILESS_MAIN(ConsoleTest)
#include "tst_console.moc"
