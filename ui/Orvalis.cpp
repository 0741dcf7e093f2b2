// The window's construction, its handlers, and the displays and signals through
// which it shows the search it derives from.
//
// Controls are placed in client coordinates of a 753 x 401 client area and follow
// its edges by their anchors. Every handler runs on the interface thread; workers
// reach this object only through MainForm and, for anything on the window, through
// synchronized calls.
#include "ui/Orvalis.h"

#include "platform/Exception.h"
#include "platform/WholeFileWrite.h"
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
#include <QShortcut>

// The window's icon is compiled into the core library; a static library's
// resources are registered by hand.
static void registerResources()
{
    Q_INIT_RESOURCE(orvalis);
}

namespace {

constexpr QSize kMinimumClientSize(753, 253);
constexpr int kStartExponentIndex = 2; // the item "3"

} // namespace

TMainForm::TMainForm(const std::function<void(TMainForm&)>& listen, PassSources sources)
    : SearchEngine(std::move(sources))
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
    Start_Pow_CB = new TComboBox(this);
    StaticText4 = new TStaticText(this, "Начальная степень n в ряду 2^n - 1:"_a, centred);
    StaticText5 = new TStaticText(this, "Совершенное число прячется где-то в ряду  2^(n-1) * (2^n  - 1)"_a, centred);
    StaticText1 = new TStaticText(this, "Количество задействованых ядер"_a, centred);
    Cores_CB = new TComboBox(this);
    ProgressBar1 = new TCGauge(this);
    SaveLogItem = new QAction("Сохранить журнал…"_a.toQString(), Memo);
    SaveLogItem->setShortcut(QKeySequence::Save);
    Memo->addAction(SaveLogItem);
    SkipPassItem = new QAction(Memo); // in the menu only while the running pass can be skipped

    StatusBar->SetPanelText(0, "Текущая степень"_a);
    StatusBar->SetPanelText(1, "Активных ядер"_a);

    TAnchorLayout& layout = Anchors;
    layout.Place(Memo, {8, 0, 737, 241}, akLeft | akTop | akRight | akBottom);
    layout.Place(StaticText1, {9, 243, 221, 19}, akLeft | akBottom);
    layout.Place(Cores_CB, {238, 243, 49, 22}, akLeft | akBottom);
    layout.Place(StaticText4, {9, 267, 221, 19}, akLeft | akBottom);
    // Wide enough for a remembered exponent of four digits.
    layout.Place(Start_Pow_CB, {238, 267, 60, 22}, akLeft | akBottom);
    layout.Place(StaticText5, {302, 267, 440, 20}, akLeft | akRight | akBottom);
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

    // Tab goes from the log to the button, the exponent and the workers, then round
    // to the log.
    setTabOrder(Memo, Button1);
    setTabOrder(Button1, Start_Pow_CB);
    setTabOrder(Start_Pow_CB, Cores_CB);

    setMinimumSize(kMinimumClientSize);
    SetDesignPosition({580, 379});
    resize(kDesignClientSize);
}

