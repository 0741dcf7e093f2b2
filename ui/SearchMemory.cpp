// The remembered place: read once at launch, written at a stop, a close of a running
// search, and each verdict past the exponent list's end.
#include "ui/SearchMemory.h"

#include "ui/Orvalis.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

const QString kExponentKey = QStringLiteral("LastSearch/Exponent");
const QString kWorkersKey = QStringLiteral("LastSearch/Workers");
const QString kGroup = QStringLiteral("LastSearch");

std::optional<int> wholeIn(const QVariant& value, int lowest, int highest)
{
    bool ok = false;
    const int number = value.toString().toInt(&ok);
    if (!ok || number < lowest || number > highest) return std::nullopt;
    return number;
}

} // namespace

QString TSearchMemory::UserFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("orvalis/orvalis.conf"));
}

TSearchMemory::TSearchMemory(TMainForm& form, QString file) : QObject(&form), form_(form), file_(std::move(file))
{
    ResumeItem = new QAction(this);
    ResumeItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(ResumeItem, &QAction::triggered, this, &TSearchMemory::Resume);
    connect(form_.Start_Pow_CB, &QComboBox::activated, this, &TSearchMemory::OfferedItemPicked);
    connect(&form_, &TMainForm::SearchLeft, this, &TSearchMemory::SearchLeft);
    connect(&form_, &TMainForm::PassVerdict, this, [this](const PassResult& result) { VerdictShown(result.n); });
    Refresh();
    if (offered_)
        form_.Memo->AddLine("Можно продолжить прошлый поиск с n = "_a + IntToStr(offered_->exponent) + ", потоков: "_a
                            + IntToStr(offered_->workers) + ": Ctrl+R."_a);
}

// The offer follows the file.
void TSearchMemory::Refresh()
{
    if (const std::optional<Place> place = Read())
        Offer(*place);
    else
        Withdraw();
}

bool TSearchMemory::FileIsOurs() const
{
    const QFileInfo info(file_);
    return !info.isSymLink() && info.isFile() && info.size() <= kLargestFile;
}

// A place within the list needs no offer; workers past this machine's processors
// are cut to their number.
std::optional<TSearchMemory::Place> TSearchMemory::Read()
{
    if (!QFileInfo::exists(file_) && !QFileInfo(file_).isSymLink()) return std::nullopt;
    if (!FileIsOurs()) {
        Warn(QStringLiteral("is not a small regular file; it is not read"));
        return std::nullopt;
    }
    const QSettings settings(file_, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        Warn(QStringLiteral("cannot be read; it is not obeyed"));
        return std::nullopt;
    }
    if (!settings.contains(kExponentKey)) return std::nullopt;
    const std::optional<int> exponent = wholeIn(settings.value(kExponentKey), 1, kHighestExponent);
    const std::optional<int> workers = wholeIn(settings.value(kWorkersKey), 1, static_cast<int>(kMaxWorkers));
    if (!exponent || !workers) {
        Warn(QStringLiteral("holds no valid place of the last search; it is not obeyed"));
        return std::nullopt;
    }
    if (*exponent <= TMainForm::kHighestStartExponent) return std::nullopt;
    return Place{*exponent, std::min(*workers, static_cast<int>(form_.Cores_In_System))};
}

void TSearchMemory::Offer(const Place& place)
{
    offered_ = place;
    TComboBox& list = *form_.Start_Pow_CB;
    if (offeredIndex_ < 0) {
        list.AddItem(IntToStr(place.exponent));
        offeredIndex_ = list.count() - 1;
    } else {
        list.setItemText(offeredIndex_, IntToStr(place.exponent).toQString());
    }
    const QString where = ("Здесь остановился прошлый поиск, потоков: "_a + IntToStr(place.workers)
                           + "; Ctrl+R продолжает его"_a).toQString();
    list.setItemData(offeredIndex_, where, Qt::ToolTipRole);
    ResumeItem->setText(("Продолжить прошлый поиск с n = "_a + IntToStr(place.exponent) + ", потоков: "_a
                         + IntToStr(place.workers))
                            .toQString());
    form_.Memo->addAction(ResumeItem);
}

// The offered item goes; were it chosen, the list's first item takes its place.
void TSearchMemory::Withdraw()
{
    offered_.reset();
    form_.Memo->removeAction(ResumeItem);
    if (offeredIndex_ < 0) return;
    TComboBox& list = *form_.Start_Pow_CB;
    const bool chosen = list.currentIndex() == offeredIndex_;
    if (chosen) list.SetItemIndex(0);
    list.removeItem(offeredIndex_);
    offeredIndex_ = -1;
    if (chosen && !form_.Started) form_.Start_Pow_CBChange(form_.Start_Pow_CB);
}

void TSearchMemory::OfferedItemPicked(int index)
{
    if (!offered_ || index != offeredIndex_) return;
    form_.Cores_CB->SetItemIndex(offered_->workers - 1);
    form_.Cores_CBChange(form_.Cores_CB);
}

void TSearchMemory::Resume()
{
    if (form_.Started) return;
    Refresh();
    if (!offered_) {
        form_.StatusBar->SetPanelText(0, "Нечего продолжать: прошлый поиск не запомнен."_a);
        return;
    }
    form_.Start_Pow_CB->SetItemIndex(offeredIndex_);
    form_.Start_Pow_CBChange(form_.Start_Pow_CB);
    OfferedItemPicked(offeredIndex_);
    form_.Button1Click(form_.Button1);
}

// The next exponent is where the search goes on.
void TSearchMemory::VerdictShown(int exponent)
{
    if (exponent + 1 <= TMainForm::kHighestStartExponent) return;
    if (sinceVerdictWrite_.isValid() && !sinceVerdictWrite_.hasExpired(kVerdictWriteInterval)) return;
    sinceVerdictWrite_.start();
    Write(Place{exponent + 1, form_.Cores_Count});
    Refresh();
}

// A stop within the list forgets the place: the list can start that search again.
void TSearchMemory::SearchLeft(int exponent)
{
    if (exponent > TMainForm::kHighestStartExponent)
        Write(Place{exponent, form_.Cores_Count});
    else
        Write(std::nullopt);
    Refresh();
}

// Nothing to forget leaves no file behind; a file not ours is replaced.
void TSearchMemory::Write(std::optional<Place> place)
{
    const bool present = QFileInfo::exists(file_) || QFileInfo(file_).isSymLink();
    if (!place && !present) return;
    if (present && !FileIsOurs() && !QFile::remove(file_)) {
        Warn(QStringLiteral("is not a small regular file and cannot be replaced; the place is not kept"));
        return;
    }
    auto settings = std::make_unique<QSettings>(file_, QSettings::IniFormat);
    if (settings->status() == QSettings::FormatError) { // a file that cannot be read is replaced
        settings.reset();
        QFile::remove(file_);
        settings = std::make_unique<QSettings>(file_, QSettings::IniFormat);
    }
    if (place) {
        settings->setValue(kExponentKey, place->exponent);
        settings->setValue(kWorkersKey, place->workers);
    } else {
        settings->remove(kGroup);
    }
    settings->sync();
    if (settings->status() != QSettings::NoError)
        Warn(QStringLiteral("cannot be written; the place is not kept"));
}

// Once a run for each cause: the search goes on as it would without the file.
void TSearchMemory::Warn(const QString& what)
{
    if (told_.contains(what)) return;
    told_.insert(what);
    qWarning().noquote() << QStringLiteral("orvalis: the remembered search in %1 %2")
                                .arg(QDir::toNativeSeparators(file_), what);
}
