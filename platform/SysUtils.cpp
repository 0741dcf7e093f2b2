// Formatting goes through the digits to_chars produces for a long double (exactly
// rounded) and the separators and patterns of QLocale, always in Latin digits:
// where the 8-bit text cannot hold a separator of the locale, the C locale's stands
// in for it, and where it cannot hold a date or time as the locale writes it, the C
// locale's format does. Date-time values
// are turned into whole milliseconds first, rounding to the nearest, and then split
// into days and time of day, so 59.9996 s shows as 0:01:00 and 59.9988 s as 0:00:59.
#include "platform/SysUtils.h"

#include "platform/Exception.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <ctime>

namespace {

constexpr int kSignificantDigits = 15;
constexpr auto kMsPerDay = static_cast<std::int64_t>(kSecondsPerDay) * 1000;
const QDate kDayZero(1899, 12, 30);

// The 15 significant digits of |value| and its decimal exponent.
struct DecimalDigits {
    std::string digits;
    int exponent;
};

// to_chars, unlike printf, ignores the C library's locale, which the toolkit sets
// from the environment: its separator is always a full stop.
DecimalDigits decimalDigits(Extended magnitude)
{
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific,
                                   kSignificantDigits - 1).ptr;
    std::string text(buffer, end);
    const auto e = text.find('e');
    DecimalDigits result;
    result.exponent = std::stoi(text.substr(e + 1));
    for (char c : text.substr(0, e))
        if (c != '.') result.digits.push_back(c);
    return result;
}

std::string withoutTrailingZeros(std::string digits)
{
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    return digits;
}

std::string joinWithSeparator(const std::string& whole, const std::string& fraction,
                              const std::string& separator)
{
    return fraction.empty() ? whole : whole + separator + fraction;
}

std::int64_t wholeMilliseconds(TDateTime value)
{
    return std::llround(std::fabs(value) * static_cast<double>(kMsPerDay));
}

QTime timeOfDay(TDateTime value)
{
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(wholeMilliseconds(value) % kMsPerDay));
}

// The long time format without its zone: the zone's field goes with the brackets
// and blanks around it, so no empty brackets are left.
QString longTimeFormat(const QLocale& locale)
{
    static const QRegularExpression zone(QStringLiteral("\\s*[(\\[]?t+[)\\]]?"));
    return locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
}

// Whether the toolkit fills every field of a pattern: its letters outside quotes are
// all fields it knows (a letter it does not know is printed as it stands), and a
// 12-hour clock says which half of the day it counts.
bool toolkitShows(const QString& pattern, QStringView fields)
{
    static const QRegularExpression quoted(QStringLiteral("'[^']*'"));
    const QString bare = QString(pattern).remove(quoted);
    for (const QChar c : bare)
        if (c.isLetter() && !fields.contains(c)) return false;
    return !bare.contains(QLatin1Char('h')) || bare.contains(QLatin1Char('a'), Qt::CaseInsensitive);
}

bool fitsAnsi(const QString& text)
{
    return AnsiString::fromQString(text).toQString() == text;
}

// Digits of any script become Latin ones, and the invisible marks of writing
// direction go: the 8-bit text can hold neither.
QString withLatinDigits(const QString& text)
{
    QString latin;
    latin.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Format) continue;
        latin.append(c.isDigit() ? QChar(u'0' + c.digitValue()) : c);
    }
    return latin;
}

// The locale's text of a date or time in Latin digits, where the toolkit fills its
// pattern and the 8-bit text holds all of it; otherwise the C locale's text, in the
// C locale's own pattern.
template <typename Value>
AnsiString inAnsi(const Value& value, const QString& pattern, QStringView fields, const QString& cPattern)
{
    if (toolkitShows(pattern, fields)) {
        const QString shown = withLatinDigits(QLocale().toString(value, pattern));
        if (fitsAnsi(shown)) return AnsiString::fromQString(shown);
    }
    return AnsiString::fromQString(QLocale::c().toString(value, cPattern));
}

constexpr QStringView kTimeFields = u"HhmszAaPp";
constexpr QStringView kDateFields = u"dMy";

// The locale's decimal separator where the 8-bit text can hold it, else a full stop.
std::string decimalSeparator()
{
    const QString separator = QLocale().decimalPoint();
    return fitsAnsi(separator) ? separator.toStdString() : std::string(".");
}

} // namespace

AnsiString IntToStr(std::int64_t value)
{
    return AnsiString::fromBytes(std::to_string(value));
}

int StrToInt(const AnsiString& text)
{
    const std::string& bytes = text.bytes();
    const char* first = bytes.data();
    const char* last = first + bytes.size();
    if (first != last && *first == '+') ++first;
    int value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (bytes.empty() || error != std::errc() || end != last)
        throw Exception("'"_a + text + "' is not a valid integer value"_a);
    return value;
}

AnsiString FloatToStr(Extended value)
{
    if (value == 0) return AnsiString::fromBytes("0");
    const std::string sign = std::signbit(value) ? "-" : "";
    const DecimalDigits d = decimalDigits(std::fabs(value));
    const std::string separator = decimalSeparator();
    std::string text;
    if (d.exponent >= kSignificantDigits || d.exponent < -5) {
        text = joinWithSeparator(d.digits.substr(0, 1), withoutTrailingZeros(d.digits.substr(1)), separator)
             + "E" + std::to_string(d.exponent);
    } else if (d.exponent >= 0) {
        const auto wholeDigits = static_cast<std::size_t>(d.exponent) + 1;
        text = joinWithSeparator(d.digits.substr(0, wholeDigits),
                                 withoutTrailingZeros(d.digits.substr(wholeDigits)), separator);
    } else {
        text = "0" + separator
             + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + withoutTrailingZeros(d.digits);
    }
    return AnsiString::fromQString(QString::fromStdString(sign + text));
}

// localtime_r reads the zone only on its first call (localtime and tzset read it
// again at every call), and the split of a second into date and time is kept.
TDateTime Now()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    thread_local std::time_t splitSecond = -1;
    thread_local std::int64_t days = 0, msOfDay = 0;
    if (now.tv_sec != splitSecond) {
        std::tm local{};
        localtime_r(&now.tv_sec, &local);
        const QDate date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        days = kDayZero.daysTo(date);
        msOfDay = 1000 * (3600 * std::int64_t{local.tm_hour} + 60 * local.tm_min + local.tm_sec);
        splitSecond = now.tv_sec;
    }
    return static_cast<double>(days) + static_cast<double>(msOfDay + now.tv_nsec / 1'000'000) / kMsPerDay;
}

TDateTime Time()
{
    const TDateTime now = Now();
    return now - std::floor(now);
}

AnsiString TimeToStr(TDateTime value)
{
    return inAnsi(timeOfDay(value), longTimeFormat(QLocale()), kTimeFields, longTimeFormat(QLocale::c()));
}

// Spans past any the search can show (a thousand years) are shown as that long.
AnsiString SpanToStr(TDateTime span)
{
    constexpr double kLongestDays = 365'000;
    const double days = std::isfinite(span) ? std::min(std::fabs(span), kLongestDays) : kLongestDays;
    const std::int64_t seconds = wholeMilliseconds(days) / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return AnsiString::fromBytes(text);
}

AnsiString DateTimeToStr(TDateTime value)
{
    const QDate date = kDayZero.addDays(wholeMilliseconds(value) / kMsPerDay);
    return inAnsi(date, QLocale().dateFormat(QLocale::ShortFormat), kDateFields,
                  QLocale::c().dateFormat(QLocale::ShortFormat))
         + " "_a + TimeToStr(value);
}
