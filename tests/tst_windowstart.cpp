// The window program started as a user starts it, before any window is made: its
// answers to --help and --version, and a machine without a display, or with one
// that cannot be opened, told so in one line with a pointer to orvalis-console and
// status 1 instead of Qt's abort; and a platform chosen by name (offscreen) still
// starts without a display.
#include "ConsoleProcess.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include <signal.h>
#include <sys/resource.h>

namespace {

void startWindow(QProcess& process, const QStringList& arguments, const QProcessEnvironment& environment)
{
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ORVALIS_WINDOW), arguments);
}

bool matches(const QString& text, const QString& pattern)
{
    return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption).match(text).hasMatch();
}

QProcessEnvironment withDisplay(const QString& display)
{
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("DISPLAY"), display);
    return environment;
}

QProcessEnvironment withPlatform(const QString& platform)
{
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    return environment;
}

const QString kPointer = QStringLiteral("orvalis-console runs the same search without");

} // namespace

class WindowStartTest : public QObject {
    Q_OBJECT

private slots:
    void answersHelpAndVersion_data();
    void answersHelpAndVersion();
    void endsWithoutADisplay_data();
    void endsWithoutADisplay();
    void startsOnAPlatformChosenByName_data();
    void startsOnAPlatformChosenByName();
    void stopSignalClosesTheWindow_data();
    void stopSignalClosesTheWindow();
    void lowAddressSpaceEndsInOneLine();
};

void WindowStartTest::answersHelpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("pattern");

    const QString usage = "^Usage: orvalis .*Russian.*-h, --help.*-V, --version.*-platform.*DISPLAY.*WAYLAND_DISPLAY"
                          ".*orvalis-console.*XDG_CACHE_HOME/orvalis.*Exit status.*0 .*1 ";
    const QString version = QStringLiteral("^orvalis \\d+\\.\\d+\\n$");
    QTest::newRow("--help") << QStringList{"--help"} << usage;
    QTest::newRow("-h") << QStringList{"-h"} << usage;
    QTest::newRow("--version") << QStringList{"--version"} << version;
    QTest::newRow("-V") << QStringList{"-V"} << version;
    QTest::newRow("help after Qt's options") << QStringList{"-platform", "offscreen", "--help"} << usage;
}

// Answered without a display, as on the machine where a newcomer first tries it.
void WindowStartTest::answersHelpAndVersion()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, pattern);

    QProcess window;
    startWindow(window, arguments, withoutDisplay());
    QVERIFY(window.waitForFinished(kGenerousWait));
    QCOMPARE(window.exitStatus(), QProcess::NormalExit);
    QCOMPARE(window.exitCode(), 0);
    const QString output = QString::fromUtf8(window.readAllStandardOutput());
    QVERIFY2(matches(output, pattern), qPrintable(output));
    QCOMPARE(window.readAllStandardError(), QByteArray());
}

void WindowStartTest::endsWithoutADisplay_data()
{
    QTest::addColumn<QProcessEnvironment>("environment");
    QTest::addColumn<QString>("lastLine");

    QTest::newRow("none named") << withoutDisplay()
                                << "^orvalis: no display to open the window on \\(neither DISPLAY nor WAYLAND_DISPLAY "
                                   "is set\\); " + kPointer + " one$";
    // No X server listens on the last display number an X server may take.
    QTest::newRow("an X display that cannot be opened")
        << withDisplay(QStringLiteral(":65535"))
        << "^orvalis: the window cannot be opened: .*display.*; " + kPointer + " a display$";
    QTest::newRow("a platform that does not exist")
        << withPlatform(QStringLiteral("no-such-platform"))
        << "^orvalis: the window cannot be opened: .*platform.*; " + kPointer + " a display$";
}

