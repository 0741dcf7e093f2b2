// The window's tooltips and their signs of a running pass (see PassTooltips.h).
#include "ui/PassTooltips.h"

#include "ui/Orvalis.h"
#include "search/OrvalisThread.h"

#include <QHelpEvent>
#include <QToolTip>

namespace {

// Half a second: the elapsed time shown, in whole seconds, then never skips one.
constexpr int kRefreshInterval = 500;

const AnsiString kGaugeTip = "Доля работы текущего прохода: при переборе делителей — доля своего отрезка, "
                             "пройденная потоком 0; при проходе по разложению 2^n - 1 — доля найденных пар "
                             "«делитель и частное»"_a;
const AnsiString kTimeTip = "Оценка времени финиша прохода, прошедшее и оставшееся время; "
                            "обновляются при отчётах потока 0 и при находках делителей"_a;

// Completes the outlook's sentence on what ends a pass beyond reach.
const AnsiString kStopWords = "«Стоп!»"_a;

} // namespace

// The form owns this object as its QObject parent. Its controls must exist before this runs,
// because they are dereferenced at once. Only the gauge and the time panel get the event filter;
// the other controls keep Qt's own display of their fixed text.
TPassTooltips::TPassTooltips(TMainForm& form) : QObject(&form), form_(form)
{
    DescribeControls();
    form_.ProgressBar1->installEventFilter(this);
    form_.Time_ST->installEventFilter(this);
    refresh_.setInterval(kRefreshInterval);
    connect(&refresh_, &QTimer::timeout, this, &TPassTooltips::Refresh);
}

void TPassTooltips::DescribeControls()
{
    const auto describe = [](QWidget* control, const AnsiString& text) { control->setToolTip(text.toQString()); };
    describe(form_.Memo, "Журнал поиска. Двойной щелчок очищает его, Ctrl+Z возвращает"_a);
    describe(form_.Button1, "Запускает поиск с выбранной степени; останавливает его (также Esc)"_a);
    describe(form_.Start_Pow_CB, "Степень n, с которой начинается поиск"_a);
    describe(form_.Cores_CB, "Число потоков, между которыми делится каждый проход"_a);
    describe(form_.FoundedDelitel_ST,
             "Сколько делителей и частных записал в текущем проходе каждый поток: поток 0 | поток 1 | …"_a);
    describe(form_.All_Delitel_Count_ST, "Сколько делителей и частных записали в текущем проходе все потоки вместе"_a);
    describe(form_.StatusBar, "Проверяемое число 2^n - 1 и степень n; число потоков прохода"_a);
    describe(form_.ProgressBar1, kGaugeTip);
    describe(form_.Time_ST, kTimeTip);
}

AnsiString TPassTooltips::LiveText(const QWidget* control) const
{
    const AnsiString description = control == form_.ProgressBar1 ? kGaugeTip : kTimeTip;
    // PassLines dereferences worker 0, so it is reached only while a pass runs.
    if (!form_.PassRunning()) return description;
    return description + "\n"_a + PassLines();
}

AnsiString TPassTooltips::PassLines() const
{
    AnsiString lines = "Прошло с начала прохода: "_a + SpanToStr(Now() - form_.Start_Time)
                     + "\nПоток 0 дошёл до делителя "_a + FloatToStr(form_.Threads[0]->Live_Pos.load());
    // Each sentence takes a line of its own: a pass beyond reach adds three, and one of which
    // nothing is known adds none.
    for (const AnsiString& sentence : form_.OutlookWords(kStopWords)) lines += "\n"_a + sentence;
    return lines;
}

// Returning true keeps the control from handling the event itself, which would show the fixed text
// from DescribeControls instead of the live one. Every other event passes through untouched.
bool TPassTooltips::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip) return false;
    // Both casts rest on what came before: the filter is installed on widgets only, and Qt sends a
    // ToolTip event as a QHelpEvent.
    ShowFor(static_cast<QWidget*>(watched), static_cast<QHelpEvent*>(event)->globalPos());
    return true;
}

// Keeps the control and the position so that Refresh can renew the text in the same place without
// another mouse event. Asking again while the timer runs just restarts its interval.
void TPassTooltips::ShowFor(QWidget* control, QPoint globalPosition)
{
    shownFor_ = control;
    shownAt_ = globalPosition;
    QToolTip::showText(globalPosition, LiveText(control).toQString(), control);
    refresh_.start();
}

void TPassTooltips::Refresh()
{
    // Without the visibility test the next tick would bring back a tooltip that has been closed.
    // The pointer turns null by itself if the control is destroyed. The timer then rests until
    // ShowFor starts it again.
    if (!shownFor_ || !QToolTip::isVisible()) {
        refresh_.stop();
        return;
    }
    QToolTip::showText(shownAt_, LiveText(shownFor_).toQString(), shownFor_);
}
