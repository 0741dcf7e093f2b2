// The real window driven as a user drives it: start-up state, layout and resizing,
// Start/Stop and the two choices, the keyboard, the log, the tooltips, closing
// mid-search, and the exception display of the event loop.
#include "platform/Application.h"
#include "FormFixture.h"
#include "Watchdog.h"

#include "numbertheory/PassSlices.h"
#include "ui/MemoryWatch.h"
#include "platform/SmallFileRead.h"
#include "search/PassCheckpoint.h"
#include "ui/SearchMemory.h"
#include "app/StopSignals.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolTip>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <optional>
#include <utility>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Picks an item with the keyboard, as a user does, so the change handler runs.
void pick(QComboBox* list, int index)
{
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(list, Qt::Key_Down);
}

void click(QPushButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Starts a search at n = 127, whose pass cannot end within a test, and waits until
// the displays show worker 0's one report (the divisor 1): nothing moves after it.
void startEndlessPass(FormFixture& form)
{
    pick(form->Start_Pow_CB, 126);
    click(form->Button1);
    QVERIFY(QTest::qWaitFor([&] { return form->All_Delitel_Count_ST->text() == QStringLiteral("1"); }, 120'000));
}

// Opens a control's tooltip as hovering over it does.
void hover(QWidget* control)
{
    const QPoint inside(control->width() / 2, control->height() / 2);
    QHelpEvent event(QEvent::ToolTip, inside, control->mapToGlobal(inside));
    QApplication::sendEvent(control, &event);
}

// How long the tooltip may take to show that time and the worker moved on: a
// second on an idle machine, and whatever a loaded one leaves this thread.
constexpr int kLoadedMachineMs = 60'000;

bool waitFor(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 120'000);
}

// Answers the next modal box, keeping what it showed.
struct ShownBox {
    QString title;
    QString message;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool seen = false;
};

void answerNextBox(ShownBox& shown)
{
    QTimer::singleShot(20, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return answerNextBox(shown);
        shown = {box->windowTitle(), box->text(), box->icon(), true};
        box->accept();
    });
}

// Chooses the file in the next file dialog, Qt's own (the tests ask for no native
// dialog), and accepts it.
void chooseInNextFileDialog(const QString& path)
{
    QTimer::singleShot(20, [path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return chooseInNextFileDialog(path);
        dialog->selectFile(path);
        // selectFile leaves the name field alone while it has the focus, which the
        // dialog gives it when it is activated: sooner or later than this timer.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(QFileInfo(path).fileName());
        if (dialog->selectedFiles() != QStringList{path}) return chooseInNextFileDialog(path);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog's own, through the public slot
    });
}

// The entry of that text in a control's context menu, opened as the menu key opens it.
QAction* openContextMenuItem(QWidget& control, const QString& entry)
{
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(4, 4), control.mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(&control, &event);
    QWidget* menu = QApplication::activePopupWidget();
    if (!menu) return nullptr;
    menu->close();
    for (QAction* action : menu->actions())
        if (action->text() == entry) return action;
    return nullptr;
}

// The divisors of 2^n - 1 up to its search limit, by literal trial division: the
// finds a pass of n reports, in all its slices together.
std::int64_t findsByTrialDivision(int n)
{
    const std::uint64_t candidate = (std::uint64_t{1} << n) - 1;
    const auto limit = static_cast<std::uint64_t>(PassSearchLimit(PassCandidate(n)));
    std::int64_t divisors = 0;
    for (std::uint64_t d = 1; d <= limit; ++d) divisors += candidate % d == 0 ? 1 : 0;
    return divisors;
}

// Waits, without the event loop (serving the workers' synchronized calls itself),
// until the workers have made at least this many finds, then draws the displays
// once from what they published: they then stand still to be read, whatever the
// workers do next.
void drawOnceFindsAreMade(TMainForm& form, std::int64_t finds)
{
    const auto made = [&form] {
        std::int64_t all = 0;
        for (int i = 0; i < form.Cores_Count; ++i) all += form.Threads[i]->Finds_Made.load();
        return all;
    };
    while (made() < finds) {
        CheckSynchronize();
        std::this_thread::yield();
    }
    ThreadClass::DrawReports(form);
}

// Waits, without serving a report, until every worker has counted its slice's
// finds to come, as each does before its listing's first report.
void untilEverySliceIsCounted(const TMainForm& form, int workers)
{
    for (int i = 0; i < workers; ++i)
        while (form.Threads[i]->Finds_To_Come.load() < 0) std::this_thread::yield();
}

// The processor time, in clock ticks, of this process's workers (the threads they
// name "myThread"), from the kernel's account of each thread.
long long workersProcessorTicks()
{
    long long ticks = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (!name.open(QIODevice::ReadOnly) || name.readAll().trimmed() != "myThread") continue;
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly)) continue; // ended meanwhile
        const QByteArray line = stat.readAll();
        // After the name in parentheses: state is field 3, utime 14 and stime 15.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        ticks += fields.value(11).toLongLong() + fields.value(12).toLongLong();
    }
    return ticks;
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        useCLocale();
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        WithholdFactorisation(127); // the endless pass of these tests
    }

    void idleStateAfterStartUp();
    void layout_data();
    void layout();
    void clientAreaNeverSmallerThanItsMinimum();
    void tabOrder();
    void logEndsFromAnyFocus();
    void startRunsPassesStopRestoresIdle();
    void stopBetweenPassesStartsNoFurtherPass();
    void everySearchBeginsAtTheChosenExponent();
    void workerCountChosenBetweenSearches();
    void doubleClickClearsTheLogDuringAPass();
    void undoBringsBackTheLogButNotTheProgramsLines();
    void logTakesNoTyping_data();
    void logTakesNoTyping();
    void savingTheLogWritesItAsShown_data();
    void savingTheLogWritesItAsShown();
    void qtTextsSpeakRussian();
    void exponentListOpensAScreenful();
    void returnAndEnterPressTheFocusedButton_data();
    void returnAndEnterPressTheFocusedButton();
    void escapeStopsARunningSearch();
    void memoryRunOutStopsTheSearchAndSaysWhy();
    void tooltipsSayWhatEachControlShows();
    void liveTooltipsShowSignsOfLife_data();
    void liveTooltipsShowSignsOfLife();
    void passBeyondReachSaysSo_data();
    void passBeyondReachSaysSo();
    void passBeyondReachCanBeSkipped();
    void gaugeAndEstimateMeasureThePassesWork_data();
    void gaugeAndEstimateMeasureThePassesWork();
    void passWaitingForItsFactorisationSaysSo();
    void verdictAfterTheLogWasClearedOnlyAppends();
    void closingDuringASearchEndsCleanly_data();
    void closingDuringASearchEndsCleanly();
    void exceptionDisplayText_data();
    void exceptionDisplayText();
    void exceptionInAHandlerIsShownAndTheLoopGoesOn();
    void workerEndedByAnExceptionStopsTheSearch();
    void passesOpenAndEndAsValues();
    void stopDuringAWaitTakesTheWaitingTextAway();
    void ctrlSSavesTheLog();
    void perfectNumberAsksForAttentionWhenNotLookedAt();
    void resumeOffersWhereTheLastSearchStopped();
    void stopAndVerdictsRememberOnlyPastTheList_data();
    void stopAndVerdictsRememberOnlyPastTheList();
    void stopSignalMidPassStopsInOrder();
    void resumeFollowsTheSearchLastStopped();
    void shortSearchKeepsTheFurthestPlace();
    void verdictPlacesFollowTheSearch();
    void readOnlyMemoryIsOfferedAndKept();
    void resumeWithNothingRememberedSaysSo();
    void stoppedPassResumesWhereItStood();
    void badMemoryFileChangesNothingButTheResume_data();
    void badMemoryFileChangesNothingButTheResume();
    void memoryLivesInTheUsersConfiguration();
};

