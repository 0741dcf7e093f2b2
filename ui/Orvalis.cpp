// The window's construction, its handlers and the pass launcher.
//
// Controls are placed in client coordinates of a 753 x 401 client area and follow
// its edges by their anchors. Every handler runs on the interface thread; workers
// reach this object only through MainForm and, for anything on the window, through
// synchronized calls.
#include "ui/Orvalis.h"

#include "platform/Exception.h"
#include "search/OrvalisThread.h"
#include "ui/PassTooltips.h"
#include "ui/PassWaitDisplay.h"
#include "ui/Version.h"
#include "factoring/FactorisationCache.h"
#include "numbertheory/PassSlices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>

// The window's icon is compiled into the core library; a static library's
// resources are registered by hand.
static void registerResources()
{
    Q_INIT_RESOURCE(orvalis);
}

namespace {

constexpr QSize kMinimumClientSize(753, 253);
constexpr int kTimerInterval = 10;
// How often the reports' displays are drawn while finds stream in: a frame of a
// 60 Hz screen, as the eye cannot read them faster.
constexpr int kFrameInterval = 16;
constexpr int kStartExponentIndex = 2; // the item "3"

} // namespace

TMainForm::TMainForm(const std::function<void(TMainForm&)>& listen)
{
    CreateControls();
    BindEvents();
    new TPassTooltips(*this);
    new TPassWaitDisplay(*this);
    if (listen) listen(*this);
    FormCreate(this);
}

TMainForm::~TMainForm()
{
    FormDestroy(this);
}

void TMainForm::CreateControls()
{
    setWindowTitle((AnsiString::fromUtf8(kOrvalisTitle) + " Поиск совершенных чисел "_a).toQString());
    registerResources();
    setWindowIcon(QIcon(QStringLiteral(":/orvalis.png")));
    // MS Sans Serif where it exists; otherwise a sans face of the same metrics
    // class, so the texts fit the boxes laid out for it.
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);

    const Qt::Alignment centred = Qt::AlignHCenter;
    const Qt::Alignment left = Qt::AlignLeft;
    Memo = new TMemo(this);
    Button1 = new QPushButton("Старт!"_a.toQString(), this);
    StatusBar = new TStatusBar(this, 600);
    All_Delitel_Count_ST = new TStaticText(this, "Не найдено"_a, left);
    FoundedDelitel_ST = new TStaticText(this, "Не найдено"_a, left);
    Time_ST = new TStaticText(this, "Не найдено"_a, left);
    StaticText2 = new TStaticText(this, "Кол-во делителей"_a, centred);
    StaticText3 = new TStaticText(this, "Время"_a, centred);
    Timer1 = new TTimer(this);
    Start_Pow_CB = new TComboBox(this);
    StaticText4 = new TStaticText(this, "Начальная степень n в ряду 2^n - 1:"_a, centred);
    StaticText5 = new TStaticText(this, "Совершенное число прячется где-то в ряду  2^(n-1) * (2^n  - 1)"_a, centred);
    StaticText1 = new TStaticText(this, "Количество задействованых ядер"_a, centred);
    Cores_CB = new TComboBox(this);
    ProgressBar1 = new TCGauge(this);
    SaveLogItem = new QAction("Сохранить журнал…"_a.toQString(), Memo);
    SaveLogItem->setShortcut(QKeySequence::Save);
    Memo->addAction(SaveLogItem);

    StatusBar->SetPanelText(0, "Текущая степень"_a);
    StatusBar->SetPanelText(1, "Активных ядер"_a);
    Timer1->setInterval(kTimerInterval);
    Frame_Timer.setSingleShot(true);
    Frame_Timer.setInterval(kFrameInterval);

    TAnchorLayout& layout = Anchors;
    layout.Place(Memo, {8, 0, 737, 241}, akLeft | akTop | akRight | akBottom);
    layout.Place(StaticText1, {9, 243, 221, 19}, akLeft | akBottom);
    layout.Place(Cores_CB, {238, 243, 49, 22}, akLeft | akBottom);
    layout.Place(StaticText4, {9, 267, 221, 19}, akLeft | akBottom);
    layout.Place(Start_Pow_CB, {238, 267, 49, 22}, akLeft | akBottom);
    layout.Place(StaticText5, {291, 267, 451, 20}, akLeft | akRight | akBottom);
    layout.Place(Button1, {8, 292, 737, 25}, akLeft | akRight | akBottom);
    layout.Place(StaticText2, {8, 323, 102, 17}, akLeft | akBottom);
    layout.Place(FoundedDelitel_ST, {116, 323, 530, 17}, akLeft | akRight | akBottom);
    layout.Place(All_Delitel_Count_ST, {651, 323, 94, 17}, akRight | akBottom);
    layout.Place(StaticText3, {8, 343, 102, 36}, akLeft | akBottom);
    layout.Place(ProgressBar1, {115, 343, 630, 16}, akLeft | akRight | akBottom);
    layout.Place(Time_ST, {116, 362, 629, 17}, akLeft | akRight | akBottom);
    layout.Place(StatusBar, {0, 382, 753, 19}, akLeft | akRight | akBottom);

    // Return and Enter press the focused button, as Space does.
    Button1->setAutoDefault(true);

    // Tab follows the screen from top to bottom: the workers, the exponent, the
    // button, then the log above them.
    setTabOrder(Cores_CB, Start_Pow_CB);
    setTabOrder(Start_Pow_CB, Button1);
    setTabOrder(Button1, Memo);

    setMinimumSize(kMinimumClientSize);
    SetDesignPosition({580, 379});
    resize(kDesignClientSize);
}

