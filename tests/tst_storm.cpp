// Storms: the same few actions many times at random moments, each storm bounded in
// count and time. The console program stopped by signals at any moment of its run,
// from its first instant to its own orderly stop; the window driven through a few
// hundred random Start, Stop, exponent and worker choices in one process. A failing
// run is listed with the random seed that replays the storm (ORVALIS_STORM_SEED).
#include "ConsoleProcess.h"
#include "FormFixture.h"
#include "Watchdog.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <signal.h>
#include <unistd.h>

#include <optional>
#include <set>

namespace {

constexpr int kConsoleRuns = 48;        // about half a minute on an idle machine
constexpr int kWindowActions = 300;     // "a few hundred" user actions
constexpr int kLongestSignalDelay = 300; // ms: past start-up, into the running pass
constexpr int kRunLimit = 60'000;        // ms for one console run to end after its signal
constexpr qint64 kCloseBound = 10'000;   // ms for the window to close mid-search, even on a loaded machine
constexpr int kLastOfShortRange = 30;
// A last exponent no run reaches within a storm: from n = 127 on the passes wait
// seconds for their factorisations from the 140s, and past 276 they are scanned.
constexpr int kFarLastExponent = 8192;

// The exponents below 130 whose 2^n - 1 is prime, and n = 1, whose total is 1 too.
const std::set<int> kPerfectExponents{2, 3, 5, 7, 13, 17, 19, 31, 61, 89, 107, 127};

// The window's storm withholds these exponents' factorisations: their passes are
// scanned, and never end within a test.
constexpr int kFirstEndlessExponent = 127;
constexpr int kLastEndlessExponent = 130;

const QString kStopLine = text("Поиск прерван!");

quint32 stormSeed()
{
    bool given = false;
    const quint32 seed = qEnvironmentVariable("ORVALIS_STORM_SEED").toUInt(&given);
    return given ? seed : QRandomGenerator::global()->generate();
}

// A line the log can hold: the processor count, a pass's opening line with or
// without its verdict, a frame, the stop line.
bool isWholeLogLine(const QString& line)
{
    static const QRegularExpression whole(
        text("^(?:Количество ядер в системе: \\d+|-{23}|Поиск прерван!|"
             "\\d\\d:\\d\\d:\\d\\d: Начинаем поиск делителей числа [0-9.E+]+\\.\\.\\.\\."
             "(?:Ура! Число [0-9.E+]+, \\( n=\\d+ \\) - совершенное число! Время финиша: .+"
             "| :\\( Число [0-9.E+]+ не является совершенным\\. Cобств\\. делителей \\d+\\. Время финиша: .+)?)$"));
    return whole.match(line).hasMatch();
}

QString firstBrokenLine(const QStringList& lines)
{
    for (const QString& line : lines)
        if (!isWholeLogLine(line)) return line;
    return {};
}

// One console run of the storm: what it asks for and when it is signalled.
struct ConsoleRunPlan {
    QStringList arguments;
    bool endless = false;   // the range never ends before the signal
    bool hasLast = false;   // --to given
    int delay = 0;          // ms from the start to the first signal
    QList<int> signalNumbers;
    int gap = 0;            // ms between repeated signals
    bool blocked = false;   // started with both stop signals blocked
};

ConsoleRunPlan planConsoleRun(QRandomGenerator& random)
{
    ConsoleRunPlan plan;
    const QString workers = QString::number(1 + random.bounded(std::min(2, processorCount())));
    switch (random.bounded(3)) {
    case 0:
        plan.arguments = {"--from", "127", "--workers", workers};
        plan.endless = true;
        break;
    case 1:
        plan.arguments = {"--from", "127", "--to", QString::number(kFarLastExponent), "--workers", workers};
        plan.endless = plan.hasLast = true;
        break;
    default:
        plan.arguments = {"--from", "3", "--to", QString::number(kLastOfShortRange), "--workers", workers};
        plan.hasLast = true;
        break;
    }
    plan.delay = random.bounded(4) == 0 ? 0 : 1 + random.bounded(kLongestSignalDelay);
    // A run repeats its first signal: signals of two kinds pending together before
    // main (blocked, see below) reach it lower number first, whatever order they were
    // sent in. Which of two kinds came first is tested on a running console.
    const int signalNumber = random.bounded(2) == 0 ? SIGINT : SIGTERM;
    plan.signalNumbers.fill(signalNumber, 1 + random.bounded(3));
    plan.gap = random.bounded(20);
    plan.blocked = random.bounded(2) == 0;
    return plan;
}

// Why the run broke its promise; empty when it kept it. Stopped before its end, a
// run exits 0 (no --to) or 128 + the first signal (--to), its log ending with the
// stop line; a run that reached its --to first exits 0 after that verdict. Only a
// run whose signal came before main, unblocked, may end by it, and only when it has
// written nothing.
QString brokenPromise(const ConsoleRunPlan& plan, QProcess& console)
{
    const QStringList lines = outputLines(console);
    if (console.exitStatus() != QProcess::NormalExit) {
        if (plan.blocked) return QStringLiteral("ended by a signal it had blocked");
        if (!lines.isEmpty()) return QStringLiteral("ended by a signal after writing: ") + lines.last();
        return {};
    }
    if (lines.isEmpty() || !QRegularExpression(kProcessorLine).match(lines.first()).hasMatch())
        return QStringLiteral("no processor-count line");
    const QString broken = firstBrokenLine(lines);
    if (!broken.isNull()) return QStringLiteral("a torn line: ") + broken;

    const int code = console.exitCode();
    const bool stopped = lines.last() == kStopLine;
    if (lines.count(kStopLine) > (stopped ? 1 : 0)) return QStringLiteral("a line after the stop");
    const int stopCode = plan.hasLast ? 128 + plan.signalNumbers.first() : 0;
    if (stopped && code == stopCode) return {};
    const QString lastVerdict = verdictPattern(kLastOfShortRange, kPerfectExponents.count(kLastOfShortRange) != 0);
    const bool rangeDone = !plan.endless && QRegularExpression(lastVerdict).match(lines.last()).hasMatch();
    if (rangeDone && code == 0) return {};
    return QStringLiteral("exit %1 after \"%2\"").arg(code).arg(lines.last());
}

void signalRun(const ConsoleRunPlan& plan, QProcess& console)
{
    if (plan.delay > 0) QThread::msleep(static_cast<unsigned long>(plan.delay));
    for (const int signalNumber : plan.signalNumbers) {
        if (console.state() != QProcess::Running) return;
        kill(static_cast<pid_t>(console.processId()), signalNumber);
        QThread::msleep(static_cast<unsigned long>(plan.gap));
    }
}

// Picks an item with the keyboard from the nearer end of the list, so the change
// handler runs as it does for a user.
void pick(QComboBox* list, int index)
{
    list->setFocus();
    const bool fromTop = index < list->count() / 2;
    QTest::keyClick(list, fromTop ? Qt::Key_Home : Qt::Key_End);
    const int steps = fromTop ? index : list->count() - 1 - index;
    for (int i = 0; i < steps; ++i) QTest::keyClick(list, fromTop ? Qt::Key_Down : Qt::Key_Up);
}

// The window's storm, with what it has seen so far.
class WindowStorm {
public:
    WindowStorm(TMainForm& form, QRandomGenerator& random) : form_(form), random_(random)
    {
        QObject::connect(&form_, &TMainForm::PassVerdict, &form_, [this](const PassResult& result) {
            ++verdicts_;
            if (stopped_) fail(QStringLiteral("a verdict for n = %1 after a Stop").arg(result.n));
            if (result.perfect != (kPerfectExponents.count(result.n) != 0))
                fail(QStringLiteral("a wrong verdict for n = %1").arg(result.n));
        });
    }