void TMainForm::BindEvents()
{
    connect(Memo, &TMemo::DoubleClicked, this, [this] { MemoDblClick(Memo); });
    connect(SaveLogItem, &QAction::triggered, this, [this] { SaveLogItemClick(SaveLogItem); });
    connect(SkipPassItem, &QAction::triggered, this, [this] { SkipPass(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    connect(Start_Pow_CB, &QComboBox::activated, this, [this] { Start_Pow_CBChange(Start_Pow_CB); });
    connect(Cores_CB, &QComboBox::activated, this, [this] { Cores_CBChange(Cores_CB); });
    connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, this, [this] { EscapePressed(); });
    // The log's ends from wherever the focus is; the log itself, focused, takes the
    // keys first, as its own navigation.
    connect(new QShortcut(QKeySequence::MoveToEndOfDocument, this), &QShortcut::activated, Memo, &TMemo::ShowEnd);
    connect(new QShortcut(QKeySequence::MoveToStartOfDocument, this), &QShortcut::activated, Memo, &TMemo::ShowStart);
}

void TMainForm::FormCreate(QObject*)
{
    OpenLog();
    Start_Pow_CB->clear();
    for (int n = 1; n <= kHighestStartExponent; ++n) Start_Pow_CB->AddItem(IntToStr(n));
    Cores_CB->clear();
    for (int k = 1; k <= Cores_In_System; ++k) Cores_CB->AddItem(IntToStr(k));
    Cores_CB->SetItemIndex(0);
    ChooseWorkers(1);
    Start_Pow_CB->SetItemIndex(kStartExponentIndex);
    ChooseStart(StrToInt(Start_Pow_CB->Text()));
}

// Closing does not wait for a running pass: the search is left (LeaveSearch), and
// its workers leave their slices at their next test.
void TMainForm::FormClose(QObject*)
{
    LeaveSearch();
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
    QString error;
    if (WriteWholeFile(fileName, text.toUtf8(), error)) return;
    QMessageBox::critical(this, windowTitle(),
                          "Не удалось сохранить журнал в файл «"_a.toQString() + QDir::toNativeSeparators(fileName)
                              + "»: "_a.toQString() + error);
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

// A window shows whether a search runs on its button and its lists, which choose
// nothing while one does.
void TMainForm::ShowSearchRunning(bool running)
{
    if (!running) Memo->removeAction(SkipPassItem);
    Button1->setText((running ? "Стоп!"_a : "Старт!"_a).toQString());
    Cores_CB->setEnabled(!running);
    Start_Pow_CB->setEnabled(!running);
}

int TMainForm::ChosenStart() const
{
    return StrToInt(Start_Pow_CB->Text());
}

void TMainForm::Start_Pow_CBChange(QObject*)
{
    ChooseStart(StrToInt(Start_Pow_CB->Text()));
}

void TMainForm::Cores_CBChange(QObject*)
{
    ChooseWorkers(StrToInt(Cores_CB->Text()));
}

void TMainForm::Timer1Timer(QObject*)
{
    LaunchPass();
}

void TMainForm::ShowActiveWorkers(int workers)
{
    StatusBar->SetPanelText(1, "Активных ядер: "_a + IntToStr(workers));
}

void TMainForm::AddProvisionalLogLine(const AnsiString& line)
{
    Memo->AddProvisionalLine(line);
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

void TMainForm::SetTimeCaption(TDateTime finish, TDateTime past, TDateTime left)
{
    Time_ST->SetCaption("Финишное время: "_a + DateTimeToStr(finish) + ". Прошло: "_a + SpanToStr(past)
                        + ", Осталось: "_a + SpanToStr(left));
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
    Memo->removeAction(SkipPassItem);
    emit PassVerdict(result);
    if (result.perfect && !isActiveWindow()) {
        QApplication::alert(this);
        emit AttentionAsked();
    }
}

void TMainForm::ShowNumber()
{
    StatusBar->SetPanelText(0, "Проверяемое число: "_a + FloatToStr(Number) + " / n = "_a + FloatToStr(Pow));
    Refresh();
}

void TMainForm::PassOpenedTold(int n)
{
    emit PassOpened(n);
}

void TMainForm::SearchLeftTold(int n)
{
    emit SearchLeft(n);
}

// A pass beyond reach of a proven composite number can be passed over: the log's
// context menu offers it.
void TMainForm::PassBeyondReachTold(int n)
{
    if (PassCanBeSkipped()) {
        SkipPassItem->setText(("Пропустить проход: 2^"_a + IntToStr(n) + " - 1 составное; перейти к n = "_a
                               + IntToStr(n + 1))
                                  .toQString());
        Memo->addAction(SkipPassItem);
    }
    emit PassBeyondReach(n);
}

void TMainForm::FactorisationUnavailableTold(int n, FactorisationCache::Reason reason)
{
    emit FactorisationUnavailable(n, reason);
}