// Status 1 and a last line that says why and where to go; Qt's abort (status 134,
// "Reinstalling the application may fix this problem") never comes. Where nothing
// is named, the line is all there is.
void WindowStartTest::endsWithoutADisplay()
{
    QFETCH(QProcessEnvironment, environment);
    QFETCH(QString, lastLine);

    QProcess window;
    startWindow(window, {}, environment);
    QVERIFY(window.waitForFinished(kGenerousWait));
    const QString error = QString::fromUtf8(window.readAllStandardError());
    QCOMPARE(window.exitStatus(), QProcess::NormalExit);
    QVERIFY2(window.exitCode() == 1, qPrintable(QStringLiteral("status %1: %2").arg(window.exitCode()).arg(error)));
    QCOMPARE(window.readAllStandardOutput(), QByteArray());
    QVERIFY2(error.endsWith(QLatin1Char('\n')), qPrintable(error));
    const QStringList lines = error.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(QRegularExpression(lastLine).match(lines.last()).hasMatch(), qPrintable(error));
    QVERIFY2(!error.contains(QStringLiteral("Reinstalling")), qPrintable(error));
    if (environment.value(QStringLiteral("DISPLAY")).isEmpty() && !environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        QCOMPARE(lines.size(), 1);
}

void WindowStartTest::startsOnAPlatformChosenByName_data()
{
    QTest::addColumn<QProcessEnvironment>("environment");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("QT_QPA_PLATFORM") << withPlatform(QStringLiteral("offscreen")) << QStringList{};
    QTest::newRow("-platform") << withoutDisplay() << QStringList{"-platform", "offscreen"};
    QTest::newRow("--platform") << withoutDisplay() << QStringList{"--platform", "offscreen"};
}

// Without a display, a platform named makes the program go on to load that
// platform (Qt's library log says when), as it does to open the window; it is
// then ended from here.
void WindowStartTest::startsOnAPlatformChosenByName()
{
    QFETCH(QProcessEnvironment, environment);
    QFETCH(QStringList, arguments);

    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.core.library.debug=true"));
    QProcess window;
    startWindow(window, arguments, environment);
    QVERIFY(window.waitForStarted(kGenerousWait));
    QByteArray error;
    QTRY_VERIFY_WITH_TIMEOUT((error += window.readAllStandardError()).contains("libqoffscreen.so\" loaded library")
                                 || window.state() == QProcess::NotRunning,
                             kGenerousWait);
    error += window.readAllStandardError();
    QVERIFY2(window.state() == QProcess::Running, error.constData());
    window.kill();
    QVERIFY(window.waitForFinished(kGenerousWait));
}

void WindowStartTest::stopSignalClosesTheWindow_data()
{
    QTest::addColumn<int>("ignoredOnEntry"); // 0: none
    QTest::addColumn<QList<int>>("signalNumbers"); // sent in turn; the last one closes the window
    QTest::newRow("SIGTERM") << 0 << QList<int>{SIGTERM};
    QTest::newRow("SIGINT") << 0 << QList<int>{SIGINT};
    QTest::newRow("SIGHUP") << 0 << QList<int>{SIGHUP};
    QTest::newRow("SIGTERM twice") << 0 << QList<int>{SIGTERM, SIGTERM};
    QTest::newRow("SIGTERM ignored on entry, then SIGINT") << SIGTERM << QList<int>{SIGTERM, SIGINT};
    QTest::newRow("SIGUSR1") << 0 << QList<int>{SIGUSR1};
    QTest::newRow("SIGUSR2") << 0 << QList<int>{SIGUSR2};
    QTest::newRow("SIGPIPE is ignored, then SIGTERM") << SIGPIPE << QList<int>{SIGPIPE, SIGTERM};
}

// A stop signal closes the window as its close box does: the program ends by
// itself with status 0, not by the signal; one ignored when it started stays so,
// and SIGPIPE, left to its default by the parent, ends nothing.
void WindowStartTest::stopSignalClosesTheWindow()
{
    QFETCH(int, ignoredOnEntry);
    QFETCH(QList<int>, signalNumbers);
    QTemporaryDir home;
    QProcessEnvironment environment = withPlatform(QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    QProcess window;
    window.setChildProcessModifier([ignoredOnEntry] {
        for (const int signalNumber : {SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE}) signal(signalNumber, SIG_DFL);
        if (ignoredOnEntry != 0 && ignoredOnEntry != SIGPIPE) signal(ignoredOnEntry, SIG_IGN);
    });
    // The platform's plugin loads after the handlers are in place: signals before
    // main's first line are the system's.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.core.library.debug=true"));
    startWindow(window, {}, environment);
    QVERIFY(window.waitForStarted(kGenerousWait));
    QByteArray error;
    QTRY_VERIFY_WITH_TIMEOUT((error += window.readAllStandardError()).contains("libqoffscreen.so\" loaded library")
                                 || window.state() == QProcess::NotRunning,
                             kGenerousWait);
    for (int i = 0; i < signalNumbers.size(); ++i) {
        kill(static_cast<pid_t>(window.processId()), signalNumbers[i]);
        if (signalNumbers[i] == ignoredOnEntry) QVERIFY(!window.waitForFinished(500));
    }
    QVERIFY(window.waitForFinished(kGenerousWait));
    QCOMPARE(window.exitStatus(), QProcess::NormalExit);
    QCOMPARE(window.exitCode(), 0);
}

// Under an address-space limit too low for the toolkit's painting threads, the
// window would wait for ever for a thread that could not start: it ends instead,
// in one line naming the limit, with status 1, before anything is shown.
void WindowStartTest::lowAddressSpaceEndsInOneLine()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("the sanitizers' shadow memory takes more address space than such a limit allows");
#endif
    QTemporaryDir home;
    QProcessEnvironment environment = withPlatform(QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    QProcess window;
    window.setChildProcessModifier([] {
        const rlimit limit{110'000 * 1024, 110'000 * 1024};
        setrlimit(RLIMIT_AS, &limit);
    });
    startWindow(window, {}, environment);
    QVERIFY(window.waitForFinished(kGenerousWait));
    QCOMPARE(window.exitStatus(), QProcess::NormalExit);
    QCOMPARE(window.exitCode(), 1);
    const QString error = QString::fromUtf8(window.readAllStandardError());
    QVERIFY2(matches(error, QStringLiteral("(^|\\n)orvalis: the address-space limit of 110000 kB \\(ulimit -v\\) is too low "
                                           "for the window and a search with 1 worker: it needs at least \\d+ kB; "
                                           "raise it and start again\n$")),
             qPrintable(error));
}

QTEST_GUILESS_MAIN(WindowStartTest)

#include "tst_windowstart.moc"