    void act()
    {
        const int choice = random_.bounded(100);
        if (choice < 30)
            pressButton();
        else if (choice < 50)
            pick(form_.Start_Pow_CB, randomExponentIndex());
        else if (choice < 65)
            pick(form_.Cores_CB, random_.bounded(form_.Cores_CB->count()));
        QTest::qWait(random_.bounded(40));
    }

    // Leaves a search running, in an endless pass, for the close that ends the storm.
    void startEndlessSearch()
    {
        if (form_.Started) pressButton();
        pick(form_.Start_Pow_CB, kFirstEndlessExponent - 1);
        pressButton();
        QTest::qWait(50);
    }

    void checkLog()
    {
        const QString broken = firstBrokenLine(form_.Memo->Lines());
        if (!broken.isNull()) fail(QStringLiteral("a torn line: ") + broken);
    }

    const QStringList& failures() const { return failures_; }
    QString figures() const
    {
        return QStringLiteral("%1 actions, %2 Starts, %3 Stops, %4 verdicts, %5 failures")
            .arg(kWindowActions).arg(starts_).arg(stops_).arg(verdicts_).arg(failures_.size());
    }

private:
    // Half the picks among the quick exponents, half among those that never end.
    int randomExponentIndex()
    {
        const int endlessCount = kLastEndlessExponent - kFirstEndlessExponent + 1;
        return random_.bounded(2) == 0 ? random_.bounded(40) : kFirstEndlessExponent - 1 + random_.bounded(endlessCount);
    }