void WindowTest::idleStateAfterStartUp()
{
    FormFixture form;
    const int cores = form->Cores_In_System;
    QVERIFY(cores >= 1 && cores <= 64);
    QCOMPARE(form.log(), QStringList{text("Количество ядер в системе: %1").arg(cores)});
    QCOMPARE(form->windowTitle(), text("Orvalis v1.0 Поиск совершенных чисел "));
    QVERIFY(!form->windowIcon().isNull());

    QCOMPARE(form->Start_Pow_CB->count(), 130);
    QCOMPARE(form->Start_Pow_CB->itemText(0), QStringLiteral("1"));
    QCOMPARE(form->Start_Pow_CB->itemText(129), QStringLiteral("130"));
    QCOMPARE(form->Start_Pow_CB->currentText(), QStringLiteral("3"));
    QCOMPARE(form->Cores_CB->count(), cores);
    QCOMPARE(form->Cores_CB->itemText(cores - 1), QString::number(cores));
    QCOMPARE(form->Cores_CB->currentText(), QStringLiteral("1"));
    QVERIFY(!form->Start_Pow_CB->isEditable() && !form->Cores_CB->isEditable());
    QVERIFY(form->Start_Pow_CB->isEnabled() && form->Cores_CB->isEnabled());

    QCOMPARE(form->Pow, Extended(3));
    QCOMPARE(form->Cores_Count, 1);
    QVERIFY(!form->Started);
    QVERIFY(!form->Timer1->Enabled());
    QCOMPARE(form->Timer1->interval(), 10);
    for (ThreadClass* slot : form->Threads) QVERIFY(slot == nullptr);

    QCOMPARE(form->Button1->text(), text("Старт!"));
    for (TStaticText* caption : {form->FoundedDelitel_ST, form->All_Delitel_Count_ST, form->Time_ST})
        QCOMPARE(caption->text(), text("Не найдено"));
    QCOMPARE(form->ProgressBar1->Progress(), 0);
    QCOMPARE(form->StatusBar->PanelText(0).toQString(), text("Текущая степень"));
    QCOMPARE(form->StatusBar->PanelText(1).toQString(), text("Активных ядер"));
}

void WindowTest::layout_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("geometry");

    // How the window anchors its controls (the anchors' arithmetic is the
    // platform's, tested there): at the smallest client area the bottom rows move
    // up 148 pixels and the log loses as much; a wider, taller window stretches
    // what is anchored both ways.
    const QSize smallest(753, 253);
    QTest::newRow("753x253 Memo") << smallest << "Memo" << QRect(8, 0, 737, 93);
    QTest::newRow("753x253 Cores_CB") << smallest << "Cores_CB" << QRect(238, 95, 49, 22);
    QTest::newRow("753x253 Button1") << smallest << "Button1" << QRect(8, 144, 737, 25);
    QTest::newRow("753x253 StatusBar") << smallest << "StatusBar" << QRect(0, 234, 753, 19);
    const QSize large(1000, 500);
    QTest::newRow("1000x500 Memo") << large << "Memo" << QRect(8, 0, 984, 340);
    QTest::newRow("1000x500 StaticText1") << large << "StaticText1" << QRect(9, 342, 221, 19);
    QTest::newRow("1000x500 StaticText5") << large << "StaticText5" << QRect(302, 366, 687, 20);
    QTest::newRow("1000x500 Start_Pow_CB") << large << "Start_Pow_CB" << QRect(238, 366, 60, 22);
    QTest::newRow("1000x500 All_Delitel_Count_ST") << large << "All_Delitel_Count_ST" << QRect(898, 422, 94, 17);
    QTest::newRow("1000x500 ProgressBar1") << large << "ProgressBar1" << QRect(115, 442, 877, 16);
}

void WindowTest::layout()
{
    QFETCH(QSize, client);
    QFETCH(QString, control);
    QFETCH(QRect, geometry);
    FormFixture form;
    const QHash<QString, QWidget*> controls = {
        {"Memo", form->Memo}, {"StaticText1", form->StaticText1}, {"Cores_CB", form->Cores_CB},
        {"StaticText4", form->StaticText4}, {"Start_Pow_CB", form->Start_Pow_CB},
        {"StaticText5", form->StaticText5}, {"Button1", form->Button1}, {"StaticText2", form->StaticText2},
        {"FoundedDelitel_ST", form->FoundedDelitel_ST}, {"All_Delitel_Count_ST", form->All_Delitel_Count_ST},
        {"StaticText3", form->StaticText3}, {"ProgressBar1", form->ProgressBar1},
        {"Time_ST", form->Time_ST}, {"StatusBar", form->StatusBar},
    };
    form->show();
    form->resize(client);
    QTRY_COMPARE(form->size(), client);
    QCOMPARE(controls.value(control)->geometry(), geometry);
}

void WindowTest::clientAreaNeverSmallerThanItsMinimum()
{
    FormFixture form;
    form->show();
    form->resize(500, 100);
    QTRY_COMPARE(form->size(), QSize(753, 253));
}

void WindowTest::tabOrder()
{
    FormFixture form;
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(&form.form()));
    form->Memo->setFocus();
    QTRY_VERIFY(form->Memo->hasFocus());
    // The log, the button, the exponent, the workers, and round to the log.
    for (QWidget* next : std::initializer_list<QWidget*>{form->Button1, form->Start_Pow_CB, form->Cores_CB, form->Memo}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), next);
    }
    QCOMPARE(form->Memo->Lines().size(), 1); // Tab moved on; it typed nothing into the log
}

// Ctrl+Home and Ctrl+End scroll the log to its start and its end from any focus in
// the window, the button's after a start from the keyboard among them.
void WindowTest::logEndsFromAnyFocus()
{
    FormFixture form;
    for (int i = 0; i < 300; ++i) form->Memo->AddLine(AnsiString::fromUtf8("строка " + std::to_string(i)));
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(&form.form()));
    QScrollBar* bar = form->Memo->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    for (QWidget* focus : std::initializer_list<QWidget*>{form->Button1, form->Start_Pow_CB, form->Memo}) {
        focus->setFocus();
        QTRY_VERIFY(focus->hasFocus());
        QTest::keyClick(focus, Qt::Key_Home, Qt::ControlModifier);
        QTRY_COMPARE(bar->value(), bar->minimum());
        QTest::keyClick(focus, Qt::Key_End, Qt::ControlModifier);
        QTRY_COMPARE(bar->value(), bar->maximum());
    }
}

void WindowTest::startRunsPassesStopRestoresIdle()
{
    FormFixture form;
    form->show();
    click(form->Button1);
    QCOMPARE(form->Button1->text(), text("Стоп!"));
    QVERIFY(!form->Start_Pow_CB->isEnabled() && !form->Cores_CB->isEnabled());
    QVERIFY(waitFor([&] { return form->Pow >= 6; }));
    click(form->Button1);

    const QStringList log = form.log();
    QVERIFY2(log.join('\n').contains(text("числа 7....Ура! Число 28, ( n=3 ) - совершенное число!")), qPrintable(log.join('\n')));
    QVERIFY(log.join('\n').contains(text("числа 15.... :( Число 120 не является совершенным. Cобств. делителей 3.")));
    QVERIFY(log.join('\n').contains(text("числа 31....Ура! Число 496, ( n=5 ) - совершенное число!")));
    QCOMPARE(log.last(), text("Поиск прерван!"));

    QCOMPARE(form->Button1->text(), text("Старт!"));
    QVERIFY(form->Start_Pow_CB->isEnabled() && form->Cores_CB->isEnabled());
    QVERIFY(!form->Timer1->Enabled());
    QCOMPARE(form->Pow, Extended(3));
    QVERIFY(form->StatusBar->PanelText(0).toQString().startsWith(text("Проверяемое число: ")));
    QCOMPARE(form->StatusBar->PanelText(1).toQString(), text("Активных ядер: 1"));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+ \\| $")).match(form->FoundedDelitel_ST->text()).hasMatch());
    QVERIFY(QRegularExpression(text("^Финишное время: .+\\. Прошло: \\d\\d:\\d\\d:\\d\\d, Осталось: \\d\\d:\\d\\d:\\d\\d$"))
                .match(form->Time_ST->text()).hasMatch());
    QVERIFY(form->Memo->verticalScrollBar()->value() == form->Memo->verticalScrollBar()->maximum());
}

// A verdict re-arms the timer; a Stop before its tick leaves the verdict standing
// and starts nothing more.
void WindowTest::stopBetweenPassesStartsNoFurtherPass()
{
    FormFixture form;
    form.runTicksByHand();
    click(form->Button1);
    form->Timer1Timer(form->Timer1);
    QVERIFY(waitFor([&] { return form->Result_Shown; }));
    QVERIFY(form->Timer1->Enabled());
    click(form->Button1);

    const QStringList log = form.log();
    QCOMPARE(log.size(), 5);
    QVERIFY(log[2].contains(text("( n=3 ) - совершенное число!")));
    QCOMPARE(log[4], text("Поиск прерван!"));
    QVERIFY(!form->Timer1->Enabled());
    QCOMPARE(form->Pow, Extended(3));
}

void WindowTest::everySearchBeginsAtTheChosenExponent()
{
    FormFixture form;
    form->show();
    pick(form->Start_Pow_CB, 4);
    QCOMPARE(form->Pow, Extended(5));
    click(form->Button1);
    QVERIFY(waitFor([&] { return form->Pow >= 8; }));
    click(form->Button1);
    QCOMPARE(form->Pow, Extended(5));

    const int restartAt = static_cast<int>(form.log().size());
    click(form->Button1);
    QVERIFY(waitFor([&] { return form.log().size() > restartAt; }));
    click(form->Button1);
    QVERIFY2(form.log()[restartAt].contains(text("числа 31....")), qPrintable(form.log()[restartAt]));

    pick(form->Start_Pow_CB, 6);
    const int newPickAt = static_cast<int>(form.log().size());
    click(form->Button1);
    QVERIFY(waitFor([&] { return form.log().size() > newPickAt; }));
    click(form->Button1);
    QVERIFY2(form.log()[newPickAt].contains(text("числа 127....")), qPrintable(form.log()[newPickAt]));
}

