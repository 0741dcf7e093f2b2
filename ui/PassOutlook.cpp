// The outlook's words, in plain Russian.
#include "ui/PassOutlook.h"

#include <cmath>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// A span of time in whole seconds, days included: TimeToStr shows only the part
// within a day.
AnsiString SpanText(TDateTime span)
{
    const std::int64_t seconds = std::llround(span * kSecondsPerDay);
    const AnsiString time = TimeToStr(static_cast<double>(seconds % kSecondsPerDay) / kSecondsPerDay);
    if (seconds < kSecondsPerDay) return time;
    return IntToStr(seconds / kSecondsPerDay) + " сут. "_a + time;
}

} // namespace

void PassOutlook::Open(int exponent)
{
    exponent_ = exponent;
    beyondReach_ = false;
}

std::vector<AnsiString> PassOutlook::Words(const Moment& moment, const AnsiString& stopWords) const
{
    const AnsiString n = IntToStr(exponent_);
    if (beyondReach_)
        return {"Степень n = "_a + n + " вне досягаемости поиска."_a,
                "Разложить 2^"_a + n + " - 1 на простые множители не удалось, а перебор делителей "
                                       "не считает дальше 128 бит."_a,
                "Этот проход не закончится никогда; его завершает "_a + stopWords + "."_a};
    std::vector<AnsiString> words;
    if (moment.awaitingFactorisation) words.push_back("Ждём разложения 2^"_a + n + " - 1 на простые множители."_a);
    if (moment.findsToCome) words.push_back(FindsWords(moment));
    return words;
}

// The finds still to come at the rate of those reported since the listing began.
AnsiString PassOutlook::FindsWords(const Moment& moment)
{
    const AnsiString found =
        "Найдено делителей: "_a + IntToStr(moment.findsReported) + " из "_a + IntToStr(*moment.findsToCome);
    if (moment.findsReported <= 0) return found + "."_a;
    const double left = static_cast<double>(*moment.findsToCome - moment.findsReported);
    const TDateTime span = (moment.now - moment.listingBegan) * left / static_cast<double>(moment.findsReported);
    if (!std::isfinite(span) || span < 0) return found + "."_a;
    return found + "; по их темпу осталось около "_a + SpanText(span) + "."_a;
}
