// The remembered places: read at launch and before each resume, written at a stop,
// a close of a running search, each verdict past the exponent list's end and its
// interval's end, and offered in the exponent list and the log's context menu.
#include "ui/SearchMemory.h"

#include "ui/Orvalis.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

QString TSearchMemory::UserFile()
{
    // The generic location has no application folder in it, so the path names one itself.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("orvalis/orvalis.conf"));
}

TSearchMemory::TSearchMemory(TMainForm& form, QString file)
    : QObject(&form), form_(form), file_(file), checkpoint_(QFileInfo(file).dir().filePath(QStringLiteral("orvalis.checkpoint"))),
      firstOfferedIndex_(form.Start_Pow_CB->count())
{
    ResumeItem = new QAction(this);
    ResumeItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    ResumeLastStopItem = new QAction(this);
    ForgetItem = new QAction(("Забыть прошлый поиск"_a).toQString(), this);
    // The shortcut answers with nothing offered too, to say so.
    form_.addAction(ResumeItem);
    connect(ResumeItem, &QAction::triggered, this, &TSearchMemory::Resume);
    connect(ResumeLastStopItem, &QAction::triggered, this, &TSearchMemory::ResumeLastStop);
    connect(ForgetItem, &QAction::triggered, this, &TSearchMemory::Forget);
    connect(form_.Start_Pow_CB, &QComboBox::activated, this, &TSearchMemory::OfferedItemPicked);
    connect(&form_, &TMainForm::SearchLeft, this, &TSearchMemory::SearchLeft);
    connect(&form_, &TMainForm::PassVerdict, this, [this](const PassResult& result) { VerdictShown(result.n); });
    pendingTimer_.setSingleShot(true);
    connect(&pendingTimer_, &QTimer::timeout, this, &TSearchMemory::WritePending);
    checkpointTimer_.setInterval(kCheckpointInterval);
    connect(&checkpointTimer_, &QTimer::timeout, this, &TSearchMemory::KeepCheckpoint);
    checkpointTimer_.start();
    Refresh();
    if (offered_.empty()) return;
    AnsiString line = "Можно продолжить прошлый поиск с n = "_a + IntToStr(offered_[0].exponent) + ", потоков: "_a
                      + IntToStr(offered_[0].workers) + ": Ctrl+R"_a;
    if (offered_.size() > 1)
        line += "; последний остановился на n = "_a + IntToStr(offered_[1].exponent) + ", потоков: "_a
                + IntToStr(offered_[1].workers);
    form_.Memo->AddLine(line + "."_a);
}

TSearchMemory::~TSearchMemory()
{
    if (pending_) Reached(*pending_);
}

// The file's places, each cause of not reading it said once.
TSearchMemoryFile::Places TSearchMemory::Read()
{
    const TSearchMemoryFile::Reading reading = file_.Read(static_cast<int>(kMaxWorkers));
    switch (reading.state) {
    case TSearchMemoryFile::State::Absent:
    case TSearchMemoryFile::State::Read:
        break;
    case TSearchMemoryFile::State::NotRegular:
        Warn(QStringLiteral("is not a small regular file; it is ignored, and the next place written replaces it"));
        break;
    case TSearchMemoryFile::State::Unreadable:
        Warn(QStringLiteral("cannot be read (%1); it is ignored").arg(reading.error));
        break;
    case TSearchMemoryFile::State::Junk:
        Warn(QStringLiteral("holds no valid place; it is ignored, and the next place written replaces it"));
        break;
    }
    return reading.places;
}

// The offer follows the file: its places past the list, the furthest first, and the
// last stop where it differs; workers past this machine's processors are cut to
// their number.
void TSearchMemory::Refresh()
{
    const TSearchMemoryFile::Places places = Read();
    std::vector<Place> offered;
    for (const auto& place : {places.furthest, places.last}) {
        if (!place || place->exponent <= TMainForm::kHighestStartExponent) continue;
        if (!offered.empty() && offered.front().exponent == place->exponent) continue;
        offered.push_back({place->exponent, std::min(place->workers, static_cast<int>(form_.Cores_In_System))});
    }
    Offer(std::move(offered));
}