    void pressButton()
    {
        if (form_.Started) {
            QTest::mouseClick(form_.Button1, Qt::LeftButton);
            ++stops_;
            stopped_ = true;
            logAtStop_ = form_.Memo->Lines();
            if (logAtStop_.value(logAtStop_.size() - 1) != kStopLine) fail(QStringLiteral("a Stop without its line"));
            return;
        }
        if (stopped_ && form_.Memo->Lines() != logAtStop_) fail(QStringLiteral("the log changed after a Stop"));
        QTest::mouseClick(form_.Button1, Qt::LeftButton);
        ++starts_;
        stopped_ = false;
    }

    void fail(const QString& what)
    {
        if (!failures_.contains(what)) failures_ << what;
    }

    TMainForm& form_;
    QRandomGenerator& random_;
    bool stopped_ = false;
    QStringList logAtStop_;
    int starts_ = 0;
    int stops_ = 0;
    int verdicts_ = 0;
    QStringList failures_;
};

} // namespace

class StormTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useCLocale(); }

    void consoleStoppedBySignals();
    void windowThroughRandomChoices();
};

// Half the runs start with both stop signals blocked, as if by a supervisor that
// blocks them: a signal sent at 0 ms, while the dynamic loader is still at work (a
// moment no program can handle a signal in), is then pending when main begins, and
// main must pick it up. Unblocked, such a signal ends the run at once, which is
// right only while it has written nothing.
void StormTest::consoleStoppedBySignals()
{
    const quint32 seed = stormSeed();
    QRandomGenerator random(seed);
    QStringList failures;
    int killedBeforeMain = 0;
    for (int run = 0; run < kConsoleRuns; ++run) {
        const ConsoleRunPlan plan = planConsoleRun(random);
        QProcess console;
        if (plan.blocked) console.setChildProcessModifier([] {
            sigset_t stopSignals;
            sigemptyset(&stopSignals);
            sigaddset(&stopSignals, SIGINT);
            sigaddset(&stopSignals, SIGTERM);
            sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
        });
        startConsole(console, plan.arguments);
        QVERIFY(console.waitForStarted(kGenerousWait));
        signalRun(plan, console);
        QString broken;
        if (!console.waitForFinished(kRunLimit)) {
            console.kill();
            console.waitForFinished();
            broken = QStringLiteral("still running");
        } else {
            broken = brokenPromise(plan, console);
            if (console.exitStatus() != QProcess::NormalExit) ++killedBeforeMain;
        }
        // A failed run's standard error goes with it: a sanitizer's report is there.
        if (!broken.isEmpty())
            failures << QStringLiteral("run %1 (%2, signals %3 at %4 ms): %5\n%6")
                            .arg(run).arg(plan.arguments.join(' ')).arg(plan.signalNumbers.size()).arg(plan.delay)
                            .arg(broken, QString::fromUtf8(console.readAllStandardError()).right(20'000));
    }
    qInfo("console storm, seed %u: %d runs, %d ended by a signal before main, %d failures", seed, kConsoleRuns,
          killedBeforeMain, static_cast<int>(failures.size()));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
}

void StormTest::windowThroughRandomChoices()
{
    const quint32 seed = stormSeed();
    QRandomGenerator random(seed);
    Watchdog watchdog("driving the window through random choices", std::chrono::minutes(10));
    for (int n = kFirstEndlessExponent; n <= kLastEndlessExponent; ++n) WithholdFactorisation(n);
    std::optional<FormFixture> form(std::in_place);
    form->form().show();
    WindowStorm storm(form->form(), random);
    for (int action = 0; action < kWindowActions; ++action) {
        storm.act();
        storm.checkLog();
    }
    storm.startEndlessSearch();
    storm.checkLog();

    QElapsedTimer closing;
    closing.start();
    form->form().close();
    form.reset();
    const qint64 closeTime = closing.elapsed();

    qInfo("window storm, seed %u: %s; closed in %lld ms", seed, qPrintable(storm.figures()), closeTime);
    QVERIFY2(storm.failures().isEmpty(), qPrintable(storm.failures().join('\n')));
    QVERIFY(closeTime < kCloseBound);
}

QTEST_MAIN(StormTest)
#include "tst_storm.moc"
