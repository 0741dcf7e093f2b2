// orvalis-console run as a user runs it, on a machine without a display: the verdicts
// of a range and their rows for scripts, refused command lines, help and version, a
// stop by signal in the middle of a pass and the exit status it earns (a signal
// ignored on entry left ignored), a stop while standard output's reader takes
// nothing, a pass beyond the search's reach (in the tests' own console that makes one),
// hostile records in the factorisation cache, output that cannot be written or whose
// reader has gone, the processor count of a narrowed affinity mask, and a run under
// an address-space limit; and, in this process, the progress line's percentage and
// estimate from the window's reports, which of Qt's messages reach standard error,
// and a run ended by an error.
#include "app/ConsoleApplication.h"
#include "app/ConsoleCommandLine.h"
#include "ConsoleProcess.h"
#include "TerminalScreen.h"
#include "app/ConsoleOutput.h"
#include "app/ConsoleProgress.h"
#include "app/ConsoleRun.h"
#include "app/ConsoleToolkitMessages.h"
#include "platform/Exception.h"
#include "FormFixture.h"
#include "Watchdog.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>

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
// candidate itself left out, 1 always (for n = 1 the candidate is 1, which is not a
// prime, so not perfect).
PassRow exactRow(int n)
{
    const std::uint64_t m = (std::uint64_t{1} << n) - 1;
    PassRow row{n, false, 1, 1, 0};
    for (std::uint64_t d = 2; d < m; ++d)
        if (m % d == 0) {
            ++row.divisors;
            row.sum += static_cast<double>(d);
        }
    row.perfect = row.sum == 1 && n > 1;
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

// The row of one JSON object; none when it is not one of ours.
std::optional<PassRow> jsonRow(const QJsonValue& value)
{
    static const QStringList fields{"divisors", "n", "seconds", "sum", "verdict"};
    const QJsonObject object = value.toObject();
    const QString verdict = object.value("verdict").toString();
    if (object.keys() != fields || (verdict != "perfect" && verdict != "not")) return std::nullopt;
    return PassRow{object.value("n").toInt(), verdict == "perfect", object.value("divisors").toInt(),
                   object.value("sum").toDouble(), object.value("seconds").toDouble(-1)};
}

// JSON Lines: one object a line and nothing else.
QList<PassRow> jsonLinesRows(const QStringList& lines)
{
    QList<PassRow> rows;
    for (const QString& line : lines) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        const std::optional<PassRow> row = jsonRow(document.object());
        if (error.error != QJsonParseError::NoError || !document.isObject() || !row) return {};
        rows.append(*row);
    }
    return rows;
}

// One JSON document, an array of the rows, one object a line between its brackets.
QList<PassRow> jsonRows(const QByteArray& output)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(output, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return {};
    const QList<QByteArray> lines = output.split('\n');
    if (lines.first() != "[" || lines.size() != document.array().size() + 3 || lines.value(lines.size() - 2) != "]")
        return {};
    QList<PassRow> rows;
    for (const QJsonValue& value : document.array()) {
        const std::optional<PassRow> row = jsonRow(value);
        if (!row) return {};
        rows.append(*row);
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

// Starts the tests' own console (console_beyond_reach.cpp), in which the pass of
// exponent n is beyond the search's reach, as one past both sources' reach is.
void startConsoleBeyondReach(QProcess& process, const QStringList& arguments, int n,
                             QProcessEnvironment environment = withoutDisplay())
{
    environment.insert(QStringLiteral("ORVALIS_TEST_BEYOND_REACH"), QString::number(n));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(CONSOLE_BEYOND_REACH), arguments);
}

// A terminal for the console's standard error, read from this side.
class PseudoTerminal {
public:
    // width: the columns the terminal tells; 0 tells none.
    explicit PseudoTerminal(unsigned short width = 0)
    {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = width;
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) qFatal("openpty failed");
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal()
    {
        close(master_);
        closeSlave();
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Makes the terminal the standard error of a process started after this call;
    // alsoInChild runs there too, before the program.
    void becomeStandardError(QProcess& process, const std::function<void()>& alsoInChild = {})
    {
        process.setChildProcessModifier([master = master_, slave = slave_, alsoInChild] {
            dup2(slave, STDERR_FILENO);
            close(slave);
            close(master);
            if (alsoInChild) alsoInChild();
        });
    }
    // Makes the terminal the process's standard output and standard error both.
    void becomeBothOutputs(QProcess& process)
    {
        process.setChildProcessModifier([master = master_, slave = slave_] {
            dup2(slave, STDOUT_FILENO);
            dup2(slave, STDERR_FILENO);
            close(slave);
            close(master);
        });
    }
    // This side keeps only the master, so the terminal closes when the process ends.
    void closeSlave()
    {
        if (slaveStream_) std::fclose(slaveStream_);
        else if (slave_ >= 0) close(slave_);
        slaveStream_ = nullptr;
        slave_ = -1;
    }
    // The terminal as a stream of this process, for what it writes itself.
    std::FILE* slaveStream()
    {
        if (!slaveStream_) slaveStream_ = fdopen(slave_, "w");
        return slaveStream_;
    }

    // Stops the terminal's output as Ctrl-S does: the process's writes to it wait.
    void hold()
    {
        const char stop = 0x13;
        if (write(master_, &stop, 1) != 1) qFatal("the terminal could not be held");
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
    std::FILE* slaveStream_ = nullptr;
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
    void rowsCarryTheVerdicts_data();
    void rowsCarryTheVerdicts();
    void stopsMidPassOnSignal_data();
    void stopsMidPassOnSignal();
    void stopEndsTheRunWhileTheReaderTakesNothing();
    void progressLineWaitsForAnEstimate_data();
    void progressLineWaitsForAnEstimate();
    void endsBeforeAPassBeyondReach_data();
    void endsBeforeAPassBeyondReach();
    void passNeedingAMissingChildSaysWhy();
    void skipBeyondReachGoesOn_data();
    void skipBeyondReachGoesOn();
    void checkpointResumesAStoppedPass();
    void progressLineSaysAPassCannotEnd();
    void progressLineNeverGluesToALine_data();
    void progressLineNeverGluesToALine();
    void hostileRecordsAreToldAndReplaced();
    void unwritableOutputEndsTheRun_data();
    void unwritableOutputEndsTheRun();
    void countsTheProcessorsItMayRunOn();
    void lowAddressSpaceEndsTheRunCleanly_data();
    void lowAddressSpaceEndsTheRunCleanly();
    void lowLimitsAreRaisedOrRefused_data();
    void lowLimitsAreRaisedOrRefused();
    void writesNoToolkitNoticeToStandardError_data();
    void writesNoToolkitNoticeToStandardError();
    void toolkitWarningsAndErrorsGetThrough_data();
    void toolkitWarningsAndErrorsGetThrough();
    void logUsesLatinDigitsInEveryLocale_data();
    void logUsesLatinDigitsInEveryLocale();
    void errorThatStopsTheSearchEndsTheRun_data();
    void errorThatStopsTheSearchEndsTheRun();
    void unavailableFactorisationIsSaidOnce();
    void heldStandardErrorHoldsNeitherSearchNorStop_data();
    void heldStandardErrorHoldsNeitherSearchNorStop();
    void spansAndClockTimesInEveryLocale_data();
    void spansAndClockTimesInEveryLocale();

private:
    void refusesOrRuns(int resource, qulonglong soft, qulonglong hard, const QString& refusal);
};

void ConsoleTest::printsEveryVerdictOfItsRange_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QList<int>>("perfect");
    QTest::addColumn<bool>("inputAndErrorClosed"); // as some service managers start programs

    QTest::newRow("1 to 13, two workers") << QStringList{"--from", "1", "--to", "13", "--workers", twoWorkersAtMost()}
                                          << 1 << 13 << QList<int>{2, 3, 5, 7, 13} << false;
    QTest::newRow("from the default 3") << QStringList{"--to", "5"} << 3 << 5 << QList<int>{3, 5} << false;
    QTest::newRow("values after '='") << QStringList{"--from=11", "--to=12"} << 11 << 12 << QList<int>{} << false;
    QTest::newRow("text named") << QStringList{"--format", "text", "--from", "17", "--to", "17"} << 17 << 17
                                << QList<int>{17} << false;
    QTest::newRow("standard input and error closed") << QStringList{"--from", "3", "--to", "25"} << 3 << 25
                                                     << QList<int>{3, 5, 7, 13, 17, 19} << true;
    QTest::newRow("from past the window's list") << QStringList{"--from", "200", "--to", "202"} << 200 << 202
                                                 << QList<int>{} << false;
}

void ConsoleTest::printsEveryVerdictOfItsRange()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QList<int>, perfect);
    QFETCH(bool, inputAndErrorClosed);

    QProcess console;
    if (inputAndErrorClosed)
        console.setChildProcessModifier([] {
            close(STDIN_FILENO);
            close(STDERR_FILENO);
        });
    startConsole(console, arguments);
    QVERIFY(console.waitForFinished(kGenerousWait));
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), 0);
    compareLines(outputLines(console), expectedRange(first, last, perfect));
    QVERIFY2(!console.readAllStandardError().contains("%"), "a progress line on a pipe");
}