void TSearchMemory::Offer(std::vector<Place> places)
{
    ShowOfferedItems(places);
    offered_ = std::move(places);
    const bool any = !offered_.empty();
    if (any)
        ResumeItem->setText(("Продолжить прошлый поиск с n = "_a + IntToStr(offered_[0].exponent) + ", потоков: "_a
                             + IntToStr(offered_[0].workers))
                                .toQString());
    if (offered_.size() > 1)
        ResumeLastStopItem->setText(("Продолжить последний поиск с n = "_a + IntToStr(offered_[1].exponent)
                                     + ", потоков: "_a + IntToStr(offered_[1].workers))
                                        .toQString());
    for (QAction* item : {ResumeItem, ResumeLastStopItem, ForgetItem}) form_.Memo->removeAction(item);
    if (any) form_.Memo->addAction(ResumeItem);
    if (offered_.size() > 1) form_.Memo->addAction(ResumeLastStopItem);
    if (any) form_.Memo->addAction(ForgetItem);
}

// The offered items are changed in place, so a chosen one stays chosen; where the
// chosen one goes, the last one left is chosen, or the list's first.
void TSearchMemory::ShowOfferedItems(const std::vector<Place>& places)
{
    TComboBox& list = *form_.Start_Pow_CB;
    const int chosen = list.currentIndex();
    const int shown = static_cast<int>(places.size());
    for (int i = 0; i < shown; ++i) {
        const int index = firstOfferedIndex_ + i;
        const QString exponent = QString::number(places[i].exponent);
        if (index < list.count())
            list.setItemText(index, exponent);
        else
            list.addItem(exponent);
        const AnsiString where = i == 0 ? "Здесь остановился прошлый поиск, потоков: "_a
                                        : "Здесь остановился последний поиск, потоков: "_a;
        list.setItemData(index,
                         (where + IntToStr(places[i].workers) + (i == 0 ? "; Ctrl+R продолжает его"_a : ""_a)).toQString(),
                         Qt::ToolTipRole);
    }
    while (list.count() > firstOfferedIndex_ + shown) list.removeItem(list.count() - 1);
    if (chosen < list.count()) return;
    list.SetItemIndex(shown > 0 ? list.count() - 1 : 0);
    if (!form_.Started) form_.Start_Pow_CBChange(form_.Start_Pow_CB);
}

void TSearchMemory::OfferedItemPicked(int index)
{
    const int offer = index - firstOfferedIndex_;
    if (offer < 0 || offer >= static_cast<int>(offered_.size())) return;
    form_.Cores_CB->SetItemIndex(offered_[offer].workers - 1);
    form_.Cores_CBChange(form_.Cores_CB);
}

void TSearchMemory::Resume()
{
    if (form_.Started) return;
    Refresh();
    ResumeAt(0);
}

void TSearchMemory::ResumeLastStop()
{
    if (form_.Started) return;
    Refresh();
    ResumeAt(1);
}

void TSearchMemory::ResumeAt(std::size_t offer)
{
    if (offer >= offered_.size()) {
        form_.StatusBar->SetPanelText(0, "Нечего продолжать: прошлый поиск не запомнен."_a);
        return;
    }
    const int index = firstOfferedIndex_ + static_cast<int>(offer);
    form_.Start_Pow_CB->SetItemIndex(index);
    form_.Start_Pow_CBChange(form_.Start_Pow_CB);
    OfferedItemPicked(index);
    GoOnFromCheckpoint(offered_[offer]);
    form_.Button1Click(form_.Button1);
}