void WindowTest::workerCountChosenBetweenSearches()
{
    FormFixture form;
    if (form->Cores_In_System < 2) QSKIP("needs a machine with two processors");
    form->show();
    pick(form->Cores_CB, 1);
    QCOMPARE(form->Cores_Count, 2);
    click(form->Button1);
    QVERIFY(waitFor([&] { return form->Pow >= 6; }));
    click(form->Button1);
    QCOMPARE(form->StatusBar->PanelText(1).toQString(), text("Активных ядер: 2"));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+ \\| \\d+ \\| $")).match(form->FoundedDelitel_ST->text()).hasMatch());
}

void WindowTest::doubleClickClearsTheLogDuringAPass()
{
    FormFixture form;
    form->show();
    startEndlessPass(form);
    QTest::mouseDClick(form->Memo->viewport(), Qt::LeftButton);
    QCOMPARE(form->Memo->toPlainText(), QString());
    QVERIFY(form->Started);
    click(form->Button1);
    QCOMPARE(form.log(), QStringList{text("Поиск прерван!")});
}

void WindowTest::undoBringsBackTheLogButNotTheProgramsLines()
{
    FormFixture form;
    form->show();
    startEndlessPass(form);
    const QStringList beforeClear = form.log();
    QTest::mouseDClick(form->Memo->viewport(), Qt::LeftButton);
    QCOMPARE(form.log(), QStringList());
    click(form->Button1);
    form->Memo->setFocus();
    QTest::keyClick(form->Memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.log(), beforeClear + QStringList{text("Поиск прерван!")});
    QTest::keyClick(form->Memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.log().last(), text("Поиск прерван!"));
}

// Keys that would replace the whole log, selected, in an editable text; the
// selection can still be copied.
void WindowTest::logTakesNoTyping_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("a letter") << QKeySequence(Qt::Key_X);
    QTest::newRow("Return") << QKeySequence(Qt::Key_Return);
    QTest::newRow("Backspace") << QKeySequence(Qt::Key_Backspace);
    QTest::newRow("Delete") << QKeySequence(Qt::Key_Delete);
    QTest::newRow("paste") << QKeySequence(QKeySequence::Paste);
    QTest::newRow("cut") << QKeySequence(QKeySequence::Cut);
}

void WindowTest::logTakesNoTyping()
{
    QFETCH(QKeySequence, keys);
    FormFixture form;
    form->Memo->AddLine("Поиск прерван!"_a);
    const QString shown = form->Memo->toPlainText();
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::keySequence(form->Memo, QKeySequence::SelectAll);
    QTest::keySequence(form->Memo, keys);
    QCOMPARE(form->Memo->toPlainText(), shown);
    QTest::keySequence(form->Memo, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), shown);
}

// «Сохранить журнал…» from the log's context menu, the file chosen in the dialog;
// and saving to a file named directly, which fails where no file can be written,
// with a message box naming it, and leaves what was there as it was.
void WindowTest::savingTheLogWritesItAsShown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("existing"); // "file", "folder" or nothing
    QTest::addColumn<bool>("throughTheMenu");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("diskFull"); // the file size limit stands for a full disk
    QTest::newRow("a new file, chosen in the dialog") << "log.txt" << QString() << true << true << false;
    QTest::newRow("over an existing file") << "log.txt" << "file" << false << true << false;
    QTest::newRow("in a folder that does not exist") << "missing/log.txt" << QString() << false << false << false;
    QTest::newRow("onto a folder") << "log.txt" << "folder" << false << false << false;
    QTest::newRow("over an existing file, the disk full") << "log.txt" << "file" << false << false << true;
    QTest::newRow("a new file, the disk full") << "log.txt" << QString() << false << false << true;
}

void WindowTest::savingTheLogWritesItAsShown()
{
    QFETCH(QString, name);
    QFETCH(QString, existing);
    QFETCH(bool, throughTheMenu);
    QFETCH(bool, saved);
    QFETCH(bool, diskFull);

    Watchdog watchdog("saving the log");
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    const QByteArray before("what the file held\n");
    if (existing == QStringLiteral("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
    }
    if (existing == QStringLiteral("folder")) QVERIFY(QDir(folder.path()).mkdir(name));

    FormFixture form;
    form->Memo->AddLine("12:00:00: Начинаем поиск делителей числа 7...."_a);
    form->Memo->AddLine("Поиск прерван!"_a);
    const QStringList shown = form.log();
    ShownBox box;
    if (!saved) answerNextBox(box);
    if (throughTheMenu) {
        chooseInNextFileDialog(path);
        QAction* item = openContextMenuItem(*form->Memo, text("Сохранить журнал…"));
        QVERIFY(item);
        item->trigger();
    } else if (diskFull) {
        // Writes past 16 bytes fail with EFBIG, as they fail with ENOSPC on a full disk.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit full{16, limit.rlim_max};
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &full), 0);
        form->SaveLog(path);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        std::signal(SIGXFSZ, previous);
    } else {
        form->SaveLog(path);
    }

    QCOMPARE(form.log(), shown);
    if (saved) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), shown.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        return;
    }
    QVERIFY(box.seen);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY2(box.message.contains(path), qPrintable(box.message));
    if (existing == QStringLiteral("folder")) {
        QVERIFY(QFileInfo(path).isDir() && QDir(path).isEmpty());
    } else if (existing == QStringLiteral("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    } else {
        QVERIFY(!QFileInfo::exists(path));
    }
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             existing == QStringLiteral("file") ? QStringList{name} : QStringList());
}

void WindowTest::qtTextsSpeakRussian()
{
    FormFixture form;
    std::unique_ptr<QMenu> menu(form->Memo->createStandardContextMenu());
    QStringList entries;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator()) entries << action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
    QVERIFY2(entries.contains(text("Копировать")) && entries.contains(text("Выделить всё")), qPrintable(entries.join(", ")));
}

void WindowTest::exponentListOpensAScreenful()
{
    FormFixture form;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.form()));
    form->Start_Pow_CB->showPopup();
    const QAbstractItemView* list = form->Start_Pow_CB->view();
    QTRY_VERIFY(list->isVisible());
    const int rowHeight = list->sizeHintForRow(0);
    QVERIFY2(list->height() >= 15 * rowHeight && list->height() <= 17 * rowHeight,
             qPrintable(QStringLiteral("%1 px for rows of %2 px").arg(list->height()).arg(rowHeight)));
    // The scroll bar tells that more follow.
    const QScrollBar* bar = list->verticalScrollBar();
    QVERIFY(bar->isVisible());
    QVERIFY(bar->maximum() > 0);
    form->Start_Pow_CB->hidePopup();
}

void WindowTest::returnAndEnterPressTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void WindowTest::returnAndEnterPressTheFocusedButton()
{
    QFETCH(int, key);
    FormFixture form;
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(&form.form()));
    form->Button1->setFocus();
    QTest::keyClick(form->Button1, Qt::Key(key));
    QVERIFY(form->Started);
    QTest::keyClick(form->Button1, Qt::Key(key));
    QVERIFY(!form->Started);
    QCOMPARE(form.log().last(), text("Поиск прерван!"));
}

// Esc stops the search wherever the focus is, and starts none when idle.
void WindowTest::escapeStopsARunningSearch()
{
    FormFixture form;
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(&form.form()));
    for (QWidget* focus : std::initializer_list<QWidget*>{form->Memo, form->Button1}) {
        focus->setFocus();
        QTRY_VERIFY(focus->hasFocus());
        QTest::keyClick(focus, Qt::Key_Escape);
        QVERIFY(!form->Started);
        click(form->Button1);
        QVERIFY(form->Started);
        QTest::keyClick(focus, Qt::Key_Escape);
        QVERIFY(!form->Started);
        QCOMPARE(form->Button1->text(), text("Старт!"));
        QCOMPARE(form.log().last(), text("Поиск прерван!"));
    }
}

// Once memory has run out under a limit (the test's flag here), a running search
// is stopped as «Стоп!» stops it and a line names the limit; a search started
// again is stopped the same way.
void WindowTest::memoryRunOutStopsTheSearchAndSaysWhy()
{
    bool spent = false;
    FormFixture form;
    new TMemoryWatch(form.form(), [&spent] { return spent; }, 300000);
    click(form->Button1);
    QVERIFY(form->Started);
    spent = true;
    const QStringList stopped{text("Поиск прерван!"),
                              text("Не хватило памяти в пределе адресного пространства 300000 КБ (ulimit -v). "
                                   "Чтобы продолжить поиск, запустите программу заново.")};
    QVERIFY(waitFor([&] { return !form->Started; }));
    QCOMPARE(form.log().mid(form.log().size() - 2), stopped);
    click(form->Button1);
    QVERIFY(waitFor([&] { return !form->Started; }));
    QCOMPARE(form.log().mid(form.log().size() - 2), stopped);
    QCOMPARE(form.log().count(stopped.last()), 2);
}