// Bad command lines: every option with values that are wrong for it, in both
// spellings, each refused with a line naming the option and the range its value
// must lie in; then the lines that are wrong as a whole, with what their line must
// mention.
void ConsoleTest::refusesABadCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("mentioned");

    const QString workerRange = QStringLiteral("1 to ") + QString::number(processorCount());
    const QStringList notNumbers{"",   "x",   " 5",   "5 ",  "0x10", "1e2", "5.0", "--to", "\u0663",
                                 "5\n", "\x1b", "\x7f" "5", "\t", "three", "+5", "5x", "99999999999999999999"};
    const QList<std::tuple<QString, QString, QStringList>> wrongValues{
        {"--from", "1 to 8192", notNumbers + QStringList{"0", "-1", "8193", "2147483648"}},
        {"--workers", workerRange, notNumbers + QStringList{"0", "-2", QString::number(processorCount() + 1), "65"}},
        {"--to", "3 to 8192", notNumbers + QStringList{"2", "-3", "8193", "99999999999"}},
        {"--format", "text, tsv, json or jsonl", QStringList{"", "TSV", "Json", "csv", "text ", "tsv\n", "\x1b[31m", "JSONL"}},
        {"--factoring-budget", "0 to 2592000", notNumbers + QStringList{"-1", "2592001"}},
    };
    int row = 0;
    for (const auto& [option, range, values] : wrongValues)
        for (const QString& value : values) {
            ++row;
            QTest::addRow("%d: %s value", row, qPrintable(option)) << QStringList{option, value} << QStringList{option, range};
            QTest::addRow("%d: %s=value", row, qPrintable(option)) << QStringList{option + "=" + value}
                                                                   << QStringList{option, range};
        }

    QTest::newRow("start without a value") << QStringList{"--from"} << QStringList{"--from", "1 to 8192"};
    QTest::newRow("last before a start given later") << QStringList{"--to", "5", "--from", "9"}
                                                     << QStringList{"--to", "9 to 8192"};
    QTest::newRow("unknown option after good ones") << QStringList{"--from", "3", "--fast"} << QStringList{"--fast"};
    QTest::newRow("a bare number") << QStringList{"13"} << QStringList{"13"};
    QTest::newRow("an unknown short option") << QStringList{"-x"} << QStringList{"-x"};
    QTest::newRow("start given twice") << QStringList{"--from", "5", "--to", "17", "--from", "17"}
                                       << QStringList{"--from", "more than once"};
    QTest::newRow("start given twice, once after '='") << QStringList{"--from=5", "--from", "5"}
                                                       << QStringList{"--from", "more than once"};
    QTest::newRow("format given twice") << QStringList{"--format", "tsv", "--format=json"}
                                        << QStringList{"--format", "more than once"};
    QTest::newRow("a checkpoint without a file") << QStringList{"--checkpoint="} << QStringList{"--checkpoint", "path"};
    QTest::newRow("a value for a flag") << QStringList{"--skip-beyond-reach=yes"}
                                        << QStringList{"--skip-beyond-reach", "no value"};
    QTest::newRow("a flag given twice") << QStringList{"--skip-beyond-reach", "--skip-beyond-reach"}
                                        << QStringList{"--skip-beyond-reach", "more than once"};
    QTest::newRow("a newline in a value") << QStringList{"--from", "5\n6"} << QStringList{"--from", "'5\\n6'"};
    QTest::newRow("an escape sequence in a value") << QStringList{"--from", "\x1b[2J5"}
                                                   << QStringList{"--from", "'\\x1b[2J5'"};
    QTest::newRow("a C1 control in an option") << QStringList{text("--fr\u009bom")} << QStringList{"--fr", "\\u009bom"};
    QTest::newRow("a tab and a carriage return") << QStringList{"--to", "7\t\r"} << QStringList{"--to", "'7\\t\\r'"};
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
    QFETCH(QStringList, mentioned);
    expectRefusal(arguments, mentioned);
}

void ConsoleTest::answersHelpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("pattern");

    const QString everyLimit = "^Usage: orvalis-console .*--from N.*1 to 8192.*--to M.*N to 8192.*--workers K.*1 to "
                             + QString::number(processorCount()) + ".*--format.*text.*tsv.*json.*jsonl.*-h, --help"
                             + ".*-V, --version.*XDG_CACHE_HOME/orvalis.*~/\\.cache/orvalis"
                             + ".*Exit status.*0 .*130.*SIGINT.*143.*SIGTERM.*129.*SIGHUP.*1 .*141 .*2 ";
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
    QTest::addColumn<QString>("locale"); // rows are in the C number format in any

    QTest::newRow("tsv, one worker") << "tsv" << "1" << "C.UTF-8";
    QTest::newRow("json, two workers") << "json" << twoWorkersAtMost() << "C.UTF-8";
    QTest::newRow("json, Russian locale") << "json" << "1" << "ru_RU.UTF-8";
    QTest::newRow("jsonl, two workers") << "jsonl" << twoWorkersAtMost() << "C.UTF-8";
    QTest::newRow("tsv, German locale") << "tsv" << "1" << "de_DE.UTF-8";
}

