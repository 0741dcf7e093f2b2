// The watch on the memory reserve: stops a running search once it is spent.
#include "ui/MemoryWatch.h"

#include "ui/Orvalis.h"

#include <utility>

// A timer on the interface thread polls spent, and the form owns the watch as its parent.
TMemoryWatch::TMemoryWatch(TMainForm& form, std::function<bool()> spent, std::optional<unsigned long long> limitKb)
    : QObject(&form), form_(form), spent_(std::move(spent)), limitKb_(limitKb)
{
    ticker_.setInterval(kInterval);
    connect(&ticker_, &QTimer::timeout, this, &TMemoryWatch::check);
    ticker_.start();
}

void TMemoryWatch::check()
{
    // Button1Click toggles, so without the Started test a tick would start a search; once stopped,
    // later ticks add no second line.
    if (!form_.Started || !spent_()) return;
    form_.Button1Click(form_.Button1);
    // StopSearch has already logged its own line by now, so this one lands under it.
    form_.Memo->AddLine("Не хватило памяти"_a + limitWords()
                        + ". Чтобы продолжить поиск, запустите программу заново."_a);
}

AnsiString TMemoryWatch::limitWords() const
{
    if (!limitKb_) return AnsiString();
    return " в пределе адресного пространства "_a + IntToStr(static_cast<std::int64_t>(*limitKb_))
         + " КБ (ulimit -v)"_a;
}
