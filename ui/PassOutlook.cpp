// The outlook's words, in plain Russian.
#include "ui/PassOutlook.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace {

// Carries no full stop of its own: Words goes on after it with a semicolon, EndlessCaption with a
// full stop.
const AnsiString kNeverEnds = "Этот проход не закончится никогда"_a;

AnsiString UnavailableWhy(FactorisationCache::Reason reason)
{
    switch (reason) {
    case FactorisationCache::Reason::Refused: return "найденные множители не прошли проверку"_a;
    case FactorisationCache::Reason::BeyondBudget:
        return "разложение не уложилось в отведённое ему процессорное время"_a;
    case FactorisationCache::Reason::NoProc:
        return "процесс разложения не может запуститься: не смонтирована файловая система /proc"_a;
    case FactorisationCache::Reason::NoProgram:
        return "процесс разложения не может запуститься: рядом с программой нет orvalis-factoring-child"_a;
    case FactorisationCache::Reason::NoProcess:
        return "процесс разложения не может запуститься: исчерпан предел числа процессов (ulimit -u)"_a;
    case FactorisationCache::Reason::Killed:
        return "все "_a + IntToStr(FactorisationCache::kChildStarts) + " запущенных процесса разложения убиты извне"_a;
    case FactorisationCache::Reason::None:
    case FactorisationCache::Reason::Failed: break;
    }
    return "процесс разложения не запустился или завершился сбоем"_a;
}

} // namespace

void PassOutlook::Open(int exponent)
{
    // Both flags belong to a single pass. If beyondReach_ stayed set, Words would call the next
    // pass endless from its start.
    exponent_ = exponent;
    beyondReach_ = false;
    unavailableTold_ = false;
}

std::vector<AnsiString> PassOutlook::Words(const PassMoment& moment, const AnsiString& stopWords) const
{
    if (beyondReach_)
        return {BeyondReachWords(),
                "Разложить 2^"_a + IntToStr(exponent_) + " - 1 на простые множители не удалось, а перебор делителей "
                                                         "не считает дальше 128 бит."_a,
                kNeverEnds + "; его завершает "_a + stopWords + "."_a};
    std::vector<AnsiString> words;
    if (moment.awaitingFactorisation) words.push_back(AwaitingWords(moment));
    if (moment.factorisationMissing) words.push_back(UnavailableWords(*moment.factorisationMissing));
    if (moment.findsToCome) words.push_back(FindsWords(moment));
    return words;
}

// A factorisation the built-in tables hold only needs its primes proven; one they do
// not hold is computed, which may take the whole budget and end without one.
AnsiString PassOutlook::AwaitingWords(const PassMoment& moment) const
{
    const AnsiString candidate = "2^"_a + IntToStr(exponent_) + " - 1"_a;
    AnsiString words = "Ждём разложения "_a + candidate + " на простые множители."_a;
    if (moment.beyondTables)
        words += " В опубликованных таблицах его нет: оно вычисляется, не дольше "_a
               + BudgetWords(FactorisationCache::Shared().Budget())
               + " процессорного времени, а не успеет — проход не закончится."_a;
    if (moment.provenComposite) words += " "_a + candidate + " — составное число: совершенного числа этот проход не даст."_a;
    return words;
}

// Whole minutes where the budget is some, seconds otherwise.
AnsiString PassOutlook::BudgetWords(unsigned seconds)
{
    if (seconds % 60 == 0 && seconds > 0) return IntToStr(static_cast<int>(seconds / 60)) + " мин"_a;
    return IntToStr(static_cast<int>(seconds)) + " с"_a;
}

AnsiString PassOutlook::BeyondReachWords() const
{
    return "Степень n = "_a + IntToStr(exponent_) + " вне досягаемости поиска."_a;
}

AnsiString PassOutlook::UnavailableWords(FactorisationCache::Reason reason) const
{
    return "Разложение 2^"_a + IntToStr(exponent_) + " - 1 на простые множители недоступно: "_a
         + UnavailableWhy(reason) + "; проход перебирает делители."_a;
}

// The time comes first, so a panel too narrow for the sentence still shows it; the
// whole sentence is the panel's tooltip too.
AnsiString PassOutlook::WaitingCaption(const PassMoment& moment, TDateTime waited) const
{
    return "Прошло: "_a + SpanToStr(waited) + ". "_a + AwaitingWords(moment);
}

AnsiString PassOutlook::StoppedWaitingCaption(TDateTime waited)
{
    // Names no exponent, so it needs nothing from the object and can be static.
    return "Поиск прерван во время ожидания разложения. Прошло: "_a + SpanToStr(waited);
}

AnsiString PassOutlook::EndlessCaption(TDateTime waited) const
{
    return "Прошло: "_a + SpanToStr(waited) + ". "_a + BeyondReachWords() + " "_a + kNeverEnds + "."_a;
}

// The finds are divisors up to the search limit, each with its cofactor: pairs,
// where the tallies and the log count the values recorded, divisors and cofactors.
AnsiString PassOutlook::FindsWords(const PassMoment& moment)
{
    // findsToCome is dereferenced unchecked: Words calls this only when it is set. With 3 finds
    // reported out of 12 the text ends in "3 из 12".
    const AnsiString found = "Найдено пар «делитель и частное»: "_a + IntToStr(moment.findsReported) + " из "_a
                           + IntToStr(*moment.findsToCome);
    const std::optional<TDateTime> left = moment.LeftAtFindsRate();
    // With no estimate to give, the sentence closes after the counts instead of naming a time.
    if (!left) return found + "."_a;
    return found + "; по их темпу осталось около "_a + SpanToStr(*left) + "."_a;
}