void WindowTest::tooltipsSayWhatEachControlShows()
{
    FormFixture form;
    QVERIFY(form->ProgressBar1->toolTip().contains(text("потоком 0")));
    QVERIFY(form->FoundedDelitel_ST->toolTip().contains(text("каждый поток")));
    QVERIFY(form->All_Delitel_Count_ST->toolTip().contains(text("все потоки")));
    for (QWidget* control : std::initializer_list<QWidget*>{form->Memo, form->Button1, form->Start_Pow_CB,
                                                            form->Cores_CB, form->Time_ST, form->StatusBar})
        QVERIFY(!control->toolTip().isEmpty());
}

void WindowTest::liveTooltipsShowSignsOfLife_data()
{
    QTest::addColumn<bool>("onGauge");
    QTest::newRow("gauge") << true;
    QTest::newRow("time panel") << false;
}

// Shown while a pass runs that reports nothing more, the tooltip's elapsed time
// and worker 0's position move on; the displays keep what the reports wrote.
void WindowTest::liveTooltipsShowSignsOfLife()
{
    QFETCH(bool, onGauge);
    FormFixture form;
    QWidget* control = onGauge ? static_cast<QWidget*>(form->ProgressBar1) : form->Time_ST;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.form()));
    hover(control);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), control->toolTip());

    startEndlessPass(form);
    const QString shownTime = form->Time_ST->text();
    const int shownProgress = form->ProgressBar1->Progress();
    hover(control);
    // n = 127's factorisation is withheld: the tooltip says so, why, and that the pass scans.
    const QRegularExpression live(text("\nПрошло с начала прохода: (\\d\\d:\\d\\d:\\d\\d)\nПоток 0 дошёл до делителя (\\d+)\n"
                                       "Разложение 2\\^127 - 1 на простые множители недоступно: найденные множители не "
                                       "прошли проверку; проход перебирает делители\\.$"));
    QRegularExpressionMatch first = live.match(QToolTip::text());
    QVERIFY2(first.hasMatch(), qPrintable(QToolTip::text()));
    QVERIFY(first.captured(2).toDouble() >= static_cast<double>(form->Thread_Pos[0].load()));
    QTRY_VERIFY_WITH_TIMEOUT(live.match(QToolTip::text()).captured(1) != first.captured(1), kLoadedMachineMs);
    QTRY_VERIFY_WITH_TIMEOUT(live.match(QToolTip::text()).captured(2).toDouble() > first.captured(2).toDouble(),
                             kLoadedMachineMs);
    QCOMPARE(form->Time_ST->text(), shownTime);
    QCOMPARE(form->ProgressBar1->Progress(), shownProgress);

    click(form->Button1);
    hover(control);
    QCOMPARE(QToolTip::text(), control->toolTip());
    QToolTip::hideText();
}

void WindowTest::passBeyondReachSaysSo_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("workers");
    QTest::newRow("n=277, one worker") << 277 << 1;
    QTest::newRow("n=277, two workers, both beyond") << 277 << 2;
    QTest::newRow("n=255, two workers, the first slice within the scan's reach") << 255 << 2;
}

// Without a factorisation, a pass whose slices pass the scan's 128 bits can never
// end: the window is told once, its time panel and live tooltips say so (the
// tooltips why, and what ends it), its workers wait without using a processor, even
// one whose slice the scan could cover, and «Стоп!» ends it as any other.
void WindowTest::passBeyondReachSaysSo()
{
    QFETCH(int, n);
    QFETCH(int, workers);
    WithholdFactorisation(static_cast<unsigned>(n));
    WithholdFactorisation(static_cast<unsigned>(n + 1)); // nothing factored in the background
    Watchdog watchdog("a pass beyond the search's reach");
    FormFixture form;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.form()));
    QSignalSpy toldBeyondReach(&form.form(), &TMainForm::PassBeyondReach);
    form.launchOnePass(n, workers);
    QVERIFY(toldBeyondReach.wait(120'000));

    const QString beyond = text("\nСтепень n = %1 вне досягаемости поиска.\nРазложить 2^%1 - 1 на простые множители не "
                                "удалось, а перебор делителей не считает дальше 128 бит.\nЭтот проход не закончится "
                                "никогда; его завершает «Стоп!».")
                               .arg(n);
    for (QWidget* control : std::initializer_list<QWidget*>{form->ProgressBar1, form->Time_ST}) {
        hover(control);
        QVERIFY2(QToolTip::text().endsWith(beyond), qPrintable(QToolTip::text()));
    }
    QCOMPARE(toldBeyondReach.size(), 1);
    QCOMPARE(toldBeyondReach.at(0).at(0).toInt(), n);
    QVERIFY(!form->Result_Shown);
    const QRegularExpression cannotEnd(text("^Прошло: \\d\\d:\\d\\d:\\d\\d\\. Степень n = %1 вне досягаемости поиска\\. "
                                            "Этот проход не закончится никогда\\.$").arg(n));
    QVERIFY2(cannotEnd.match(form->Time_ST->text()).hasMatch(), qPrintable(form->Time_ST->text()));

    // A tick is a hundredth of a second: a worker that searched on would take tens
    // of them in a second even on a loaded machine.
    const long long ticksBefore = workersProcessorTicks();
    QTest::qWait(1000);
    const long long ticksUsed = workersProcessorTicks() - ticksBefore;
    QVERIFY2(ticksUsed <= 2, qPrintable(QStringLiteral("%1 ticks").arg(ticksUsed)));

    form->Button1Click(form->Button1);
    QCOMPARE(form.log().last(), text("Поиск прерван!"));
    hover(form->ProgressBar1);
    QCOMPARE(QToolTip::text(), form->ProgressBar1->toolTip());
    QToolTip::hideText();
}

// A pass beyond reach of a composite 2^n - 1 can be passed over from the log's
// context menu: its line says the number is not perfect and why its divisors are
// not counted, the verdict carries no count, and the search goes on at n + 1.
void WindowTest::passBeyondReachCanBeSkipped()
{
    constexpr int kBeyond = 277;
    WithholdFactorisation(kBeyond);
    WithholdFactorisation(kBeyond + 1);
    Watchdog watchdog("passing over a pass beyond reach");
    FormFixture form;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.form()));
    QSignalSpy toldBeyondReach(&form.form(), &TMainForm::PassBeyondReach);
    QSignalSpy verdicts(&form.form(), &TMainForm::PassVerdict);
    QVERIFY(!form->Memo->actions().contains(form->SkipPassItem));
    form.launchOnePass(kBeyond, 1);
    QVERIFY(toldBeyondReach.wait(120'000));
    QVERIFY(form->Memo->actions().contains(form->SkipPassItem));
    QCOMPARE(form->SkipPassItem->text(), text("Пропустить проход: 2^277 - 1 составное; перейти к n = 278"));

    form->SkipPassItem->trigger();
    QCOMPARE(verdicts.size(), 1);
    const auto result = verdicts.at(0).at(0).value<PassResult>();
    QCOMPARE(result.n, kBeyond);
    QVERIFY(!result.perfect && !result.counted);
    const QRegularExpression skipped(text("^\\d\\d:\\d\\d:\\d\\d: Начинаем поиск делителей числа .*\\.\\.\\.\\. :\\( Число "
                                          ".* не является совершенным: 2\\^277 - 1 составное\\. Его делители не сосчитаны: "
                                          "разложить 2\\^277 - 1 на простые множители не удалось, а перебор делителей не "
                                          "считает дальше 128 бит\\. Время финиша: .*$"));
    QVERIFY2(skipped.match(form.log().last()).hasMatch(), qPrintable(form.log().last()));
    QCOMPARE(form->Pow, Extended(kBeyond + 1));
    QVERIFY(form->Started);
    QVERIFY(!form->Memo->actions().contains(form->SkipPassItem));
    form->SkipPass(); // nothing beyond reach: nothing happens
    QCOMPARE(verdicts.size(), 1);
    form->Button1Click(form->Button1);
}

void WindowTest::gaugeAndEstimateMeasureThePassesWork_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("workers");
    QTest::addColumn<bool>("listed"); // from its factorisation; otherwise withheld, and scanned
    QTest::addColumn<int>("shownFinds");

    // 2^36 - 1 has 256 divisors up to its search limit, most of them small: by its
    // position worker 0 has covered only a few percent of its slice at the 128th.
    QTest::newRow("listed, one worker, the first find") << 36 << 1 << true << 1;
    QTest::newRow("listed, one worker, half the finds") << 36 << 1 << true << 128;
    QTest::newRow("listed, one worker, every find") << 36 << 1 << true << 256;
    QTest::newRow("listed, two workers, a third of the finds") << 36 << 2 << true << 85;
    QTest::newRow("scanned, one worker") << 40 << 1 << false << 20;
}