void ConsoleTest::rowsCarryTheVerdicts()
{
    QFETCH(QString, format);
    QFETCH(QString, workers);
    QFETCH(QString, locale);
    constexpr int kLast = 24;
    const QStringList range{"--from", "1", "--to", QString::number(kLast), "--workers", workers};

    QProcess console;
    startConsole(console, range + QStringList{"--format", format}, withoutDisplay(locale));
    QVERIFY(console.waitForFinished(kGenerousWait));
    QCOMPARE(console.exitCode(), 0);
    const QByteArray output = console.readAllStandardOutput();
    const QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QList<PassRow> rows = format == "tsv" ? tsvRows(lines) : format == "json" ? jsonRows(output) : jsonLinesRows(lines);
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
    QTest::addColumn<QList<int>>("signalNumbers"); // each sent once the one before was taken
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("ignoredOnEntry"); // a signal the console starts with ignored; 0: none
    QTest::addColumn<int>("exitCode");

    const QStringList beforeTheLast{"--to", QString::number(8192)};
    QTest::newRow("SIGINT, no last exponent") << QList<int>{SIGINT} << QStringList{} << 0 << 0;
    QTest::newRow("SIGTERM, no last exponent") << QList<int>{SIGTERM} << QStringList{} << 0 << 0;
    QTest::newRow("SIGHUP, no last exponent") << QList<int>{SIGHUP} << QStringList{} << 0 << 0;
    QTest::newRow("SIGINT before the last exponent") << QList<int>{SIGINT} << beforeTheLast << 0 << 130;
    QTest::newRow("SIGTERM before the last exponent") << QList<int>{SIGTERM} << beforeTheLast << 0 << 143;
    QTest::newRow("SIGHUP before the last exponent") << QList<int>{SIGHUP} << beforeTheLast << 0 << 129;
    QTest::newRow("SIGUSR1 before the last exponent") << QList<int>{SIGUSR1} << beforeTheLast << 0 << 138;
    QTest::newRow("SIGUSR2 before the last exponent") << QList<int>{SIGUSR2} << beforeTheLast << 0 << 140;
    QTest::newRow("SIGTERM, then SIGINT during the stop") << QList<int>{SIGTERM, SIGINT} << beforeTheLast << 0 << 143;
    QTest::newRow("SIGINT three times") << QList<int>{SIGINT, SIGINT, SIGINT} << QStringList{} << 0 << 0;
    QTest::newRow("SIGTERM, rows: no row for the stopped pass")
        << QList<int>{SIGTERM} << beforeTheLast + QStringList{"--format", "tsv"} << 0 << 143;
    QTest::newRow("SIGTERM, JSON: the document closed")
        << QList<int>{SIGTERM} << beforeTheLast + QStringList{"--format", "json"} << 0 << 143;
    QTest::newRow("SIGINT ignored on entry, then SIGTERM") << QList<int>{SIGINT, SIGTERM} << beforeTheLast << SIGINT
                                                           << 143;
    QTest::newRow("SIGHUP ignored on entry, then SIGINT") << QList<int>{SIGHUP, SIGINT} << beforeTheLast << SIGHUP
                                                          << 130;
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

// True once no signal sent to the process waits for its handler. Two signals
// pending together reach the handlers lowest number first, whatever order they
// were sent in; a row about the order of signals sends the next only once the one
// before it has been taken.
bool noSignalPending(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return true; // the process has ended
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("ShdPnd:")) return line.mid(7).trimmed().toULongLong(nullptr, 16) == 0;
    return true;
}

// The rows after a stop: the header, then one row for each completed pass from the
// first exponent on, in order.
// The rows of a run stopped mid-pass: one document, its passes in order.
void compareStoppedJson(const QByteArray& output, int firstExponent)
{
    const QList<PassRow> rows = jsonRows(output);
    QVERIFY2(!rows.isEmpty() || output == "[]\n", output.constData());
    for (qsizetype i = 0; i < rows.size(); ++i) QCOMPARE(rows[i].n, firstExponent + static_cast<int>(i));
}

void compareStoppedRows(const QStringList& lines, int firstExponent)
{
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.first(), QStringLiteral("n\tverdict\tdivisors\tsum\tseconds"));
    const QList<PassRow> rows = tsvRows(lines);
    QCOMPARE(rows.size(), lines.size() - 1);
    for (qsizetype i = 0; i < rows.size(); ++i) QCOMPARE(rows[i].n, firstExponent + static_cast<int>(i));
}

} // namespace

// A pass that waits for its factorisation shows its gauge at 0%, and the progress
// line then has no estimate of the remaining time. However quickly factorisations
// come, the search meets such a pass: past the factorisation's bound no source
// reaches the slices (n >= 255 is past the scan's 128 bits), and the pass waits for
// Stop at 0%. So the line shows "—" sooner or later, and the signal then comes long
// before n = 8192.
void ConsoleTest::stopsMidPassOnSignal()
{
    QFETCH(QList<int>, signalNumbers);
    QFETCH(QStringList, options);
    QFETCH(int, ignoredOnEntry);
    QFETCH(int, exitCode);
    constexpr int kFirst = 120;

    PseudoTerminal terminal;
    QProcess console;
    // Whatever this test program inherited, the console starts with the signals' defaults.
    terminal.becomeStandardError(console, [ignoredOnEntry] {
        for (const int signalNumber : {SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGUSR2}) signal(signalNumber, SIG_DFL);
        if (ignoredOnEntry != 0) signal(ignoredOnEntry, SIG_IGN);
    });
    startConsole(console, QStringList{"--from", QString::number(kFirst), "--workers", twoWorkersAtMost()} + options);
    QVERIFY(console.waitForStarted(kGenerousWait));
    terminal.closeSlave();
    QVERIFY(QTest::qWaitFor([&] { return terminal.received().contains(text("Осталось: ").toUtf8()); }, kGenerousWait));

    for (const int signalNumber : signalNumbers) {
        kill(static_cast<pid_t>(console.processId()), signalNumber);
        // Polled without the event loop, which would take the console's end in, after
        // which waitForFinished answers false.
        QElapsedTimer waited;
        waited.start();
        while (!noSignalPending(console.processId()) && waited.elapsed() < kGenerousWait) usleep(200);
    }
    QVERIFY(console.waitForFinished(kGenerousWait));
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), exitCode);
    if (options.contains("json"))
        compareStoppedJson(console.readAllStandardOutput(), kFirst);
    else if (options.contains("tsv"))
        compareStoppedRows(outputLines(console), kFirst);
    else
        compareStoppedLog(outputLines(console));
    QVERIFY2(QString::fromUtf8(terminal.received()).contains(text("Прошло: ")), qPrintable(QString::fromUtf8(terminal.received())));
    QVERIFY2(terminal.received().endsWith("\r\033[K"), "the progress line is left standing");
}