void TMainForm::BindEvents()
{
    connect(Memo, &TMemo::DoubleClicked, this, [this] { MemoDblClick(Memo); });
    connect(SaveLogItem, &QAction::triggered, this, [this] { SaveLogItemClick(SaveLogItem); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    connect(Start_Pow_CB, &QComboBox::activated, this, [this] { Start_Pow_CBChange(Start_Pow_CB); });
    connect(Cores_CB, &QComboBox::activated, this, [this] { Cores_CBChange(Cores_CB); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });
    connect(&Frame_Timer, &QTimer::timeout, this, [this] { ThreadClass::DrawReports(*this); });
    connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, this, [this] { EscapePressed(); });
    // The log's ends from wherever the focus is; the log itself, focused, takes the
    // keys first, as its own navigation.
    connect(new QShortcut(QKeySequence::MoveToEndOfDocument, this), &QShortcut::activated, Memo, &TMemo::ShowEnd);
    connect(new QShortcut(QKeySequence::MoveToStartOfDocument, this), &QShortcut::activated, Memo, &TMemo::ShowStart);
}

void TMainForm::FormCreate(QObject*)
{
    SYSTEM_INFO systemInfo;
    GetSystemInfo(&systemInfo);
    Memo->AddLine("Количество ядер в системе: "_a + IntToStr(systemInfo.dwNumberOfProcessors));
    Cores_In_System = static_cast<std::uint16_t>(systemInfo.dwNumberOfProcessors);
    Start_Pow_CB->clear();
    for (int n = 1; n <= kHighestStartExponent; ++n) Start_Pow_CB->AddItem(IntToStr(n));
    Cores_CB->clear();
    for (int k = 1; k <= Cores_In_System; ++k) Cores_CB->AddItem(IntToStr(k));
    Cores_CB->SetItemIndex(0);
    Cores_Count = 1;
    Start_Pow_CB->SetItemIndex(kStartExponentIndex);
    Pow = StrToInt(Start_Pow_CB->Text());
}

// Closing does not wait for a running pass: it clears Started as well as asking the
// workers to end, so each leaves its slice at its next test instead of running on.
// The workers leave, and no factorisation is fetched ahead for a pass that will
// not come.
void TMainForm::FormClose(QObject*)
{
    if (Started) emit SearchLeft(static_cast<int>(Pow));
    Started = false;
    TerminateWorkers(Cores_In_System);
    FactorisationCache::Shared().SearchStopped();
}

// Every worker of every slot ends and is disposed of while the window still stands,
// so none is left waiting for it or touches it afterwards.
void TMainForm::FormDestroy(QObject*)
{
    Started = false;
    DisposeWorkers();
}

void TMainForm::MemoDblClick(QObject*)
{
    Memo->ClearLog();
}

// A cancelled dialog saves nothing.
void TMainForm::SaveLogItemClick(QObject*)
{
    const QString fileName = QFileDialog::getSaveFileName(
        this, "Сохранить журнал"_a.toQString(), QDir::home().filePath(QStringLiteral("orvalis.txt")),
        "Текстовые файлы (*.txt);;Все файлы (*)"_a.toQString());
    if (!fileName.isEmpty()) SaveLog(fileName);
}

void TMainForm::SaveLog(const QString& fileName)
{
    QString text;
    for (const QString& line : Memo->Lines()) text += line + QLatin1Char('\n');
    const QByteArray bytes = text.toUtf8();
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return;
    QMessageBox::critical(this, windowTitle(),
                          "Не удалось сохранить журнал в файл «"_a.toQString() + QDir::toNativeSeparators(fileName)
                              + "»: "_a.toQString() + file.errorString());
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    FormClose(this);
    event->accept();
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    TForm::resizeEvent(event);
    Anchors.Apply(size());
}

void TMainForm::Button1Click(QObject*)
{
    if (Started)
        StopSearch();
    else
        StartSearch();
}

// Esc stops a running search as «Стоп!» does; it starts none.
void TMainForm::EscapePressed()
{
    if (Started) Button1Click(Button1);
}

void TMainForm::StartSearch()
{
    Started = true;
    ++Search_Number;
    Button1->setText("Стоп!"_a.toQString());
    Timer1->SetEnabled(true);
    Cores_CB->setEnabled(false);
    Start_Pow_CB->setEnabled(false);
}

void TMainForm::StopSearch()
{
    Cores_CB->setEnabled(true);
    Start_Pow_CB->setEnabled(true);
    Button1->setText("Старт!"_a.toQString());
    Started = false;
    emit SearchLeft(static_cast<int>(Pow));
    Pow = StrToInt(Start_Pow_CB->Text());
    TerminateWorkers(Cores_Count);
    FactorisationCache::Shared().SearchStopped();
    Memo->AddLine("Поиск прерван!"_a);
    Timer1->SetEnabled(false);
}

void TMainForm::Start_Pow_CBChange(QObject*)
{
    Pow = StrToInt(Start_Pow_CB->Text());
}

void TMainForm::Cores_CBChange(QObject*)
{
    Cores_Count = static_cast<std::uint16_t>(StrToInt(Cores_CB->Text()));
}

void TMainForm::TerminateWorkers(int slotCount)
{
    for (int i = 0; i < slotCount && i < static_cast<int>(Threads.size()); ++i)
        if (Threads[i]) Threads[i]->Terminate();
}

// Every worker of earlier passes ends before any is deleted: a worker still waiting
// in a synchronized call may read another worker's slice, and WaitFor serves it.
void TMainForm::DisposeWorkers()
{
    TerminateWorkers(static_cast<int>(Threads.size()));
    for (ThreadClass* worker : Threads)
        if (worker) worker->WaitFor();
    for (ThreadClass*& worker : Threads) {
        delete worker;
        worker = nullptr;
    }
}

void TMainForm::Timer1Timer(QObject*)
{
    Timer1->SetEnabled(false);
    ThreadClass::DrawReports(*this); // the last pass's last reports, if still undrawn
    StatusBar->SetPanelText(1, "Активных ядер: "_a + IntToStr(Cores_Count));
    CreateWorkers();
    Result_Shown = false;
    Active_Threads = static_cast<std::uint8_t>(Cores_Count);
    Number = PassCandidate(Pow);
    Result_Str = TimeToStr(Time()) + ": Начинаем поиск делителей числа "_a + FloatToStr(Number) + "...."_a;
    Memo->AddProvisionalLine(Result_Str); // the verdict replaces it
    All_Delitel_Count = 0;
    Shown_Tallies.fill(0);
    All_Finds_Count = 0;
    Shown_Finds.fill(0);
    Progress_Shown = false;
    Gauged_By_Finds = false;
    Finds_Rates.fill({});
    Beyond_Reach = false;
    Outlook.Open(static_cast<int>(Pow));
    Start_Time = Now();
    Sqrt_Number = PassSearchLimit(Number);
    ShowNumber();
    AssignSlices();
    emit PassOpened(static_cast<int>(Pow));
    for (int i = 0; i < Cores_Count; ++i) Threads[i]->Resume();
}

void TMainForm::CreateWorkers()
{
    DisposeWorkers();
    for (int i = 0; i < Cores_Count; ++i) {
        // Default-initialised: Delitel, the first values recorded, is written before it
        // is read, so its megabytes are not cleared for every worker of every pass.
        Threads.at(i) = new ThreadClass;
        Threads[i]->Search_Number = Search_Number;
        Threads[i]->OnException(this, [this, search = Search_Number](const std::exception_ptr& error) {
            WorkerFailed(search, error);
        });
    }
}

// A worker ended by an exception leaves its pass without a verdict, and the search
// would seem to run for ever: it is stopped as Stop stops it, and the error goes on
// to the application's exception display, as an error in any handler does. Only
// the first failure of a running search is shown: the others of its workers are
// the same failure, and a stopped search has nothing left to stop.
void TMainForm::WorkerFailed(std::uint32_t searchNumber, const std::exception_ptr& error)
{
    if (!Started || searchNumber != Search_Number) return;
    StopSearch();
    try {
        std::rethrow_exception(error);
    } catch (const Exception&) {
        throw;
    } catch (const std::exception& failure) {
        throw Exception(AnsiString::fromUtf8(failure.what()));
    }
}

// Slice i is (floor(i*S/k), floor((i+1)*S/k)], each quotient rounded to a double
// before the floor (SliceBoundary); neighbours share one computation, so the slices
// meet exactly. Each worker gets the pass's exponent with its slice: a Stop may
// rewrite Pow while the worker starts, so a worker reads nothing of the window's
// state but Started, Beyond_Reach and Number.
void TMainForm::AssignSlices()
{
    for (int i = 0; i < Cores_Count; ++i) {
        ThreadClass* worker = Threads[i];
        worker->Start_Num = SliceBoundary(i, Cores_Count, Sqrt_Number);
        worker->End_Num = SliceBoundary(i + 1, Cores_Count, Sqrt_Number);
        worker->Pass_Pow = Pow;
        worker->Thread_Num = static_cast<std::uint8_t>(i);
    }
}

void TMainForm::ReportsToDraw()
{
    if (!Frame_Timer.isActive()) Frame_Timer.start();
}

void TMainForm::SetGauge(int percent)
{
    ProgressBar1->SetProgress(percent);
}

int TMainForm::Gauge() const
{
    return ProgressBar1->Progress();
}

void TMainForm::RefreshGauge()
{
    ProgressBar1->Refresh();
}

void TMainForm::ProgressShown(const PassProgress& progress)
{
    emit PassProgressed(progress);
}

void TMainForm::SetTimeCaption(const AnsiString& caption)
{
    Time_ST->SetCaption(caption);
}

void TMainForm::SetDelitelCountCaption(const AnsiString& caption)
{
    All_Delitel_Count_ST->SetCaption(caption);
}

void TMainForm::SetTalliesCaption(const AnsiString& caption)
{
    FoundedDelitel_ST->SetCaption(caption);
}

void TMainForm::DeleteLastLogLine()
{
    Memo->DeleteLastLine();
}

void TMainForm::AddLogLine(const AnsiString& line)
{
    Memo->AddLine(line);
}

// A perfect number found while the user looks elsewhere asks for their attention
// (the task bar's urgency hint); the window that is looked at needs none.
void TMainForm::VerdictShown(const PassResult& result)
{
    emit PassVerdict(result);
    if (result.perfect && !isActiveWindow()) {
        QApplication::alert(this);
        emit AttentionAsked();
    }
}

void TMainForm::StartNextPass()
{
    Timer1->SetEnabled(true);
}

// The workers of a pass may each find their slice beyond reach; the pass is marked,
// and its listeners told, by the first.
void TMainForm::BeyondReachFound(int n)
{
    if (Outlook.BeyondReach()) return;
    Outlook.MarkBeyondReach();
    emit PassBeyondReach(n);
}

void TMainForm::FactorisationMissingFound(int n, FactorisationCache::Reason reason)
{
    if (Outlook.UnavailableTold()) return;
    Outlook.MarkUnavailableTold();
    emit FactorisationUnavailable(n, reason);
}

void TMainForm::ShowNumber()
{
    StatusBar->SetPanelText(0, "Проверяемое число: "_a + FloatToStr(Number) + " / n = "_a + FloatToStr(Pow));
    Refresh();
}

std::vector<AnsiString> TMainForm::OutlookWords(const AnsiString& stopWords) const
{
    if (Cores_Count == 0 || !Threads[0]) return {};
    return Outlook.Words(PassMoment::Of(*this, Now()), stopWords);
}