// A pass listed from its factorisation is measured by its work: the gauge shows
// the share of its finds shown, and the remaining time is the longest of the
// workers' finds still to come, each at its own rate, which at the first drawing
// is the rate since its listing began. A pass that scans keeps the gauge of
// worker 0's position and its estimate. The caption's words and formats are the
// same for both.
void WindowTest::gaugeAndEstimateMeasureThePassesWork()
{
    QFETCH(int, n);
    QFETCH(int, workers);
    QFETCH(bool, listed);
    QFETCH(int, shownFinds);
    if (!listed) WithholdFactorisation(static_cast<unsigned>(n));
    Watchdog watchdog("showing a pass's finds");
    FormFixture form;
    form.launchOnePass(n, workers);
    if (listed) untilEverySliceIsCounted(form.form(), workers);
    drawOnceFindsAreMade(form.form(), shownFinds);

    const std::int64_t shown = form->All_Finds_Count;
    const int gauge = form->ProgressBar1->Progress();
    const TDateTime reportedAt = form->Start_Time + form->Past_Time;
    if (listed) {
        const std::int64_t toCome = findsByTrialDivision(n);
        QCOMPARE(gauge, static_cast<int>(shown * 100 / toCome));
        // The longest of the workers' with finds still to come, each at its own rate;
        // the gauge's estimate while one of them has shown none.
        std::optional<double> atTheirRates = 0.0;
        for (int i = 0; i < workers; ++i) {
            const ThreadClass* worker = form->Threads[i];
            const std::int64_t left = worker->Finds_To_Come.load() - form->Shown_Finds[i];
            if (left <= 0) continue;
            if (form->Shown_Finds[i] == 0) {
                atTheirRates.reset();
                break;
            }
            atTheirRates = std::max(*atTheirRates, (reportedAt - worker->Listing_Began.load())
                                                       * static_cast<double>(left) / form->Shown_Finds[i]);
        }
        const double expected = atTheirRates.value_or(ThreadClass::LeftTimeFor(gauge, form->Past_Time));
        QVERIFY2(std::abs(form->Left_Time - expected) <= 1e-9,
                 qPrintable(QStringLiteral("%1 against %2 days").arg(form->Left_Time).arg(expected)));
    } else {
        QCOMPARE(form->Left_Time, ThreadClass::LeftTimeFor(gauge, form->Past_Time));
    }
    QVERIFY(QRegularExpression(text("^Финишное время: .+\\. Прошло: \\d\\d:\\d\\d:\\d\\d, Осталось: \\d\\d:\\d\\d:\\d\\d$"))
                .match(form->Time_ST->text()).hasMatch());
    form->Button1Click(form->Button1);
}

// A pass held at its factorisation shows, without hovering, that it waits, for
// how long (counting on), and this pass's 0 % in place of the last pass's gauge;
// its first report then takes over.
void WindowTest::passWaitingForItsFactorisationSaysSo()
{
    Watchdog watchdog("a pass waiting for its factorisation");
    KeepFactorisationPending(42);
    FormFixture form;
    form->show();
    QVERIFY(form.runOnePass(36, 1));
    QCOMPARE(form->ProgressBar1->Progress(), 100);

    form.launchOnePass(42, 1);
    const QRegularExpression waiting(text("^Прошло: (\\d\\d:\\d\\d:\\d\\d)\\. Ждём разложения 2\\^42 - 1 на простые "
                                          "множители\\.$"));
    const auto waited = [&] { return waiting.match(form->Time_ST->text()).captured(1); };
    QVERIFY(waitFor([&] { return !waited().isEmpty(); }));
    QCOMPARE(form->ProgressBar1->Progress(), 0);
    QCOMPARE(form->All_Delitel_Count_ST->text(), QStringLiteral("0"));
    QCOMPARE(form->FoundedDelitel_ST->text(), QStringLiteral("0 | "));
    const QString firstShown = waited();
    QTRY_VERIFY_WITH_TIMEOUT(waited() != firstShown, kLoadedMachineMs);

    // 2^42 - 1 = 3^2 * 7^2 * 43 * 127 * 337 * 5419
    ClaimFactorisation(42, {{3, 2}, {7, 2}, {43, 1}, {127, 1}, {337, 1}, {5419, 1}});
    QVERIFY(waitFor([&] { return form->Result_Shown; }));
    QVERIFY2(form->Time_ST->text().startsWith(text("Финишное время: ")), qPrintable(form->Time_ST->text()));
    QCOMPARE(form->ProgressBar1->Progress(), 100);
}

// n = 1, one worker: the find is recorded and waits to be shown while the log is
// cleared; the verdict then has no opening line to replace. Undo brings back what
// was cleared without the opening line the verdict took the place of.
void WindowTest::verdictAfterTheLogWasClearedOnlyAppends()
{
    FormFixture form;
    form.runTicksByHand();
    pick(form->Start_Pow_CB, 0);
    click(form->Button1);
    form->Timer1Timer(form->Timer1);
    while (form->Threads[0]->Delitel_Count.load() == 0) std::this_thread::yield();
    form->MemoDblClick(form->Memo);
    form->Threads[0]->WaitFor();

    const QStringList log = form.log();
    QCOMPARE(log.size(), 1);
    QVERIFY(log[0].contains(text("числа 1.... :( Число 1 не является совершенным. Cобств. делителей 1.")));

    form->Memo->setFocus();
    QTest::keyClick(form->Memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.log(), QStringList{text("Количество ядер в системе: ") + QString::number(form->Cores_In_System)} + log);
}

void WindowTest::closingDuringASearchEndsCleanly_data()
{
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("startIndex");
    QTest::addColumn<int>("afterMs");
    QTest::newRow("at once, small passes, 16 workers") << 16 << 2 << 0;
    QTest::newRow("mid-search, small passes, 16 workers") << 16 << 2 << 30;
    QTest::newRow("mid-pass, 64 workers") << 64 << 40 << 50;
    QTest::newRow("mid-pass, endless pass, 2 workers") << 2 << 126 << 100;
}

// Tests may run more workers than the machine has; every one must end, and none
// may be left waiting for the window or touch it once it is gone.
void WindowTest::closingDuringASearchEndsCleanly()
{
    QFETCH(int, workers);
    QFETCH(int, startIndex);
    QFETCH(int, afterMs);
    for (int round = 0; round < 3; ++round) {
        Watchdog watchdog("closing the window during a search");
        auto* form = new TMainForm({}, TestPassSources());
        MainForm = form;
        form->show();
        form->Start_Pow_CB->SetItemIndex(startIndex);
        form->Start_Pow_CBChange(form->Start_Pow_CB);
        form->Cores_Count = static_cast<std::uint16_t>(workers);
        click(form->Button1);
        QTest::qWait(afterMs + round * 7);
        QVERIFY(form->close());
        QVERIFY(!form->Started);
        delete form;
        MainForm = nullptr;
    }
}

void WindowTest::exceptionDisplayText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "Out of memory" << "Out of memory.";
    QTest::newRow("Cyrillic") << text("Ошибка") << text("Ошибка.");
    QTest::newRow("digit") << "code 5" << "code 5.";
    QTest::newRow("ends in a full stop") << "Done." << "Done.";
    QTest::newRow("ends in a bang") << "Stop!" << "Stop!";
    QTest::newRow("ends in a bracket") << "(none)" << "(none)";
    QTest::newRow("empty") << "" << "";
}

void WindowTest::exceptionDisplayText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(TApplication::DisplayText(AnsiString::fromQString(message)).toQString(), shown);
}

void WindowTest::exceptionInAHandlerIsShownAndTheLoopGoesOn()
{
    ShownBox ours;
    answerNextBox(ours);
    QTimer::singleShot(0, [] { throw Exception("Worker could not be created"_a); });
    QTRY_VERIFY(ours.seen);
    QCOMPARE(ours.title, QStringLiteral("Orvalis v1.0"));
    QCOMPARE(ours.message, QStringLiteral("Worker could not be created."));
    QCOMPARE(ours.icon, QMessageBox::Critical);

    ShownBox foreign;
    answerNextBox(foreign);
    QTimer::singleShot(0, [] { throw 42; });
    QTRY_VERIFY(foreign.seen);
    QCOMPARE(foreign.message, QString());

    bool loopGoesOn = false;
    QTimer::singleShot(0, [&] { loopGoesOn = true; });
    QTRY_VERIFY(loopGoesOn);
}