namespace {

// True once the process has a handler of its own for the signal (or has ended).
bool catches(qint64 pid, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return true;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:")) return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1;
    return true;
}

} // namespace

// Standard output is a pipe full before the console starts, whose reader never
// reads: a console that wrote from its event loop would wait in its first write for
// ever, Ctrl-C or not. The stop ends the run, what the reader did not take given up
// and said so; the bound only turns "for ever" into a failure.
void ConsoleTest::stopEndsTheRunWhileTheReaderTakesNothing()
{
    int ends[2];
    QCOMPARE(pipe2(ends, O_CLOEXEC), 0);
    fcntl(ends[1], F_SETPIPE_SZ, 4096);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const QByteArray filler(4096, 'x');
    while (write(ends[1], filler.constData(), static_cast<std::size_t>(filler.size())) > 0) {
    }
    fcntl(ends[1], F_SETFL, 0); // the console's own writes block, as on any pipe

    QProcess console;
    console.setChildProcessModifier([full = ends[1]] {
        signal(SIGINT, SIG_DFL);
        dup2(full, STDOUT_FILENO);
    });
    startConsole(console, {"--from", "120", "--workers", "1"});
    close(ends[1]);
    QVERIFY(console.waitForStarted(kGenerousWait));
    QElapsedTimer waited;
    waited.start();
    while (!catches(console.processId(), SIGINT) && waited.elapsed() < kGenerousWait) usleep(1000);
    kill(static_cast<pid_t>(console.processId()), SIGINT);
    QVERIFY2(console.waitForFinished(60'000), "a stop waited for standard output's reader");
    close(ends[0]);
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), 1);
    const QString message = QString::fromUtf8(console.readAllStandardError());
    QVERIFY2(message.contains(QStringLiteral("orvalis-console: the log could not be written"))
                 && message.contains(QStringLiteral("given up")),
             qPrintable(message));
}

// The percentage and the remaining time of the progress line, from the reports the
// window's signals carry: no percentage until a report of the running pass (the pass
// before left the gauge at 100 %, and one that waits for its factorisation reports
// nothing), and "—" until a report has moved the gauge past 0 %. No pass has to be
// slow or fast for a row.
void ConsoleTest::progressLineWaitsForAnEstimate_data()
{
    QTest::addColumn<int>("reportedN"); // a report after n = 94 opened, of this pass or another; 0: none
    QTest::addColumn<int>("gauge");
    QTest::addColumn<QString>("percentage");
    QTest::addColumn<QString>("remaining");

    QTest::newRow("opened, nothing reported") << 0 << 0 << QString() << text("—");
    QTest::newRow("a late report of the pass before") << 93 << 99 << QString() << text("—");
    QTest::newRow("reported at 0 %") << 94 << 0 << QStringLiteral("0%, ") << text("—");
    QTest::newRow("reported at 18 %") << 94 << 18 << QStringLiteral("18%, ") << QStringLiteral("00:00:27");
}

void ConsoleTest::progressLineWaitsForAnEstimate()
{
    QFETCH(int, reportedN);
    QFETCH(int, gauge);
    QFETCH(QString, percentage);
    QFETCH(QString, remaining);
    useCLocale();
    PseudoTerminal terminal;
    ConsoleProgress progress(terminal.slaveStream());
    progress.passOpened(93);
    progress.progressed({93, 100, 5.0 / 86400, 0});
    progress.passOpened(94);
    if (reportedN != 0) progress.progressed({reportedN, gauge, 6.0 / 86400, 27.0 / 86400});
    progress.show({});

    const QString line = QString::fromUtf8(terminal.received());
    const QRegularExpression shown(QStringLiteral("^\\r\\x1b\\[Kn = 94: ") + escaped(percentage) + text("Прошло: ")
                                   + QStringLiteral("\\d\\d:\\d\\d:\\d\\d, ") + text("Осталось: ")
                                   + escaped(remaining) + QStringLiteral("$"));
    QVERIFY2(shown.match(line).hasMatch(), qPrintable(line));
}

void ConsoleTest::endsBeforeAPassBeyondReach_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("--to at it") << QStringList{"--to", "9"};
    QTest::newRow("--to past it") << QStringList{"--to", "12"};
    QTest::newRow("--to past it, rows") << QStringList{"--to", "12", "--format", "tsv"};
}

// With n = 9 beyond reach (the tests' console's empty factor list fails its check), a
// range over it ends with every verdict before it, a line on standard error naming
// the pass and why it cannot be finished, and a status of its own.
void ConsoleTest::endsBeforeAPassBeyondReach()
{
    QFETCH(QStringList, options);
    QProcess console;
    startConsoleBeyondReach(console, QStringList{"--from", "5", "--workers", twoWorkersAtMost()} + options, 9);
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
                 && report.contains(QStringLiteral("factored (the factors claimed for it failed their check)"))
                 && report.contains(QStringLiteral("128 bits")),
             qPrintable(message));
}

void ConsoleTest::skipBeyondReachGoesOn_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("text") << "text";
    QTest::newRow("tsv") << "tsv";
    QTest::newRow("json") << "json";
}

// With --skip-beyond-reach the pass beyond reach (n = 9, 2^9 - 1 composite) is
// passed over with a verdict of its own, its row without a count or a sum, and the
// range ends as asked, with status 0.
void ConsoleTest::skipBeyondReachGoesOn()
{
    QFETCH(QString, format);
    QProcess console;
    startConsoleBeyondReach(console, {"--from", "7", "--to", "11", "--workers", twoWorkersAtMost(), "--skip-beyond-reach",
                                      "--format", format},
                            9);
    QVERIFY(console.waitForFinished(kGenerousWait));
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), 0);
    const QByteArray output = console.readAllStandardOutput();
    const QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (format == "text") {
        const QStringList skipped = lines.filter(text("2^9 - 1 составное. Его делители не сосчитаны"));
        QCOMPARE(skipped.size(), 1);
        QVERIFY2(skipped.first().contains(text(":( Число 130816 не является совершенным: ")), qPrintable(skipped.first()));
        QCOMPARE(textVerdicts(lines).size(), 4);
        return;
    }
    if (format == "tsv") QCOMPARE(lines.value(3), QStringLiteral("9\tnot\t\t\t") + lines.value(3).section('\t', 4));
    const QJsonArray rows = QJsonDocument::fromJson(output).array();
    if (format == "json") {
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[2].toObject().value("n").toInt(), 9);
        QVERIFY(rows[2].toObject().value("divisors").isNull() && rows[2].toObject().value("sum").isNull());
        QCOMPARE(rows[2].toObject().value("verdict").toString(), QStringLiteral("not"));
        QCOMPARE(rows[3].toObject().value("n").toInt(), 10);
    }
}

