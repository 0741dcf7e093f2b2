// Number, time and date formatting, and the clock, in the forms the log and the
// window show them.
//
// A date-time value (TDateTime) is a double counting days since 30 December 1899;
// its fraction is the time of day. Spans of time use the same unit. The decimal
// separator, the time format and the date format follow the default QLocale,
// which is the user's locale unless a caller (a test) sets another. Digits are
// Latin in every locale, and a separator or word of the locale that code page
// 1251 cannot hold is replaced by the C locale's.
#pragma once

#include "platform/AnsiString.h"
#include "numbertheory/Extended.h"

#include <cstdint>

using TDateTime = double;

// The length of a day, the unit of TDateTime.
constexpr double kSecondsPerDay = 86'400;

AnsiString IntToStr(std::int64_t value);

// Whole decimal number, optional sign; anything else throws Exception.
int StrToInt(const AnsiString& text);

// General format, 15 significant digits: fixed while the integer part has at
// most 15 digits (and the value is at least 1E-5), otherwise scientific as
// "1.84467440737096E19"; trailing zeros and a needless separator dropped.
AnsiString FloatToStr(Extended value);

// The local date and time, to the millisecond. The time zone is read once, when the
// clock is first asked: the clock is read at every report, and reading the zone
// afresh each time costs more than the rest of a report's formatting.
TDateTime Now();
TDateTime Time(); // the time of day only

// A clock time in the long time format, without its zone. A value of a day or
// more shows only its part beyond whole days; the fraction of a second is dropped.
// Where the locale's format holds what the 8-bit text cannot show (a word of its
// script, a field the toolkit cannot fill, a 12-hour clock without its day period),
// the C locale's format stands in for it whole.
AnsiString TimeToStr(TDateTime value);

// The short date format, a blank, then TimeToStr; a date format the 8-bit text
// cannot show gives way to the C locale's as the time's does.
AnsiString DateTimeToStr(TDateTime value);

// A span of time as "HH:MM:SS", the hours going on past 24 ("25:03:07"), the same in
// every locale; the fraction of a second is dropped. A clock time's format would
// read a span as a time of day and drop its whole days.
AnsiString SpanToStr(TDateTime span);