void TSearchMemory::Forget()
{
    pendingTimer_.stop();
    pending_.reset();
    if (file_.Read(static_cast<int>(kMaxWorkers)).readOnly) {
        Warn(QStringLiteral("is read-only; the places it holds are kept as they are"));
        form_.StatusBar->SetPanelText(0, "Прошлый поиск не забыт: файл только для чтения."_a);
        return;
    }
    if (Write({})) form_.StatusBar->SetPanelText(0, "Прошлый поиск забыт."_a);
    Refresh();
}

// The next exponent is where the search goes on; within an interval of the last
// write only the latest such place waits, for the interval's end.
void TSearchMemory::VerdictShown(int exponent)
{
    if (exponent + 1 <= TMainForm::kHighestStartExponent) return;
    if (exponent > TMainForm::kHighestStartExponent) checkpoint_.PassOver(exponent);
    pending_ = Place{exponent + 1, form_.Cores_Count};
    if (!sinceVerdictWrite_.isValid() || sinceVerdictWrite_.hasExpired(kVerdictWriteInterval))
        WritePending();
    else if (!pendingTimer_.isActive())
        pendingTimer_.start(static_cast<int>(kVerdictWriteInterval - sinceVerdictWrite_.elapsed()));
}

void TSearchMemory::WritePending()
{
    pendingTimer_.stop();
    if (!pending_) return;
    const Place place = *pending_;
    pending_.reset();
    sinceVerdictWrite_.start();
    Reached(place);
    Refresh();
}

// A stop within the list changes nothing: the list can start that search again.
void TSearchMemory::SearchLeft(int exponent)
{
    pendingTimer_.stop();
    pending_.reset();
    if (exponent <= TMainForm::kHighestStartExponent) return;
    KeepCheckpoint();
    Reached(Place{exponent, form_.Cores_Count});
    Refresh();
}

// The running pass's state, where it has one; a pass within the list keeps none,
// as the list starts it again.
void TSearchMemory::KeepCheckpoint()
{
    if (form_.Pow <= TMainForm::kHighestStartExponent) return;
    if (const auto why = checkpoint_.Keep(form_))
        WarnOfCheckpoint(QString::fromStdString(*why) + QStringLiteral("; a stopped pass starts again from its beginning"));
}

// A checkpoint of the place resumed, as this window would have written it, is
// handed to the engine for the pass it launches first.
void TSearchMemory::GoOnFromCheckpoint(const Place& place)
{
    if (const auto why = checkpoint_.GoOn(form_, place.exponent, place.workers, "the search resumed"))
        WarnOfCheckpoint(QString::fromStdString(*why) + QStringLiteral("; it is ignored"));
}

void TSearchMemory::WarnOfCheckpoint(const QString& what)
{
    qWarning().noquote() << QStringLiteral("orvalis: the checkpoint %1 %2").arg(QDir::toNativeSeparators(checkpoint_.Name()), what);
}

// The file's places with place reached, written back; another instance's places
// are kept as the rule keeps them.
bool TSearchMemory::Reached(const Place& place)
{
    const TSearchMemoryFile::Reading reading = file_.Read(static_cast<int>(kMaxWorkers));
    if (reading.readOnly) {
        Warn(QStringLiteral("is read-only; the places it holds are kept as they are, and this search's is not"));
        return false;
    }
    TSearchMemoryFile::Places places =
        reading.state == TSearchMemoryFile::State::Read ? reading.places : TSearchMemoryFile::Places{};
    places.Reached(place);
    return Write(places);
}

bool TSearchMemory::Write(const TSearchMemoryFile::Places& places)
{
    const TSearchMemoryFile::Writing writing = file_.Write(places);
    if (!writing.done) Warn(QStringLiteral("cannot be written (%1); the place is not kept").arg(writing.error));
    return writing.done;
}

// Once a run for each cause: the search goes on as it would without the file.
void TSearchMemory::Warn(const QString& what)
{
    if (told_.contains(what)) return;
    told_.insert(what);
    qWarning().noquote() << QStringLiteral("orvalis: the remembered search in %1 %2")
                                .arg(QDir::toNativeSeparators(file_.Name()), what);
}