// --checkpoint FILE: a run stopped by a signal part way through n = 300 leaves
// where it stood in FILE; the next run goes on from it, prints the row of the pass
// never stopped, and the verdict takes the file away. A checkpoint of another pass
// is ignored with one line.
void ConsoleTest::checkpointResumesAStoppedPass()
{
    const Watchdog watchdog("a stopped pass resumed by the console", std::chrono::minutes(10));
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("n300.checkpoint"));
    const QStringList pass{"--from", "300", "--to", "300", "--workers", twoWorkersAtMost(), "--format", "tsv"};
    const auto rowOf = [](QProcess& console) {
        const QStringList lines = outputLines(console);
        return lines.size() == 2 ? lines[1].section(QLatin1Char('\t'), 0, 3) : QString();
    };
    QProcess whole;
    startConsole(whole, pass);
    QVERIFY(whole.waitForFinished(kGenerousWait));
    const QString unstopped = rowOf(whole);
    QVERIFY(!unstopped.isEmpty());

    // The stop keeps a state once a slice's sum has settled: later, where it came too early.
    for (int delay = 500; !QFileInfo::exists(file) && delay < kGenerousWait; delay *= 2) {
        QProcess stopped;
        startConsole(stopped, pass + QStringList{"--checkpoint", file});
        QVERIFY(stopped.waitForStarted(kGenerousWait));
        if (stopped.waitForFinished(delay)) break; // ended whole before the signal
        kill(static_cast<pid_t>(stopped.processId()), SIGTERM);
        QVERIFY(stopped.waitForFinished(kGenerousWait));
        QCOMPARE(stopped.exitCode(), 143);
    }
    QVERIFY(QFileInfo::exists(file));
    QProcess resumed;
    startConsole(resumed, pass + QStringList{"--checkpoint", file});
    QVERIFY(resumed.waitForFinished(kGenerousWait));
    QCOMPARE(resumed.exitCode(), 0);
    QCOMPARE(rowOf(resumed), unstopped);
    QVERIFY(!QFileInfo::exists(file));

    QFile other(file);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("orvalis checkpoint\nversion 1.0\nn 12\nworkers 1\nslice 0 none\n");
    other.close();
    QProcess ignoring;
    startConsole(ignoring, {"--from", "11", "--to", "13", "--workers", "1", "--checkpoint", file});
    QVERIFY(ignoring.waitForFinished(kGenerousWait));
    QCOMPARE(ignoring.exitCode(), 0);
    const QString error = QString::fromUtf8(ignoring.readAllStandardError());
    QVERIFY2(isOneLineOfText(error) && error.contains(QStringLiteral("is of n = 12 with 1 worker, not of the first pass "
                                                                     "of this run; it is ignored")),
             qPrintable(error));
    compareLines(outputLines(ignoring), expectedRange(11, 13, {13}));
}

// A console installed without its factoring child (here, a copy alone in a
// folder): a pass that needs the child (2^1207 - 1 is in no table and has a hard
// part) cannot be finished, and its line says that the child's program is missing.
void ConsoleTest::passNeedingAMissingChildSaysWhy()
{
    QTemporaryDir folder;
    const QString lone = folder.filePath(QStringLiteral("orvalis-console"));
    QVERIFY(QFile::copy(QStringLiteral(ORVALIS_CONSOLE), lone));
    QTemporaryDir cacheHome;
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome.path());
    QProcess console;
    console.setProcessEnvironment(environment);
    console.start(lone, {"--from", "1207", "--to", "1207", "--workers", "1"});
    QVERIFY(console.waitForFinished(kGenerousWait));
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), 3);
    const QString message = QString::fromUtf8(console.readAllStandardError());
    QVERIFY2(message.contains(QStringLiteral("the pass of n = 1207 cannot be finished: 2^1207 - 1 could not be factored "
                                             "(no factoring process can start, as orvalis-factoring-child is not "
                                             "installed beside the program)")),
             qPrintable(message));
}

// Without --to the run waits for a signal, as the window waits for «Стоп!»; its
// progress line says why the pass cannot end and what ends it.
void ConsoleTest::progressLineSaysAPassCannotEnd()
{
    PseudoTerminal terminal;
    QProcess console;
    terminal.becomeStandardError(console);
    startConsoleBeyondReach(console, {"--from", "9", "--workers", twoWorkersAtMost()}, 9);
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

void ConsoleTest::progressLineNeverGluesToALine_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("format");
    QTest::newRow("40 columns: the line wider than the terminal") << 40 << QStringList{};
    QTest::newRow("80 columns") << 80 << QStringList{};
    QTest::newRow("200 columns") << 200 << QStringList{};
    QTest::newRow("80 columns, rows") << 80 << QStringList{"--format", "tsv"};
}

// The log and the progress line on one terminal, as a user runs the console: once
// the run is over the screen holds the log's lines and nothing else, whole, at any
// width, run after run; the progress line is erased before any line is written.
void ConsoleTest::progressLineNeverGluesToALine()
{
    QFETCH(int, width);
    QFETCH(QStringList, format);
    const QStringList arguments = QStringList{"--from", "168", "--to", "184", "--workers", twoWorkersAtMost()} + format;
    const auto withoutTimes = [](QStringList lines) {
        static const QRegularExpression time(QStringLiteral("\\d\\d:\\d\\d:\\d\\d|\\t\\d+\\.\\d+$"));
        for (QString& line : lines) line.replace(time, QStringLiteral("T"));
        return lines;
    };
    QProcess piped;
    startConsole(piped, arguments);
    QVERIFY(piped.waitForFinished(kGenerousWait));
    const QStringList expected = withoutTimes(outputLines(piped));
    for (int run = 0; run < 3; ++run) {
        PseudoTerminal terminal(static_cast<unsigned short>(width));
        QProcess console;
        terminal.becomeBothOutputs(console);
        startConsole(console, arguments);
        QVERIFY(console.waitForStarted(kGenerousWait));
        terminal.closeSlave();
        QVERIFY(console.waitForFinished(kGenerousWait));
        QCOMPARE(console.exitCode(), 0);
        const QByteArray received = terminal.received();
        QVERIFY2(received.contains(text("Прошло: ").toUtf8()), "no progress line was shown");
        TerminalScreen screen(width);
        screen.Feed(received);
        QCOMPARE(withoutTimes(screen.Lines()), expected);
    }
}