// A display routine that throws, in the verdict of n = 3: the exception ends the
// worker that had it run, the search stops as Stop stops it, and the error is
// shown as any handler's is. No further pass starts.
void WindowTest::workerEndedByAnExceptionStopsTheSearch()
{
    FormFixture form;
    QObject::connect(&form.form(), &TMainForm::PassVerdict, &form.form(),
                     [] { throw Exception("Нет места для отчёта"_a); });
    ShownBox shown;
    answerNextBox(shown);
    click(form->Button1);
    QVERIFY(waitFor([&] { return shown.seen; }));
    QCOMPARE(shown.title, QStringLiteral("Orvalis v1.0"));
    QCOMPARE(shown.message, text("Нет места для отчёта."));
    QCOMPARE(shown.icon, QMessageBox::Critical);

    QVERIFY(!form->Started);
    QCOMPARE(form->Button1->text(), text("Старт!"));
    QVERIFY(form->Start_Pow_CB->isEnabled());
    const QStringList log = form.log();
    QCOMPARE(log.last(), text("Поиск прерван!"));
    QCOMPARE(log.count(text("Поиск прерван!")), 1);
    QVERIFY(!form->Timer1->Enabled());
    QCOMPARE(form->Pow, Extended(3));
}

// The window tells its listeners of each pass as values: PassOpened with the
// exponent once its opening line is in the log, then PassVerdict with its result,
// pass after pass in turn.
void WindowTest::passesOpenAndEndAsValues()
{
    FormFixture form;
    QStringList events;
    QObject::connect(&form.form(), &TMainForm::PassOpened, &form.form(), [&](int n) {
        QVERIFY(form.log().last().contains(text("Начинаем поиск делителей")));
        events << QStringLiteral("opened %1").arg(n);
    });
    QObject::connect(&form.form(), &TMainForm::PassVerdict, &form.form(),
                     [&](const PassResult& result) { events << QStringLiteral("verdict %1").arg(result.n); });
    click(form->Button1);
    QVERIFY(waitFor([&] { return events.contains(QStringLiteral("verdict 6")); }));
    click(form->Button1);
    QCOMPARE(events.mid(0, 8), (QStringList{"opened 3", "verdict 3", "opened 4", "verdict 4", "opened 5",
                                            "verdict 5", "opened 6", "verdict 6"}));
}

// The pass stopped while it waited keeps its gauge and tallies, as any stopped
// pass does, and its time panel no longer says it waits.
void WindowTest::stopDuringAWaitTakesTheWaitingTextAway()
{
    Watchdog watchdog("a stop while a pass waits for its factorisation");
    KeepFactorisationPending(44);
    FormFixture form;
    form->show();
    QVERIFY(form.runOnePass(36, 2));
    form.launchOnePass(44, 2);
    QVERIFY(waitFor([&] { return form->Time_ST->text().contains(text("Ждём разложения 2^44 - 1")); }));
    QCOMPARE(form->FoundedDelitel_ST->text(), QStringLiteral("0 | 0 | "));
    click(form->Button1);
    QVERIFY(!form->Started);
    const QRegularExpression stopped(text("^Поиск прерван во время ожидания разложения\\. Прошло: \\d\\d:\\d\\d:\\d\\d$"));
    QVERIFY2(stopped.match(form->Time_ST->text()).hasMatch(), qPrintable(form->Time_ST->text()));
    QTest::qWait(600); // past the wait display's refresh
    QVERIFY2(stopped.match(form->Time_ST->text()).hasMatch(), qPrintable(form->Time_ST->text()));
    QCOMPARE(form->ProgressBar1->Progress(), 0);
    QCOMPARE(form->All_Delitel_Count_ST->text(), QStringLiteral("0"));
    QCOMPARE(form->FoundedDelitel_ST->text(), QStringLiteral("0 | 0 | "));
}

void WindowTest::ctrlSSavesTheLog()
{
    Watchdog watchdog("saving the log with Ctrl+S");
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("log.txt"));
    FormFixture form;
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(&form.form()));
    QCOMPARE(form->SaveLogItem->shortcut(), QKeySequence(QKeySequence::Save));
    chooseInNextFileDialog(path);
    QTest::keyClick(form->Memo, Qt::Key_S, Qt::ControlModifier);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), form.log().join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

// The urgency hint is asked for a perfect number found while the window is not the
// active one; neither for another verdict nor while the user looks at the window.
void WindowTest::perfectNumberAsksForAttentionWhenNotLookedAt()
{
    FormFixture form;
    QSignalSpy asked(&form.form(), &TMainForm::AttentionAsked);
    QVERIFY(form.runOnePass(3, 1));
    QCOMPARE(asked.count(), 1);
    QVERIFY(form.runOnePass(4, 1));
    QCOMPARE(asked.count(), 1);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(&form.form()));
    QVERIFY(form.runOnePass(5, 1));
    QCOMPARE(asked.count(), 1);
}

namespace {

// The remembered place of a memory file, or none when it holds no valid one.
std::optional<std::pair<int, int>> placeIn(const QString& file, const QString& section)
{
    const QSettings settings(file, QSettings::IniFormat);
    bool exponentRead = false, workersRead = false;
    const int exponent = settings.value(section + QStringLiteral("/Exponent")).toInt(&exponentRead);
    const int workers = settings.value(section + QStringLiteral("/Workers")).toInt(&workersRead);
    if (!exponentRead || !workersRead) return std::nullopt;
    return std::pair{exponent, workers};
}

// Where the last search stopped, as the file says.
std::optional<std::pair<int, int>> rememberedIn(const QString& file)
{
    return placeIn(file, QStringLiteral("LastSearch"));
}

// The furthest place, as the file says.
std::optional<std::pair<int, int>> furthestIn(const QString& file)
{
    return placeIn(file, QStringLiteral("Furthest"));
}

bool WriteWholeFileForTest(const QString& path, const std::string& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.data(), qint64(text.size())) == qint64(text.size());
}

// The window's memory file in folder, laid out as under a configuration home.
QString memoryFileIn(const QTemporaryDir& folder)
{
    return folder.filePath(QStringLiteral("orvalis/orvalis.conf"));
}

// Writes a remembered search into file, its folder made first.
void remember(const QString& file, int exponent, int workers)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(QStringLiteral("LastSearch/Exponent"), exponent);
    settings.setValue(QStringLiteral("LastSearch/Workers"), workers);
}

} // namespace

// A place past the list's end is one more item at its end and one action away; the
// window otherwise opens as without it. The action picks both choices and starts.
void WindowTest::resumeOffersWhereTheLastSearchStopped()
{
    QTemporaryDir folder;
    const QString file = memoryFileIn(folder);
    remember(file, 293, 2);
    FormFixture form;
    form.runTicksByHand();
    auto* memory = new TSearchMemory(form.form(), file);
    const int workers = std::min(2, static_cast<int>(form->Cores_In_System));

    QCOMPARE(form->Start_Pow_CB->count(), 131);
    QCOMPARE(form->Start_Pow_CB->itemText(130), QStringLiteral("293"));
    QVERIFY(form->Start_Pow_CB->itemData(130, Qt::ToolTipRole).toString().contains(text("прошлый поиск")));
    QCOMPARE(form->Start_Pow_CB->currentText(), QStringLiteral("3"));
    QCOMPARE(form->Cores_CB->currentText(), QStringLiteral("1"));
    QCOMPARE(form.log(), (QStringList{text("Количество ядер в системе: %1").arg(form->Cores_In_System),
                                      text("Можно продолжить прошлый поиск с n = 293, потоков: %1: Ctrl+R.").arg(workers)}));
    QCOMPARE(form->Pow, Extended(3));
    QVERIFY(form->Memo->actions().contains(memory->ResumeItem));
    QCOMPARE(memory->ResumeItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));

    // Picking the item picks the workers it ran with.
    pick(form->Start_Pow_CB, 130);
    QCOMPARE(form->Pow, Extended(293));
    QCOMPARE(form->Cores_Count, workers);
    pick(form->Start_Pow_CB, 2);
    pick(form->Cores_CB, 0);

    form->show();
    QVERIFY(QTest::qWaitForWindowActive(&form.form()));
    QTest::keyClick(&form.form(), Qt::Key_R, Qt::ControlModifier);
    QVERIFY(form->Started);
    QCOMPARE(form->Pow, Extended(293));
    QCOMPARE(form->Cores_Count, workers);
    QCOMPARE(form->Start_Pow_CB->currentText(), QStringLiteral("293"));
    QCOMPARE(form->Cores_CB->currentText(), QString::number(workers));

    // While it runs the action does nothing; the stop keeps the place.
    memory->Resume();
    QVERIFY(form->Started);
    click(form->Button1);
    QCOMPARE(form->Pow, Extended(293));
    QVERIFY(rememberedIn(file) == std::pair(293, workers));
}

// The offer follows the file, whatever was remembered at launch and whatever
// another instance wrote since: the list's items, the actions' words and Ctrl+R.
// A stop below the furthest place is offered after it.
void WindowTest::resumeFollowsTheSearchLastStopped()
{
    QTemporaryDir folder;
    const QString file = memoryFileIn(folder);
    remember(file, 300, 1);
    FormFixture form;
    form.runTicksByHand();
    auto* memory = new TSearchMemory(form.form(), file);
    const int workers = std::min(3, static_cast<int>(form->Cores_In_System));

    pick(form->Start_Pow_CB, 129);
    pick(form->Cores_CB, workers - 1);
    click(form->Button1);
    form->Pow = 220;
    click(form->Button1);
    QVERIFY(rememberedIn(file) == std::pair(220, workers));
    QVERIFY(furthestIn(file) == std::pair(300, 1));
    QCOMPARE(form->Start_Pow_CB->count(), 132);
    QCOMPARE(form->Start_Pow_CB->itemText(130), QStringLiteral("300"));
    QCOMPARE(form->Start_Pow_CB->itemText(131), QStringLiteral("220"));
    QCOMPARE(memory->ResumeItem->text(), text("Продолжить прошлый поиск с n = 300, потоков: 1"));
    QCOMPARE(memory->ResumeLastStopItem->text(), text("Продолжить последний поиск с n = 220, потоков: %1").arg(workers));
    QVERIFY(form->Memo->actions().contains(memory->ResumeLastStopItem));

    pick(form->Cores_CB, 0);
    memory->ResumeLastStop();
    QVERIFY(form->Started);
    QCOMPARE(form->Pow, Extended(220));
    QCOMPARE(form->Cores_Count, workers);
    click(form->Button1);

    remember(file, 400, 1); // another instance stopped since, past the furthest
    memory->Resume();
    QVERIFY(form->Started);
    QCOMPARE(form->Pow, Extended(400));
    QCOMPARE(form->Cores_Count, 1);
    QCOMPARE(form->Start_Pow_CB->count(), 131);
    QCOMPARE(form->Start_Pow_CB->itemText(130), QStringLiteral("400"));
    QVERIFY(!form->Memo->actions().contains(memory->ResumeLastStopItem));
    click(form->Button1);
}

// A long search is never erased or lowered by a short one: a stop within the list
// and a stop below it keep the furthest place, offered first; the launch line names
// both. Only the user forgets.
void WindowTest::shortSearchKeepsTheFurthestPlace()
{
    QTemporaryDir folder;
    const QString file = memoryFileIn(folder);
    remember(file, 2204, 1);
    {
        FormFixture form;
        form.runTicksByHand();
        new TSearchMemory(form.form(), file);
        pick(form->Start_Pow_CB, 0);
        click(form->Button1);
        form->Pow = 33;
        click(form->Button1);
        QVERIFY(rememberedIn(file) == std::pair(2204, 1));
        click(form->Button1);
        form->Pow = 500;
        click(form->Button1);
    }
    QVERIFY(furthestIn(file) == std::pair(2204, 1));
    QVERIFY(rememberedIn(file) == std::pair(500, 1));

    FormFixture form;
    form.runTicksByHand();
    auto* memory = new TSearchMemory(form.form(), file);
    QCOMPARE(form.log().constLast(),
             text("Можно продолжить прошлый поиск с n = 2204, потоков: 1: Ctrl+R; последний остановился на n = 500, потоков: 1."));
    QCOMPARE(memory->Offered().size(), std::size_t{2});
    pick(form->Start_Pow_CB, 131);
    QCOMPARE(form->Pow, Extended(500));

    memory->Forget();
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(memory->Offered().empty());
    QCOMPARE(form->Start_Pow_CB->count(), 130);
    QCOMPARE(form->Start_Pow_CB->currentIndex(), 0);
    QCOMPARE(form->Pow, Extended(1));
    QCOMPARE(form->StatusBar->PanelText(0).toQString(), text("Прошлый поиск забыт."));
    QVERIFY(!form->Memo->actions().contains(memory->ForgetItem));
}

// A pass stopped part way writes where it stood beside the remembered place; the
// resume goes on from there and ends with the verdict of the pass never stopped.
// A checkpoint of another pass is ignored with one line.
void WindowTest::stoppedPassResumesWhereItStood()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr int kN = 252; // the sanitizers' passes take tens of times as long
#else
    constexpr int kN = 300;