// A record whose exponent would make a number of gigabytes, and a FIFO, in the
// cache the run reads: every verdict comes, each record is named in one line on
// standard error, and a good record stands in its place afterwards.
void ConsoleTest::hostileRecordsAreToldAndReplaced()
{
    QTemporaryDir cacheHome;
    QVERIFY(cacheHome.isValid());
    const QString folder = cacheHome.filePath("orvalis");
    QVERIFY(QDir().mkpath(folder));
    const QString exponentRecord = folder + "/mersenne-12.txt", fifoRecord = folder + "/mersenne-13.txt";
    QFile spoilt(exponentRecord);
    QVERIFY(spoilt.open(QIODevice::WriteOnly));
    spoilt.write("2^12-1\n3 4000000000\n");
    spoilt.close();
    QCOMPARE(mkfifo(QFile::encodeName(fifoRecord).constData(), 0600), 0);

    QProcessEnvironment environment = withoutDisplay();
    environment.insert("XDG_CACHE_HOME", cacheHome.path());
    QProcess console;
    startConsole(console, {"--from", "11", "--to", "14", "--workers", "1"}, environment);
    QVERIFY(console.waitForFinished(kGenerousWait));
    QCOMPARE(console.exitCode(), 0);
    compareLines(outputLines(console), expectedRange(11, 14, {13}));
    const QStringList told = QString::fromUtf8(console.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(told.size(), 2);
    for (const QString& record : {exponentRecord, fifoRecord}) {
        QCOMPARE(told.filter(record).size(), 1);
        QVERIFY(QFileInfo(record).isFile());
    }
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

// Under an address-space limit (as ulimit -v sets it) the search runs, or ends
// with status 1 and a line naming the limit: refused at the start, with no log,
// or stopped with the log's stop line when memory runs out; never aborted. The
// limits lie far below, about, and a little above what a search of two workers
// needs. The sanitizers reserve terabytes of address space at the start: no such
// limit can hold under them.
void ConsoleTest::lowAddressSpaceEndsTheRunCleanly_data()
{
    QTest::addColumn<rlim_t>("limitKb");
    QTest::newRow("far below a search's need") << rlim_t{115000};
    QTest::newRow("about a search's need") << rlim_t{138000};
    QTest::newRow("a little above it") << rlim_t{160000};
}

void ConsoleTest::lowAddressSpaceEndsTheRunCleanly()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("the sanitizers' shadow memory takes more address space than any such limit allows");
#endif
    QFETCH(rlim_t, limitKb);
    QTemporaryDir cache; // empty: the factoring threads do their work
    QVERIFY(cache.isValid());
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
    QProcess console;
    console.setChildProcessModifier([limitKb] {
        const rlimit limit{limitKb * 1024, limitKb * 1024};
        setrlimit(RLIMIT_AS, &limit);
    });
    startConsole(console, {"--from", "131", "--to", "140", "--workers", twoWorkersAtMost()}, environment);
    QVERIFY(console.waitForFinished(kGenerousWait));
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    const QStringList lines = outputLines(console);
    const QString error = QString::fromUtf8(console.readAllStandardError());
    if (console.exitCode() == 0) {
        compareLines(lines, expectedRange(131, 140, {}));
        return;
    }
    QCOMPARE(console.exitCode(), 1);
    QVERIFY2(error.contains(QStringLiteral("address-space limit of %1 kB").arg(limitKb)), qPrintable(error));
    if (!lines.isEmpty()) QCOMPARE(lines.last(), text("Поиск прерван!"));
}

void ConsoleTest::lowLimitsAreRaisedOrRefused_data()
{
    QTest::addColumn<int>("resource");
    QTest::addColumn<qulonglong>("soft");
    QTest::addColumn<qulonglong>("hard"); // 0: as inherited
    QTest::addColumn<QString>("refusal"); // empty: the run completes
    QTest::newRow("ulimit -n 8") << int(RLIMIT_NOFILE) << 8ULL << 8ULL << QStringLiteral("(ulimit -n) is 8, below the 64");
    QTest::newRow("ulimit -s 64") << int(RLIMIT_STACK) << 65536ULL << 65536ULL
                                  << QStringLiteral("(ulimit -s) is 64 KB, below the 1024 KB");
    QTest::newRow("ulimit -Sn 8, raised") << int(RLIMIT_NOFILE) << 8ULL << 0ULL << QString();
    QTest::newRow("ulimit -Ss 64, raised") << int(RLIMIT_STACK) << 65536ULL << 0ULL << QString();
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The sanitizers' own start-up needs more stack than these.
    QTest::newRow("ulimit -s 20") << int(RLIMIT_STACK) << 20480ULL << 20480ULL
                                  << QStringLiteral("(ulimit -s) is 20 KB, below the 1024 KB");
    QTest::newRow("ulimit -s 16") << int(RLIMIT_STACK) << 16384ULL << 16384ULL
                                  << QStringLiteral("(ulimit -s) is 16 KB, below the 1024 KB");
#endif
}

// A limit the program needs more of is raised within its hard limit and the run
// completes; where the hard limit is too low, one line names it, with status 1,
// never a crash in the toolkit or in the line itself (a stack limit, run after run).
void ConsoleTest::lowLimitsAreRaisedOrRefused()
{
    QFETCH(int, resource);
    QFETCH(qulonglong, soft);
    QFETCH(qulonglong, hard);
    QFETCH(QString, refusal);
    const int runs = resource == RLIMIT_STACK && !refusal.isEmpty() ? 20 : 1;
    for (int run = 0; run < runs; ++run) refusesOrRuns(resource, soft, hard, refusal);
}

void ConsoleTest::refusesOrRuns(int resource, qulonglong soft, qulonglong hard, const QString& refusal)
{
    QProcess console;
    console.setChildProcessModifier([resource, soft, hard] {
        rlimit limit{};
        getrlimit(resource, &limit);
        limit.rlim_cur = soft;
        if (hard != 0) limit.rlim_max = hard;
        setrlimit(resource, &limit);
    });
    // The stack holds the environment too: the smallest limits get a small one, as
    // a loader needs to survive them at all.
    QProcessEnvironment small;
    small.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    startConsole(console, {"--from", "3", "--to", "13"}, soft < 65536 ? small : withoutDisplay());
    QVERIFY(console.waitForFinished(kGenerousWait));
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    const QString error = QString::fromUtf8(console.readAllStandardError());
    if (refusal.isEmpty()) {
        QCOMPARE(console.exitCode(), 0);
        compareLines(outputLines(console), expectedRange(3, 13, {3, 5, 7, 13}));
        return;
    }
    QCOMPARE(console.exitCode(), 1);
    QVERIFY2(isOneLineOfText(error) && error.startsWith(QStringLiteral("orvalis-console: the limit of the "))
                 && error.contains(refusal),
             qPrintable(error));
    QVERIFY(outputLines(console).isEmpty());
}

// Without a desktop session (no runtime directory), and with Qt's debugging
// notices asked for, a run writes nothing to standard error.
void ConsoleTest::writesNoToolkitNoticeToStandardError_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value"); // empty: the variable is removed

    QTest::newRow("no runtime directory") << "XDG_RUNTIME_DIR" << "";
    QTest::newRow("Qt's debugging notices on") << "QT_LOGGING_RULES" << "*.debug=true";
}

void ConsoleTest::writesNoToolkitNoticeToStandardError()
{
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QProcessEnvironment environment = withoutDisplay();
    if (value.isEmpty())
        environment.remove(variable);
    else
        environment.insert(variable, value);

    QProcess console;
    startConsole(console, {"--from", "3", "--to", "10"}, environment);
    QVERIFY(console.waitForFinished(kGenerousWait));
    QCOMPARE(console.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(console.readAllStandardError()), QString());
    QCOMPARE(outputLines(console).size(), 1 + 8 + 2 * 3);
}

void ConsoleTest::toolkitWarningsAndErrorsGetThrough_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("shown");

    const QString noRuntimeDirectory = "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-user'";
    QTest::newRow("no runtime directory") << int(QtWarningMsg) << noRuntimeDirectory << false;
    QTest::newRow("a debugging notice") << int(QtDebugMsg) << "QFont: resolved" << false;
    QTest::newRow("an information notice") << int(QtInfoMsg) << "qt.qpa: plugin loaded" << false;
    QTest::newRow("a warning") << int(QtWarningMsg) << "QFontDatabase: Cannot find font directory" << true;
    QTest::newRow("a runtime directory that is wrong")
        << int(QtWarningMsg) << "QStandardPaths: wrong permissions on runtime directory /run/user/0" << true;
    QTest::newRow("a critical error") << int(QtCriticalMsg) << noRuntimeDirectory << true;
    QTest::newRow("a fatal error") << int(QtFatalMsg) << "Cannot open display" << true;
}

void ConsoleTest::toolkitWarningsAndErrorsGetThrough()
{
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(bool, shown);
    QCOMPARE(ConsoleToolkitMessages::IsNoise(static_cast<QtMsgType>(type), message), !shown);
}

// Arabic and Persian write their own digits, which the 8-bit log cannot hold: the
// log's numbers and times are in Latin digits, and no character of it is lost.
void ConsoleTest::logUsesLatinDigitsInEveryLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("Arabic, Egypt") << "ar_EG.UTF-8";
    QTest::newRow("Persian, Iran") << "fa_IR.UTF-8";
    QTest::newRow("Russian") << "ru_RU.UTF-8";
    QTest::newRow("Japanese") << "ja_JP.UTF-8";
    QTest::newRow("Korean") << "ko_KR.UTF-8";
    QTest::newRow("Thai") << "th_TH.UTF-8";
    QTest::newRow("Chinese, Taiwan") << "zh_TW.UTF-8";
    QTest::newRow("Spanish") << "es_ES.UTF-8";
}

void ConsoleTest::logUsesLatinDigitsInEveryLocale()
{
    QFETCH(QString, locale);
    QProcess console;
    startConsole(console, {"--from", "3", "--to", "13"}, withoutDisplay(locale));
    QVERIFY(console.waitForFinished(kGenerousWait));
    QCOMPARE(console.exitCode(), 0);
    const QStringList lines = outputLines(console);
    QCOMPARE(lines.size(), 1 + 11 + 2 * 4);
    for (int n = 3; n <= 13; ++n)
        QVERIFY2(lines.filter(text("Начинаем поиск делителей числа ") + candidate(n) + "....").size() == 1,
                 qPrintable(lines.join('\n')));
    for (const QString& line : lines) {
        QVERIFY2(!line.contains(QLatin1Char('?')) && !line.contains(QStringLiteral("()"))
                     && !line.contains(QStringLiteral("[]")),
                 qPrintable(line));
        for (const QChar c : line) QVERIFY2(!c.isDigit() || (c >= u'0' && c <= u'9'), qPrintable(line));
    }
}

namespace {

// Standard output or error of this process taken into a file, until lines() is
// asked for.
class CapturedStream {
public:
    explicit CapturedStream(std::FILE* stream)
        : stream_(stream), descriptor_(fileno(stream)), file_(std::tmpfile()), saved_(dup(descriptor_))
    {
        std::fflush(stream_);
        dup2(fileno(file_), descriptor_);
    }
    ~CapturedStream()
    {
        restore();
        std::fclose(file_);
    }
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;

    // Ends the capture and gives what was written meanwhile.
    QStringList lines()
    {
        restore();
        QFile captured;
        captured.open(file_, QIODevice::ReadOnly);
        captured.seek(0);
        return QString::fromUtf8(captured.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    void restore()
    {
        if (saved_ < 0) return;
        std::fflush(stream_);
        dup2(saved_, descriptor_);
        close(saved_);
        saved_ = -1;
    }

    std::FILE* stream_;
    int descriptor_;
    std::FILE* file_;
    int saved_;
};

} // namespace

namespace {

// The console's run, failing where it hears of a pass: in the verdict of n = 3 (a
// worker's synchronized call, so the worker fails), or as the pass of n = 3 opens
// (the launcher's own tick).
class FailingRun : public ConsoleRun {
public:
    FailingRun(const ConsoleCommandLine& commandLine, ConsoleOutput& output, bool atOpening)
        : ConsoleRun(commandLine, output, TestPassSources()), atOpening_(atOpening)
    {
    }
    ~FailingRun() override { DisposeWorkers(); }

private:
    void PassOpenedTold(int n) override
    {
        ConsoleRun::PassOpenedTold(n);
        if (atOpening_) throw Exception("Нет места для отчёта"_a);
    }
    void VerdictShown(const PassResult& result) override
    {
        ConsoleRun::VerdictShown(result);
        if (!atOpening_) throw Exception("Нет места для отчёта"_a);
    }