#endif
    const Watchdog watchdog("a stopped pass resumed", std::chrono::minutes(10));
    QTemporaryDir folder;
    const QString file = memoryFileIn(folder);
    const QString checkpointFile = QFileInfo(file).dir().filePath(QStringLiteral("orvalis.checkpoint"));
    const int workers = std::min(2, static_cast<int>(QThread::idealThreadCount()));
    std::optional<PassResult> unstopped;
    {
        FormFixture form;
        QObject::connect(&form.form(), &TMainForm::PassVerdict, [&](const PassResult& result) { unstopped = result; });
        QVERIFY(form.runOnePass(kN, workers));
    }
    QVERIFY(unstopped);

    remember(file, kN, workers);
    FormFixture form;
    auto* memory = new TSearchMemory(form.form(), file);
    std::optional<PassResult> resumed;
    QObject::connect(&form.form(), &TMainForm::PassVerdict, [&](const PassResult& result) {
        if (!resumed) resumed = result;
    });
    memory->Resume();
    QVERIFY(form->Started);
    QVERIFY(QTest::qWaitFor([&] {
        const auto checkpoint = form->Checkpoint();
        return checkpoint && checkpoint->slices[0] && checkpoint->slices[0]->finds * 2 > form->Threads[0]->Finds_To_Come;
    }, 300'000));
    click(form->Button1);
    QVERIFY(!form->Started);
    const SmallFile written = ReadSmallFile(checkpointFile, 65536);
    QCOMPARE(written.state, SmallFile::State::Read);
    const std::optional<PassCheckpoint> checkpoint = PassCheckpoint::Parse(written.bytes.toStdString());
    QVERIFY(checkpoint && checkpoint->n == kN && checkpoint->Workers() == workers);

    memory->Resume();
    QVERIFY(form->GoingOnFromACheckpoint() || form->Pow > kN); // taken by the launch already, or past it
    QVERIFY(QTest::qWaitFor([&] { return resumed.has_value(); }, 300'000));
    QCOMPARE(resumed->n, kN);
    QCOMPARE(resumed->divisorCount, unstopped->divisorCount);
    QVERIFY(resumed->sum == unstopped->sum);
    QVERIFY(!QFileInfo::exists(checkpointFile)); // the verdict takes it away
    click(form->Button1);

    PassCheckpoint other = *checkpoint;
    other.n = kN + 5; // the place offered is n = kN + 1, where the search went on
    QVERIFY(WriteWholeFileForTest(checkpointFile, other.Text()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^orvalis: the checkpoint .* is of n = %1 .* it is ignored$").arg(kN + 5)));
    memory->Resume();
    QVERIFY(!form->GoingOnFromACheckpoint());
    click(form->Button1);
}

// Ctrl+R with nothing to continue changes nothing but the status bar's words.
void WindowTest::resumeWithNothingRememberedSaysSo()
{
    QTemporaryDir folder;
    const QString file = memoryFileIn(folder);
    FormFixture form;
    form.runTicksByHand();
    new TSearchMemory(form.form(), file);
    QCOMPARE(form.log().size(), 1);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(&form.form()));
    QTest::keyClick(&form.form(), Qt::Key_R, Qt::ControlModifier);
    QVERIFY(!form->Started);
    QCOMPARE(form->StatusBar->PanelText(0).toQString(), text("Нечего продолжать: прошлый поиск не запомнен."));
    QVERIFY(!QFileInfo::exists(file));
}

void WindowTest::stopAndVerdictsRememberOnlyPastTheList_data()
{
    QTest::addColumn<int>("verdictOf"); // 0: none; negative: that one's and the next one's at once
    QTest::addColumn<int>("stoppedAt"); // 0: the window closed without a stop
    QTest::addColumn<bool>("wasRemembered");
    QTest::addColumn<int>("remembered"); // 0: the file holds no place
    QTest::addColumn<bool>("fileMade");
    QTest::addColumn<int>("offers"); // the items the next window offers
    QTest::newRow("stop past the list") << 0 << 140 << false << 140 << true << 1;
    QTest::newRow("stop at the list's last") << 0 << 130 << false << 0 << false << 0;
    QTest::newRow("stop within the list keeps the place") << 0 << 40 << true << 300 << true << 1;
    QTest::newRow("stop below the place") << 0 << 200 << true << 200 << true << 2;
    QTest::newRow("verdict past the list") << 150 << 0 << false << 151 << true << 1;
    QTest::newRow("verdict within the list") << 100 << 0 << false << 0 << false << 0;
    QTest::newRow("two verdicts at once: the latest is written too") << -160 << 0 << false << 162 << true << 1;
    QTest::newRow("close while searching past the list") << 0 << -200 << false << 200 << true << 1;
}

// Stop and close tell where the search was; a verdict tells the next exponent.
// Nothing a user did not cause is written.
void WindowTest::stopAndVerdictsRememberOnlyPastTheList()
{
    QFETCH(int, verdictOf);
    QFETCH(int, stoppedAt);
    QFETCH(bool, wasRemembered);
    QFETCH(int, remembered);
    QFETCH(bool, fileMade);
    QFETCH(int, offers);
    QTemporaryDir folder;
    const QString file = memoryFileIn(folder);
    if (wasRemembered) remember(file, 300, 1);
    {
        FormFixture form;
        form.runTicksByHand();
        new TSearchMemory(form.form(), file);
        click(form->Button1);
        if (verdictOf > 0) emit form->PassVerdict(PassResult{verdictOf, false, 3, 9, 0.5});
        if (verdictOf < 0)
            for (const int n : {-verdictOf, -verdictOf + 1}) emit form->PassVerdict(PassResult{n, false, 3, 9, 0.5});
        if (stoppedAt > 0) {
            form->Pow = stoppedAt;
            click(form->Button1);
        } else if (stoppedAt < 0) {
            form->Pow = -stoppedAt;
            form->show();
            form->close();
        }
    }
    QCOMPARE(QFileInfo::exists(file), fileMade);
    const auto place = rememberedIn(file);
    QCOMPARE(place.has_value(), remembered != 0);
    if (place) QVERIFY(*place == std::pair(remembered, 1));

    FormFixture next;
    new TSearchMemory(next.form(), file);
    QCOMPARE(next->Start_Pow_CB->count(), 130 + offers);
}

// Verdicts past the list write at most once an interval, and the latest place is
// written at its end: the file and the list's item follow the running pass.
void WindowTest::verdictPlacesFollowTheSearch()
{
    QTemporaryDir folder;
    const QString file = memoryFileIn(folder);
    FormFixture form;
    form.runTicksByHand();
    new TSearchMemory(form.form(), file);
    click(form->Button1);
    for (const int n : {150, 151, 152}) emit form->PassVerdict(PassResult{n, false, 3, 9, 0.5});
    QVERIFY(rememberedIn(file) == std::pair(151, 1));
    QTRY_VERIFY_WITH_TIMEOUT(rememberedIn(file) == std::pair(153, 1), 4 * TSearchMemory::kVerdictWriteInterval);
    QCOMPARE(form->Start_Pow_CB->itemText(130), QStringLiteral("153"));
    form->Pow = 153;
    click(form->Button1);
    QVERIFY(rememberedIn(file) == std::pair(153, 1));
}

// A file its owner may not write is the user's wish: its place is offered, and
// neither a stop nor Forget changes it; each says so.
void WindowTest::readOnlyMemoryIsOfferedAndKept()
{
    QTemporaryDir folder;
    const QString file = memoryFileIn(folder);
    remember(file, 300, 1);
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QFile original(file);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray content = original.readAll();
    original.close();

    FormFixture form;
    form.runTicksByHand();
    QTest::failOnWarning(QRegularExpression(QStringLiteral("cannot be (read|written)")));
    auto* memory = new TSearchMemory(form.form(), file);
    QCOMPARE(memory->Offered().size(), std::size_t{1});
    QCOMPARE(form->Start_Pow_CB->itemText(130), QStringLiteral("300"));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^orvalis: .* is read-only; .* this search's is not$")));
    click(form->Button1);
    form->Pow = 170;
    click(form->Button1);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^orvalis: .* is read-only; the places it holds are kept as they are$")));
    memory->Forget();
    QCOMPARE(form->StatusBar->PanelText(0).toQString(), text("Прошлый поиск не забыт: файл только для чтения."));
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), content);
    QCOMPARE(form->Start_Pow_CB->itemText(130), QStringLiteral("300"));
}

// A stop signal in the middle of a long pass closes the window as its close box
// does: the search stops with no verdict, its workers are asked to end, and the
// exponent it stopped at is remembered.
void WindowTest::stopSignalMidPassStopsInOrder()
{
    Watchdog watchdog("a stop signal in the middle of a pass");
    QTemporaryDir folder;
    const QString file = memoryFileIn(folder);
    remember(file, 300, 1); // 50 million finds: far from its verdict when the signal comes
    StopSignals stopSignals;
    stopSignals.listen();
    FormFixture form;
    new TSearchMemory(form.form(), file);
    QObject::connect(&stopSignals, &StopSignals::Received, &form.form(), &QWidget::close);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(&form.form()));
    QTest::keyClick(&form.form(), Qt::Key_R, Qt::ControlModifier);
    QVERIFY(QTest::qWaitFor([&] { return form->All_Finds_Count > 1000; }, 120'000));
    QCOMPARE(form->Pow, Extended(300));

    QCOMPARE(raise(SIGTERM), 0);
    QVERIFY(QTest::qWaitFor([&] { return !form->Started; }, 120'000));
    QVERIFY(form->isHidden());
    QVERIFY(form.log().constLast().contains(text("Начинаем поиск делителей числа")));
    QVERIFY(form->Threads[0]->Terminated());
    QVERIFY(rememberedIn(file) == std::pair(300, 1));
}

void WindowTest::badMemoryFileChangesNothingButTheResume_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not INI") << "file" << QByteArray("[LastSearch\nExponent=200\nWorkers=1\n");
    QTest::newRow("exponent not a number") << "file" << QByteArray("[LastSearch]\nExponent=abc\nWorkers=1\n");
    QTest::newRow("exponent too high") << "file" << QByteArray("[LastSearch]\nExponent=99999999999\nWorkers=1\n");
    QTest::newRow("no workers") << "file" << QByteArray("[LastSearch]\nExponent=200\nWorkers=0\n");
    QTest::newRow("text") << "file" << QByteArray("Exponent 200, two workers\n");
    QTest::newRow("random bytes") << "file" << QByteArray("\x8f\x02\xff=\x11\n\xc3[\x7f", 9);
    QTest::newRow("NULs") << "file" << QByteArray(64, '\0');
    QTest::newRow("a place given twice") << "file" << QByteArray("[LastSearch]\nExponent=200\nExponent=300\nWorkers=1\n");
    QTest::newRow("too large") << "file" << QByteArray("[LastSearch]\nExponent=200\nWorkers=1\n") + QByteArray(5000, ';');
    QTest::newRow("a link") << "link" << QByteArray("[LastSearch]\nExponent=200\nWorkers=1\n");
    QTest::newRow("a FIFO") << "fifo" << QByteArray();
    QTest::newRow("a folder") << "folder" << QByteArray();
}

// A file that is not a small regular file with a valid place is not obeyed, says
// so once for each cause, and leaves the window as without it; the next place written replaces it
// where it can be replaced, and a link's target is never written through.
void WindowTest::badMemoryFileChangesNothingButTheResume()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    Watchdog watchdog("a bad memory file"); // a FIFO read would block
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("orvalis.conf"));
    const QString target = folder.filePath(QStringLiteral("elsewhere.conf"));
    if (kind == QLatin1String("file") || kind == QLatin1String("link")) {
        QFile written(kind == QLatin1String("link") ? target : file);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write(content);
    }
    if (kind == QLatin1String("link")) QVERIFY(QFile::link(target, file));
    if (kind == QLatin1String("fifo")) QCOMPARE(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    if (kind == QLatin1String("folder")) QVERIFY(QDir().mkpath(file));

    FormFixture form;
    form.runTicksByHand();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^orvalis: the remembered search in .*")));
    auto* memory = new TSearchMemory(form.form(), file);
    QVERIFY(memory->Offered().empty());
    QCOMPARE(form->Start_Pow_CB->count(), 130);
    QCOMPARE(form->Start_Pow_CB->currentText(), QStringLiteral("3"));
    QCOMPARE(form.log().size(), 1);

    // A write that fails says why once, a cause the read did not say.
    if (kind == QLatin1String("folder"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^orvalis: .* cannot be written .*; the place is not kept$")));
    else
        QTest::failOnWarning(QRegularExpression(QStringLiteral("cannot be written")));
    click(form->Button1);
    form->Pow = 170;
    click(form->Button1);
    QVERIFY(!form->Started);
    QCOMPARE(form.log().last(), text("Поиск прерван!"));
    if (kind == QLatin1String("folder")) return;
    QVERIFY(QFileInfo(file).isFile() && !QFileInfo(file).isSymLink());
    QVERIFY(rememberedIn(file) == std::pair(170, 1));
    if (kind == QLatin1String("link")) {
        QFile untouched(target);
        QVERIFY(untouched.open(QIODevice::ReadOnly));
        QCOMPARE(untouched.readAll(), content);
    }
}

// The file is the user's configuration folder's, as XDG_CONFIG_HOME names it.
void WindowTest::memoryLivesInTheUsersConfiguration()
{
    QTemporaryDir folder;
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path()));
    const QString file = TSearchMemory::UserFile();
    qputenv("XDG_CONFIG_HOME", before);
    QCOMPARE(file, QDir(folder.path()).filePath(QStringLiteral("orvalis/orvalis.conf")));
}

int main(int argc, char* argv[])
{
    TApplication application(argc, argv);
    application.Title = "Orvalis v1.0"_a;
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window.moc"