    bool atOpening_;
};

} // namespace

// The console's run in this process, failing in a worker's call or in a handler of
// its own: the search stops as Stop stops it, the log is printed to its stop line,
// and the run fails with the error's message.
void ConsoleTest::errorThatStopsTheSearchEndsTheRun_data()
{
    QTest::addColumn<bool>("atOpening");
    QTest::addColumn<QStringList>("log"); // patterns
    const QString opening = openingPattern(candidate(3)) + QLatin1Char('$');
    const QString stop = text("^Поиск прерван!$");
    QTest::newRow("a worker's call fails") << false << QStringList{kProcessorLine, "^-+$", verdictPattern(3, true), "^-+$", stop};
    QTest::newRow("a handler of the window fails") << true << QStringList{kProcessorLine, opening, stop};
}

void ConsoleTest::errorThatStopsTheSearchEndsTheRun()
{
    QFETCH(bool, atOpening);
    QFETCH(QStringList, log);
    useCLocale();
    const ConsoleCommandLine commandLine({"--from", "3", "--to", "5", "--workers", "1"}, processorCount());
    CapturedStream output(stdout);
    ConsoleOutput standardOutput(STDOUT_FILENO, [] { return false; });
    FailingRun run(commandLine, standardOutput, atOpening);
    MainForm = &run;
    QObject::connect(static_cast<ConsoleApplication*>(QCoreApplication::instance()),
                     &ConsoleApplication::HandlerFailed, &run, &ConsoleRun::fail);
    run.start();
    QTRY_VERIFY_WITH_TIMEOUT(run.over(), kGenerousWait);

    QCOMPARE(*run.failure(), text("Нет места для отчёта"));
    QCOMPARE(run.exitStatus(), 1);
    QVERIFY(!run.Started);
    compareLines(output.lines(), log);
}

// Two passes of a range whose factorisations cannot be had scan instead: standard
// error says so once, naming the first and why, and every verdict is printed.
void ConsoleTest::unavailableFactorisationIsSaidOnce()
{
    useCLocale();
    WithholdFactorisation(20);
    WithholdFactorisation(22);
    const ConsoleCommandLine commandLine({"--from", "19", "--to", "23", "--workers", "1"}, processorCount());
    CapturedStream output(stdout);
    CapturedStream error(stderr);
    ConsoleOutput standardOutput(STDOUT_FILENO, [] { return false; });
    ConsoleRun run(commandLine, standardOutput, TestPassSources()); // its progress line sees no terminal
    MainForm = &run;
    run.start();
    QTRY_VERIFY_WITH_TIMEOUT(run.over(), kGenerousWait);
    const QStringList errorLines = error.lines();
    const QStringList outputLines = output.lines();

    QCOMPARE(errorLines, QStringList{QStringLiteral(
                             "orvalis-console: the factorisation of 2^20 - 1 is unavailable (the factors claimed for it "
                             "failed their check); a pass without one scans for its divisors, which may take far "
                             "longer")});
    compareLines(outputLines, expectedRange(19, 23, {19}));
    QCOMPARE(run.exitStatus(), 0);
}

// The console's own application object, so that an error escaping a handler in
// this process ends as it ends in the console.
namespace {

// A pipe of the smallest size, full, whose reader never reads: a write to it blocks.
// Returns its ends; the caller closes them.
std::pair<int, int> fullPipe()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) qFatal("pipe2 failed");
    fcntl(ends[1], F_SETPIPE_SZ, 4096);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const QByteArray filler(4096, 'x');
    while (write(ends[1], filler.constData(), static_cast<std::size_t>(filler.size())) > 0) {
    }
    fcntl(ends[1], F_SETFL, 0);
    return {ends[0], ends[1]};
}

} // namespace

void ConsoleTest::heldStandardErrorHoldsNeitherSearchNorStop_data()
{
    QTest::addColumn<QString>("held"); // "terminal": a terminal stopped by Ctrl-S; "pipe": a full pipe
    QTest::addColumn<bool>("refusedRecord"); // the factoring thread tells of a record it refuses
    QTest::newRow("a terminal held by Ctrl-S") << "terminal" << false;
    QTest::newRow("a full pipe, a refused record told") << "pipe" << true;
}

// Standard error's reader takes nothing while the progress line is redrawn (every
// quarter of a second) and the search goes on: a stop then ends the run in its
// orderly way, every row up to it written, what standard error did not take given
// up. An interface thread held in a write to standard error would never see the
// stop; the bound only turns "for ever" into a failure.
void ConsoleTest::heldStandardErrorHoldsNeitherSearchNorStop()
{
    QFETCH(QString, held);
    QFETCH(bool, refusedRecord);
    Watchdog watchdog("a run whose standard error is held", std::chrono::minutes(8));
    QTemporaryDir cacheHome;
    QProcessEnvironment environment = withoutDisplay();
    if (refusedRecord) {
        QVERIFY(QDir().mkpath(cacheHome.filePath("orvalis")));
        QFile spoilt(cacheHome.filePath("orvalis/mersenne-12.txt"));
        QVERIFY(spoilt.open(QIODevice::WriteOnly));
        spoilt.write("2^12-1\n3 4000000000\n");
        environment.insert("XDG_CACHE_HOME", cacheHome.path());
    }

    PseudoTerminal terminal;
    QProcess console;
    std::pair<int, int> pipe{-1, -1};
    if (held == QLatin1String("terminal")) {
        terminal.becomeStandardError(console, [] { signal(SIGTERM, SIG_DFL); });
    } else {
        pipe = fullPipe();
        console.setChildProcessModifier([full = pipe.second] {
            signal(SIGTERM, SIG_DFL);
            dup2(full, STDERR_FILENO);
        });
    }
    startConsole(console, {"--from", "10", "--workers", "1", "--format", "tsv"}, environment);
    QVERIFY(console.waitForStarted(kGenerousWait));
    if (pipe.second >= 0) close(pipe.second);
    if (held == QLatin1String("terminal")) {
        terminal.closeSlave();
        terminal.hold();
    }

    QVERIFY(console.waitForReadyRead(kGenerousWait));
    QTest::qWait(1500); // several redraws of the progress line are due by now

    kill(static_cast<pid_t>(console.processId()), SIGTERM);
    QVERIFY2(console.waitForFinished(60'000), "a stop waited for standard error's reader");
    if (pipe.first >= 0) close(pipe.first);
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), 0);
    compareStoppedRows(outputLines(console), 10);
}

void ConsoleTest::spansAndClockTimesInEveryLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("clock"); // the opening line's time, as a pattern
    QTest::newRow("English, US") << "en_US.UTF-8" << "\\d{1,2}:\\d\\d:\\d\\d [AP]M";
    QTest::newRow("Japanese") << "ja_JP.UTF-8" << "\\d\\d:\\d\\d:\\d\\d";
    QTest::newRow("Russian") << "ru_RU.UTF-8" << "\\d\\d:\\d\\d:\\d\\d";
}

// The progress line's spans read "HH:MM:SS" in every locale, and the log's clock
// times are the locale's where the 8-bit text shows them whole.
void ConsoleTest::spansAndClockTimesInEveryLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, clock);
    PseudoTerminal terminal;
    QProcess console;
    terminal.becomeStandardError(console, [] { signal(SIGTERM, SIG_DFL); });
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("LC_ALL"), locale);
    startConsoleBeyondReach(console, {"--from", "9", "--workers", "1"}, 9, environment);
    QVERIFY(console.waitForStarted(kGenerousWait));
    terminal.closeSlave();
    const QRegularExpression spans(text("^n = 9: Прошло: \\d\\d:\\d\\d:\\d\\d, Осталось: — \\|"));
    const auto lastLine = [&] { return QString::fromUtf8(terminal.received()).split(text("\r\033[K")).last(); };
    QVERIFY(QTest::qWaitFor([&] { return spans.match(lastLine()).hasMatch(); }, kGenerousWait));
    kill(static_cast<pid_t>(console.processId()), SIGTERM);
    QVERIFY(console.waitForFinished(kGenerousWait));
    const QStringList lines = outputLines(console);
    QCOMPARE(lines.size(), 3);
    const QRegularExpression opening(QStringLiteral("^") + clock + text(": Начинаем поиск делителей числа 511\\.\\.\\.\\.$"));
    QVERIFY2(opening.match(lines[1]).hasMatch(), qPrintable(lines[1]));
}

int main(int argc, char* argv[])
{
    ConsoleApplication application(argc, argv);
    ConsoleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_console.moc"
