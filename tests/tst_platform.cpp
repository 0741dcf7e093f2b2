// The text type, number and time formatting, the log's line model, undo and
// scrolling, the gauge's drawing and the placing of controls by their anchors.
#include "platform/AnchorLayout.h"
#include "platform/AnsiString.h"
#include "platform/Exception.h"
#include "platform/Form.h"
#include "platform/Gauge.h"
#include "platform/Memo.h"
#include "platform/StaticText.h"
#include "platform/StatusBar.h"
#include "search/OrvalisThread.h"
#include "platform/SysUtils.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLocale>
#include <QScrollBar>
#include <QTextCursor>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// A TDateTime counts in days, so a second is 1/86400 of one. Multiplying by kSecond turns seconds
// into a TDateTime, and dividing by it turns a TDateTime back into seconds.
constexpr double kSecond = 1.0 / 86400;
constexpr qint64 kFrameMs = 16; // the form paints its changes once a frame of this length

// Counts its paints, and keeps the caption the latest one drew.
class CountedCaption : public TStaticText {
public:
    // The caption gets a size of its own, 300 x 20, because nothing lays it out in the tests and
    // an empty widget would get no paint to count.
    CountedCaption(QWidget* parent, const AnsiString& caption) : TStaticText(parent, caption, Qt::AlignLeft)
    {
        setGeometry(0, 0, 300, 20);
    }
    int paints = 0;
    AnsiString painted;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        // Taken at paint time, so it can lag behind Caption(), which a test may have set again
        // since. The caption test relies on that difference to tell what was stored from what
        // reached the screen.
        painted = Caption();
        TStaticText::paintEvent(event);
    }
};

// Counts its paints.
class PaintCounter : public QWidget {
public:
    explicit PaintCounter(QWidget* parent) : QWidget(parent) { resize(40, 20); }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// The cast makes std::ldexp compute in Extended. A power of two is exact in binary, so twoTo(49) -
// 1 is exactly 562949953421311 and the rounding seen in the tests comes from the formatting alone.
Extended twoTo(int n)
{
    return std::ldexp(static_cast<Extended>(1), n);
}

// The Undo entry of the log's context menu, opened as the menu key opens it.
QAction* openContextMenuUndo(TMemo& memo)
{
    // A menu from an earlier call may still be open, since triggering its action from code does
    // not close it. Left open, it could be taken for the new one below.
    if (QWidget* open = QApplication::activePopupWidget()) open->close();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(4, 4), memo.mapToGlobal(QPoint(4, 4)));
    // sendEvent returns after the memo has handled the event, so the active popup looked up next
    // is the menu this event opened.
    QApplication::sendEvent(&memo, &event);
    QWidget* menu = QApplication::activePopupWidget();
    // Null when no menu opened or it holds no action of that object name, so callers check the
    // result before using it. The action belongs to the menu: use it while that menu is open.
    return menu ? menu->findChild<QAction*>(QStringLiteral("edit-undo")) : nullptr;
}

} // namespace

// Qt Test finds the private slots by name: a slot ending in _data fills the table for the slot
// without that ending, which then runs once for each row and reads its columns with QFETCH.
class PlatformTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each row of each test. Some tests set another default locale and leave it set;
    // without this reset a German or Russian locale would reach later tests, which expect texts
    // such as "10 Mar 1900 10:40:00".
    void init() { QLocale::setDefault(QLocale::c()); }

    void textIsHeldInCodePage1251();
    void floatToStr_data();
    void floatToStr();
    void floatToStrUsesTheLocaleSeparator();
    void formattingUsesLatinDigitsInEveryLocale_data();
    void formattingUsesLatinDigitsInEveryLocale();
    void strToIntRejectsWhatIsNotAnInteger_data();
    void strToIntRejectsWhatIsNotAnInteger();
    void remainingTimeShowsAsASpan_data();
    void remainingTimeShowsAsASpan();
    void spansKeepHoursPastADayInEveryLocale_data();
    void spansKeepHoursPastADayInEveryLocale();
    void progressPercent_data();
    void progressPercent();
    void memoLines_data();
    void memoLines();
    void memoTellsEachLineOnceFinal_data();
    void memoTellsEachLineOnceFinal();
    void gaugeClampsItsProgress_data();
    void gaugeClampsItsProgress();
    void anchorsKeepDistancesOrStretch_data();
    void anchorsKeepDistancesOrStretch();
    void memoUndoBringsBackWhatWasCleared();
    void memoFollowsNewLinesFromTheEnd_data();
    void memoFollowsNewLinesFromTheEnd();
    void windowPlacedWithinTheScreen_data();
    void windowPlacedWithinTheScreen();
    void gaugeDrawsWholeDevicePixels_data();
    void gaugeDrawsWholeDevicePixels();
    void nowIsTheLocalDateAndTime();
    void formPaintsEveryChangeAndABurstOnce();
    void captionReadsBackAtOnceAndPaintsOnceAFrame_data();
    void captionReadsBackAtOnceAndPaintsOnceAFrame();
    void statusBarsLastPanelHoldsItsText_data();
    void statusBarsLastPanelHoldsItsText();
};

void PlatformTest::textIsHeldInCodePage1251()
{
    // The first letter is the Latin C, 0x43, and not the Cyrillic letter of the same shape, which
    // is 0xD1 in this code page. Retyping the word on a Russian keyboard would break the next
    // check.
    const AnsiString word = "Cобств. Ёё№"_a;
    QCOMPARE(static_cast<unsigned char>(word.bytes()[0]), 0x43);
    QCOMPARE(static_cast<unsigned char>(word.bytes()[1]), 0xEE); // о
    // One byte for each of the 11 characters. The same word takes 20 bytes in UTF-8, so this fails
    // if the source's UTF-8 is stored unconverted.
    QCOMPARE(word.length(), std::size_t(11));
    QCOMPARE(word.toQString(), QString::fromUtf8("Cобств. Ёё№"));
    QCOMPARE(AnsiString::fromQString(word.toQString()), word);
    // The euro sign has a code in page 1251 and survives the round trip; the smiley has none and
    // becomes a single '?', not one for each of its UTF-8 bytes.
    QCOMPARE(AnsiString::fromUtf8("€ ☺").toQString(), QString::fromUtf8("€ ?"));
}

void PlatformTest::floatToStr_data()
{
    QTest::addColumn<Extended>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << Extended(0) << "0";
    QTest::newRow("small integer") << Extended(496) << "496";
    QTest::newRow("fraction") << Extended(0.5L) << "0.5";
    QTest::newRow("negative") << Extended(-123.25L) << "-123.25";
    QTest::newRow("tiny is scientific") << Extended(0.000001L) << "1E-6";
    // The switch to scientific form lies between these two rows: 2^49 - 1 has 15 digits and is
    // written out, while 2^50 - 1 = 1125899906842623 has 16, so it is rounded to 15 significant
    // digits and gets an exponent.
    QTest::newRow("n=49 candidate, 15 digits fixed") << twoTo(49) - 1 << "562949953421311";
    QTest::newRow("n=50 candidate") << twoTo(50) - 1 << "1.12589990684262E15";
    QTest::newRow("n=64 candidate") << twoTo(64) - 1 << "1.84467440737096E19";
    QTest::newRow("n=130 candidate") << twoTo(130) << "1.36112946768375E39";
    // The whole part has 15 digits, yet rounding to 15 digits carries it to 1000000000000000,
    // which has 16. The form must therefore be chosen after rounding, and the zeros of the
    // mantissa are dropped.
    QTest::newRow("rounding carries into the exponent") << Extended(999999999999999.6L) << "1E15";
    QTest::newRow("15 digits round") << Extended(1.234567890123456L) << "1.23456789012346";
}

void PlatformTest::floatToStr()
{
    QFETCH(Extended, value);
    QFETCH(QString, text);
    QCOMPARE(FloatToStr(value).toQString(), text);
}

void PlatformTest::floatToStrUsesTheLocaleSeparator()
{
    // FloatToStr takes its separator from the default locale at the time of the call, so setting
    // the locale here is enough. init() puts it back before the next test.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QCOMPARE(FloatToStr(twoTo(64) - 1).toQString(), QStringLiteral("1,84467440737096E19"));
    QCOMPARE(FloatToStr(0.5L).toQString(), QStringLiteral("0,5"));
}

// Numbers and times come in Latin digits in every locale, never as '?' for digits
// or words the 8-bit text cannot hold; the separator is the locale's where it can
// be held.
void PlatformTest::formattingUsesLatinDigitsInEveryLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("number"); // 2^64 - 1

    // Arabic and Persian write a decimal separator that code page 1251 lacks, so these rows expect
    // a point. Russian and German use a comma, which the text can hold.
    QTest::newRow("Arabic, Egypt") << "ar_EG" << "1.84467440737096E19";
    QTest::newRow("Persian, Iran") << "fa_IR" << "1.84467440737096E19";
    QTest::newRow("Hindi, India") << "hi_IN" << "1.84467440737096E19";
    QTest::newRow("Bengali, Bangladesh") << "bn_BD" << "1.84467440737096E19";
    QTest::newRow("Russian") << "ru_RU" << "1,84467440737096E19";
    QTest::newRow("German") << "de_DE" << "1,84467440737096E19";
}

void PlatformTest::formattingUsesLatinDigitsInEveryLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, number);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(FloatToStr(twoTo(64) - 1).toQString(), number);
    // Day 45000 at 13:05:09. The time is 47109 seconds after midnight, added as a fraction of a
    // day.
    const TDateTime afternoon = 45000 + (13 * 3600 + 5 * 60 + 9) * kSecond;
    const QString shown = TimeToStr(afternoon).toQString() + QLatin1Char(' ') + DateTimeToStr(afternoon).toQString();
    // Just minutes and seconds are looked for, because the hour may read 13 or 1, depending on the
    // locale's clock.
    QVERIFY2(shown.contains(QStringLiteral("05:09")) && !shown.contains(QLatin1Char('?')), qPrintable(shown));
    // QChar::isDigit() is true for decimal digits of any script, so an Arabic or Bengali digit
    // passes the first test and fails the range check.
    for (const QChar c : shown)
        QVERIFY2(!c.isDigit() || (c >= u'0' && c <= u'9'), qPrintable(shown));
}

void PlatformTest::strToIntRejectsWhatIsNotAnInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "130" << true << 130;
    QTest::newRow("signed") << "-7" << true << -7;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blank after") << "3 " << false << 0;
    QTest::newRow("letters") << "n3" << false << 0;
    // All digits, but beyond the 2147483647 that a 32-bit int holds: it must be refused, not
    // wrapped or cut to fit.
    QTest::newRow("too large") << "99999999999" << false << 0;
}

void PlatformTest::strToIntRejectsWhatIsNotAnInteger()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    try {
        // An invalid text must throw here. Its row has 0 as the value, so a StrToInt that quietly
        // returned 0 would pass this comparison; the check of valid on the next line is what
        // catches it.
        QCOMPARE(StrToInt(AnsiString::fromQString(text)), value);
        QVERIFY(valid);
    } catch (const Exception& error) {
        // Reached when StrToInt throws, which is right for the invalid rows alone. The wording of
        // the message is checked too.
        QVERIFY(!valid);
        QVERIFY(error.Message().toQString().contains(QStringLiteral("is not a valid integer value")));
    }
}

// The remaining-time column of the progress display, with 60 s elapsed: the span
// keeps its whole days as hours; the finish time is a clock time with its date.
void PlatformTest::remainingTimeShowsAsASpan_data()
{
    QTest::addColumn<int>("q");
    QTest::addColumn<double>("leftSeconds");
    QTest::addColumn<QString>("span");
    QTest::addColumn<QString>("finish"); // day 1 (31 Dec 1899, 00:00) plus the remaining time
    // The expected seconds fit 60 * (100 - q) / (q + 0.001). The small term keeps q=0 finite: 60 *
    // 100 / 0.001 = 6000000 s, which is 69 days and 10:40:00, or 1666:40:00 as a span. Counted
    // from 31 Dec 1899, 69 days end on 10 Mar 1900.
    QTest::newRow("q=0") << 0 << 6000000.0 << "1666:40:00" << "10 Mar 1900 10:40:00";
    QTest::newRow("q=1") << 1 << 99 / 1.001 * 60 << "01:38:54" << "31 Dec 1899 01:38:54";
    // 50 / 50.001 * 60 is 59.9988 seconds and shows as 59: both the span and the clock time cut
    // fractions of a second off instead of rounding them.
    QTest::newRow("q=50") << 50 << 50 / 50.001 * 60 << "00:00:59" << "31 Dec 1899 00:00:59";
    QTest::newRow("q=100") << 100 << 0.0 << "00:00:00" << "31 Dec 1899 00:00:00";
}

void PlatformTest::remainingTimeShowsAsASpan()
{
    QFETCH(int, q);
    QFETCH(double, leftSeconds);
    QFETCH(QString, span);
    QFETCH(QString, finish);
    const TDateTime left = ThreadClass::LeftTimeFor(q, 60 * kSecond);
    // Compared in seconds and with a tolerance, since the value has passed through a fraction of a
    // day and seldom comes back bit for bit.
    QVERIFY(std::fabs(left / kSecond - leftSeconds) < 1e-6);
    QCOMPARE(SpanToStr(left).toQString(), span);
    QCOMPARE(DateTimeToStr(1 + left).toQString(), finish);
}

// Spans read the same in every locale, and clock times in a locale's format only
// where the 8-bit text shows it whole: no '?', no empty brackets, and a 12-hour
// clock only with its day period (13:05:09 is past noon).
void PlatformTest::spansKeepHoursPastADayInEveryLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("clock"); // what TimeToStr shows of 13:05:09
    QTest::newRow("C") << "C" << "13:05:09";
    QTest::newRow("Russian") << "ru_RU" << "13:05:09";
    QTest::newRow("English, US") << "en_US" << "1:05:09 PM";
    QTest::newRow("Japanese") << "ja_JP" << "13:05:09";
    // Korean puts a day period in Hangul before a 12-hour time. The 8-bit text cannot hold it, and
    // 1:05:09 without it would read as night, so the 24-hour form is expected.
    QTest::newRow("Korean") << "ko_KR" << "13:05:09";
    QTest::newRow("Thai") << "th_TH" << "13:05:09";
    QTest::newRow("Chinese, Taiwan") << "zh_TW" << "13:05:09";
    QTest::newRow("Spanish") << "es_ES" << "13:05:09";
    QTest::newRow("Persian") << "fa_IR" << "13:05:09";
    QTest::newRow("Pashto") << "ps_AF" << "13:05:09";
    QTest::newRow("Arabic, Egypt") << "ar_EG" << "13:05:09";
}

void PlatformTest::spansKeepHoursPastADayInEveryLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, clock);
    QLocale::setDefault(QLocale(locale));
    const TDateTime afternoon = 45000 + (13 * 3600 + 5 * 60 + 9) * kSecond;
    QCOMPARE(TimeToStr(afternoon).toQString(), clock);
    const QString dated = DateTimeToStr(afternoon).toQString();
    // The date and the clock are joined by one space, and the clock part must be the very text
    // TimeToStr gives, so the two functions cannot drift apart in any of these locales.
    QVERIFY2(dated.endsWith(QLatin1Char(' ') + clock), qPrintable(dated));
    for (const QString& never : {QStringLiteral("?"), QStringLiteral("()"), QStringLiteral("[]")})
        QVERIFY2(!dated.contains(never), qPrintable(dated));
    QCOMPARE(SpanToStr((25 * 3600 + 3 * 60 + 7) * kSecond).toQString(), QStringLiteral("25:03:07"));
    QCOMPARE(SpanToStr(33 * kSecond).toQString(), QStringLiteral("00:00:33"));
    // Whole days turn into hours without a limit of two digits: 45000 * 24 + 13 = 1080013.
    QCOMPARE(SpanToStr(afternoon).toQString(), QStringLiteral("1080013:05:09"));
    // An infinite span must still give a readable text. It is held to 8760000 hours, which is
    // 365000 days, where converting infinity to an integer would be undefined.
    QCOMPARE(SpanToStr(std::numeric_limits<double>::infinity()).toQString(), QStringLiteral("8760000:00:00"));
}

void PlatformTest::progressPercent_data()
{
    QTest::addColumn<Extended>("t");
    QTest::addColumn<Extended>("s");
    QTest::addColumn<Extended>("e");
    QTest::addColumn<int>("percent");
    // The rows fit (t - s) / (e - s + 1) * 100, cut to an integer. 53/100 has no exact binary
    // form, and with a 64-bit mantissa the product falls just below 53, giving 52; 59 gives 58 the
    // same way. 50/100 is exact and gives 50. Reordering the arithmetic can change these results.
    QTest::newRow("T=53 of (0,99]") << Extended(53) << Extended(0) << Extended(99) << 52;
    QTest::newRow("T=59 of (0,99]") << Extended(59) << Extended(0) << Extended(99) << 58;
    QTest::newRow("T=50 of (0,99]") << Extended(50) << Extended(0) << Extended(99) << 50;
    // The divisor is one more than the slice's length, so the last position gives 46340 / 46341,
    // or 99. For the empty slice below it is 1, not 0, and position 7 gives 700; holding that to
    // the range is left to the gauge.
    QTest::newRow("end of slice stays below 100") << Extended(46340) << Extended(0) << Extended(46340) << 99;
    QTest::newRow("empty slice, old position") << Extended(7) << Extended(0) << Extended(0) << 700;
}

void PlatformTest::progressPercent()
{
    QFETCH(Extended, t);
    QFETCH(Extended, s);
    QFETCH(Extended, e);
    QFETCH(int, percent);
    QCOMPARE(ThreadClass::ProgressPercent(t, s, e), percent);
}

void PlatformTest::memoLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("afterDeleteAndAdd");
    // Deleting from an empty log must do nothing, so that the line added next is still the first.
    QTest::newRow("empty log") << "" << QStringList{"x"};
    QTest::newRow("one line") << "a" << QStringList{"x"};
    QTest::newRow("two lines") << "a\nb" << QStringList{"a", "x"};
    // The break that ends "b" starts no third line, so the deletion takes b itself. Counting an
    // empty line after it would leave b in place.
    QTest::newRow("final line break is not a line") << "a\nb\n" << QStringList{"a", "x"};
}

// The verdict's edit: remove the last line, then append the completed one.
void PlatformTest::memoLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, afterDeleteAndAdd);
    TMemo memo(nullptr);
    memo.setPlainText(text);
    memo.DeleteLastLine();
    memo.AddLine("x"_a);
    QCOMPARE(memo.Lines(), afterDeleteAndAdd);
}

// Steps: "+x" adds the line x, "?x" adds x as provisional, "-" deletes the last
// line, "c" clears the log, "u" undoes the clear.
void PlatformTest::memoTellsEachLineOnceFinal_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("told");
    // A provisional line is told as final when another line follows it, and not at all if it is
    // deleted first. In "?a ?b -", b makes a final and is then taken back itself, which leaves
    // just a.
    QTest::newRow("added lines at once") << QStringList{"+a", "+b"} << QStringList{"a", "b"};
    QTest::newRow("provisional, taken back") << QStringList{"+a", "?b", "-", "+c"} << QStringList{"a", "c"};
    QTest::newRow("provisional, followed") << QStringList{"?a", "+b"} << QStringList{"a", "b"};
    QTest::newRow("provisional, followed by another") << QStringList{"?a", "?b", "-"} << QStringList{"a"};
    QTest::newRow("provisional, never followed") << QStringList{"+a", "?b"} << QStringList{"a"};
    // Clearing the log does not settle a provisional line. The "-" after the clear still withdraws
    // a, although the view is empty by then, and undoing the clear brings text back without
    // telling it. In the next row a is not withdrawn, so b makes it final.
    QTest::newRow("taken back from a cleared log") << QStringList{"?a", "c", "-", "+b", "u"} << QStringList{"b"};
    QTest::newRow("cleared, then followed") << QStringList{"?a", "c", "+b"} << QStringList{"a", "b"};
}

void PlatformTest::memoTellsEachLineOnceFinal()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, told);
    TMemo memo(nullptr);
    QStringList heard;
    // The lambda runs during the emission, so heard fills in the order of the signals and is
    // complete when the loop ends.
    QObject::connect(&memo, &TMemo::LineFinal, [&](const QString& line) { heard << line; });
    for (const QString& step : steps) {
        // The first character chooses the step and the rest is the line's text, which is empty and
        // unused for "-", "c" and "u".
        const AnsiString line = AnsiString::fromUtf8(step.mid(1).toStdString());
        switch (step.at(0).toLatin1()) {
        case '+': memo.AddLine(line); break;
        case '?': memo.AddProvisionalLine(line); break;
        case '-': memo.DeleteLastLine(); break;
        case 'c': memo.ClearLog(); break;
        case 'u': memo.UndoClear(); break;
        }
    }
    QCOMPARE(heard, told);
}

void PlatformTest::gaugeClampsItsProgress_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("readBack");
    QTest::newRow("inside") << 52 << 52;
    QTest::newRow("full") << 100 << 100;
    QTest::newRow("below the range") << -3 << 0;
    // 700 is what ProgressPercent gives for an empty slice, so such a value can really arrive here
    // and must show as a full gauge.
    QTest::newRow("above the range") << 700 << 100;
}

void PlatformTest::gaugeClampsItsProgress()
{
    QFETCH(int, set);
    QFETCH(int, readBack);
    TCGauge gauge(nullptr);
    gauge.SetProgress(set);
    QCOMPARE(gauge.Progress(), readBack);
}

// A 20x10 control at (30, 10) in a 100x50 design area, placed anew in a wider and
// taller one and in a smaller one.
void PlatformTest::anchorsKeepDistancesOrStretch_data()
{
    QTest::addColumn<unsigned>("anchors");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QRect>("placed");
    // Against the 100x50 design the larger area adds 60 and 30, the smaller one takes away 20 and
    // 5. With the right anchor alone the left edge moves by the difference, 30 + 60 = 90; with
    // left and right the width takes it, 20 + 60 = 80.
    const QSize larger(160, 80), smaller(80, 45);
    QTest::newRow("left top: stays") << unsigned(akLeft | akTop) << larger << QRect(30, 10, 20, 10);
    QTest::newRow("no anchor: stays") << 0u << larger << QRect(30, 10, 20, 10);
    QTest::newRow("right: keeps its right margin") << unsigned(akTop | akRight) << larger << QRect(90, 10, 20, 10);
    QTest::newRow("bottom: keeps its bottom margin") << unsigned(akLeft | akBottom) << larger << QRect(30, 40, 20, 10);
    QTest::newRow("left right: stretches") << unsigned(akLeft | akTop | akRight) << larger << QRect(30, 10, 80, 10);
    QTest::newRow("top bottom: stretches") << unsigned(akLeft | akTop | akBottom) << larger << QRect(30, 10, 20, 40);
    QTest::newRow("all four: stretches both ways") << unsigned(akLeft | akTop | akRight | akBottom) << larger
                                                     << QRect(30, 10, 80, 40);
    // The width takes the whole loss, 20 - 20 = 0, and the height becomes 10 - 5 = 5. A control
    // may shrink to nothing, but these rows do not let its size go negative.
    QTest::newRow("all four, smaller: shrinks") << unsigned(akLeft | akTop | akRight | akBottom) << smaller
                                                 << QRect(30, 10, 0, 5);
    QTest::newRow("right bottom, smaller: moves back") << unsigned(akRight | akBottom) << smaller
                                                       << QRect(10, 5, 20, 10);
}

void PlatformTest::anchorsKeepDistancesOrStretch()
{
    QFETCH(unsigned, anchors);
    QFETCH(QSize, client);
    QFETCH(QRect, placed);
    QWidget area;
    // Declared after area, so it is destroyed first and leaves its parent's child list. In the
    // other order area would delete a control that lives on the stack.
    QWidget control(&area);
    TAnchorLayout layout(QSize(100, 50));
    layout.Place(&control, QRect(30, 10, 20, 10), anchors);
    QCOMPARE(control.geometry(), QRect(30, 10, 20, 10));
    layout.Apply(client);
    QCOMPARE(control.geometry(), placed);
    // Going back to the design size must give the design rectangle exactly, even after the width
    // has shrunk to 0, so that a run of resizes leaves no drift.
    layout.Apply(QSize(100, 50));
    QCOMPARE(control.geometry(), QRect(30, 10, 20, 10));
}

// Added lines are no undo steps; each undo brings back one clear, the latest
// first, ahead of what was added since.
void PlatformTest::memoUndoBringsBackWhatWasCleared()
{
    TMemo memo(nullptr);
    memo.AddLine("a"_a);
    memo.AddLine("b"_a);
    // Nothing has been cleared yet, so the key must leave both lines alone. The text control's own
    // undo would take away what was added.
    QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(memo.Lines(), (QStringList{"a", "b"}));

    // Two clears with a line between them: the first holds a and b, the second holds c. The first
    // undo puts c ahead of d, and the second puts a and b ahead of both.
    memo.ClearLog();
    memo.AddLine("c"_a);
    memo.ClearLog();
    memo.AddLine("d"_a);
    QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(memo.Lines(), (QStringList{"c", "d"}));
    QAction* undo = openContextMenuUndo(memo);
    QVERIFY(undo && undo->isEnabled());
    undo->trigger();
    QCOMPARE(memo.Lines(), (QStringList{"a", "b", "c", "d"}));
    // Both clears have been used up. A third undo must change nothing, and the menu then shows its
    // entry disabled.
    QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(memo.Lines(), (QStringList{"a", "b", "c", "d"}));
    undo = openContextMenuUndo(memo);
    QVERIFY(undo && !undo->isEnabled());
    // Closed by hand so that no popup of this memo stays active when the memo is destroyed or when
    // the next test runs.
    QApplication::activePopupWidget()->close();
}

void PlatformTest::memoFollowsNewLinesFromTheEnd_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("the scroll bar's arrow") << "arrow";
    QTest::newRow("Ctrl+End") << "ctrl+end";
    QTest::newRow("the wheel") << "wheel";
    QTest::newRow("a taller view") << "taller";
    QTest::newRow("a narrower view, at the end already") << "narrower";
}

// A reader who scrolled up keeps their place while lines come; once the view is at
// the end, whichever way it got there, new lines are followed and the last one is
// shown whole.
void PlatformTest::memoFollowsNewLinesFromTheEnd()
{
    QFETCH(QString, way);
    TMemo memo(nullptr);
    memo.resize(300, 120);
    memo.show();
    // Far more lines than a view 120 pixels high can show, so there is something to scroll. The
    // view starts at the end and has to stay there while they are added.
    for (int i = 0; i < 200; ++i) memo.AddLine(IntToStr(i));
    QScrollBar* bar = memo.verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());

    // Adding and deleting both have to keep the reader's place, as the log's last line is replaced
    // in this way while someone may be reading further up.
    bar->setValue(10);
    memo.AddLine("read from above"_a);
    memo.DeleteLastLine();
    memo.AddLine("still above"_a);
    QCOMPARE(bar->value(), 10);

    if (way == QLatin1String("arrow")) {
        while (bar->value() < bar->maximum()) bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    } else if (way == QLatin1String("ctrl+end")) {
        QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
    } else if (way == QLatin1String("wheel")) {
        // An angle of -120 is one notch of the wheel towards the reader. The number of turns is
        // bounded, so a view that ignores the wheel fails the comparison below instead of looping
        // forever.
        for (int turn = 0; turn < 200 && bar->value() < bar->maximum(); ++turn) {
            const QPointF inside(10, 10);
            QWheelEvent wheel(inside, memo.viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(memo.viewport(), &wheel);
        }
    } else if (way == QLatin1String("taller")) {
        // Starts just short of the end. The taller view lowers the bar's maximum, and the value is
        // then at the end without any scrolling by the user.
        bar->setValue(bar->maximum() - 2);
        memo.resize(300, 400);
    } else {
        bar->setValue(bar->maximum());
        memo.resize(150, 120);
    }
    QCOMPARE(bar->value(), bar->maximum());

    for (const char* line : {"followed", "and followed"}) {
        memo.AddLine(AnsiString::fromUtf8(line));
        QCOMPARE(bar->value(), bar->maximum());
    }
    // Resizing changes what the bar's maximum is, so a view that was at the end must still count
    // as being there when the next line comes.
    memo.resize(memo.width() - 40, memo.height());
    memo.AddLine("after a resize"_a);
    QCOMPARE(bar->value(), bar->maximum());
    // The bar being at its maximum does not prove that the last line is visible, so its rectangle
    // is measured too. cursorRect is in viewport coordinates, and QRect's bottom is the last row
    // inside, hence the strict comparison with the height.
    QTextCursor end(memo.document());
    end.movePosition(QTextCursor::End);
    const QRect lastLine = memo.cursorRect(end);
    QVERIFY2(lastLine.top() >= 0 && lastLine.bottom() < memo.viewport()->height(),
             qPrintable(QStringLiteral("last line at %1..%2 of %3").arg(lastLine.top()).arg(lastLine.bottom())
                            .arg(memo.viewport()->height())));
}

void PlatformTest::windowPlacedWithinTheScreen_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("placed"); // of the 757 x 425 frame designed at (580, 379)
    QTest::newRow("fits: stays") << QRect(0, 0, 1920, 1040) << QPoint(580, 379);
    // 580 + 757 = 1337 and 379 + 425 = 804, so the frame's edges touch the area's. One pixel less
    // either way would move it.
    QTest::newRow("fits exactly: stays") << QRect(0, 0, 1337, 804) << QPoint(580, 379);
    // The frame moves just as far as it must: 1280 - 757 = 523. In the next row 1024 - 757 = 267
    // and 740 - 425 = 315.
    QTest::newRow("1280 x 1024: moves left") << QRect(0, 0, 1280, 1024) << QPoint(523, 379);
    QTest::newRow("1024 x 768 less a panel: moves left and up") << QRect(0, 0, 1024, 740) << QPoint(267, 315);
    QTest::newRow("area that starts below a top panel") << QRect(0, 400, 1920, 680) << QPoint(580, 400);
    QTest::newRow("second screen to the right") << QRect(1920, 0, 1280, 1024) << QPoint(1920, 379);
    // The frame cannot fit: pushing it left until its right edge is inside would give 640 - 757 =
    // -117. The top-left limit wins, which keeps the title bar within reach.
    QTest::newRow("smaller than the frame: top-left corner") << QRect(0, 0, 640, 400) << QPoint(0, 0);
}

void PlatformTest::windowPlacedWithinTheScreen()
{
    QFETCH(QRect, available);
    QFETCH(QPoint, placed);
    QCOMPARE(TForm::PlacedWithin(QRect(580, 379, 757, 425), available), placed);
}

void PlatformTest::gaugeDrawsWholeDevicePixels_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QPoint>("offset"); // where the gauge lands, in logical pixels
    // At the fractional ratios the edges can fall between device pixels, and the odd offset moves
    // them to other fractions. 3 * 1.25 = 3.75, for instance, while 3 * 2.0 is whole.
    for (const qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0}) {
        QTest::addRow("ratio %g", ratio) << ratio << QPoint(0, 0);
        QTest::addRow("ratio %g, odd offset", ratio) << ratio << QPoint(3, 1);
    }
}

// Every pixel of the outermost ring of device pixels is border black, and the ring
// inside it is bar blue or white: no edge is lost, none is smeared grey.
void PlatformTest::gaugeDrawsWholeDevicePixels()
{
    QFETCH(qreal, ratio);
    QFETCH(QPoint, offset);
    TCGauge gauge(nullptr);
    gauge.resize(200, 30);
    gauge.SetProgress(50);
    const QSize logical = gauge.size() + QSize(offset.x(), offset.y()) + QSize(2, 2);
    QImage image((QSizeF(logical) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    // Red is none of the colours expected below, so a pixel the gauge leaves unpainted fails the
    // comparison.
    image.fill(Qt::red);
    gauge.render(&image, offset);

    const auto at = [&](int x, int y) { return QColor(image.pixel(x, y)); };
    // Each edge is rounded by itself, not the position and then the size. At ratio 1.25 and offset
    // (3, 1) the left edge is 3.75, so 4, and the right edge is 3.75 + 250 = 253.75, so 254, which
    // makes 253 the last column.
    const QRectF onDevice(QPointF(offset) * ratio, QSizeF(gauge.size()) * ratio);
    const int left = qRound(onDevice.left()), top = qRound(onDevice.top());
    const int right = qRound(onDevice.right()) - 1, bottom = qRound(onDevice.bottom()) - 1;
    const QColor black(Qt::black), white(Qt::white), skyBlue(166, 202, 240);
    for (int x = left; x <= right; ++x) {
        QCOMPARE(at(x, top), black);
        QCOMPARE(at(x, bottom), black);
    }
    for (int y = top; y <= bottom; ++y) {
        QCOMPARE(at(left, y), black);
        QCOMPARE(at(right, y), black);
    }
    // The border is as thick as the whole part of the ratio and at least one pixel: 1 at 1.75, 3
    // at 3.0. The pixels checked next are the first ones inside it.
    const int border = std::max(1, static_cast<int>(ratio));
    // At progress 50 the bar fills the left half, so the inner corner on the left is blue and both
    // on the right are white.
    QCOMPARE(at(left + border, top + border), skyBlue);
    QCOMPARE(at(right - border, bottom - border), white);
    QCOMPARE(at(right - border, top + border), white);
}

void PlatformTest::nowIsTheLocalDateAndTime()
{
    const QDateTime local = QDateTime::currentDateTime();
    const TDateTime now = Now();
    // Days since 30 Dec 1899 plus the milliseconds since midnight as a fraction of a day. The
    // tolerance of a second covers the time that passes between the two readings of the clock.
    const TDateTime expected = static_cast<double>(QDate(1899, 12, 30).daysTo(local.date()))
                             + local.time().msecsSinceStartOfDay() / 86'400'000.0;
    QVERIFY2(std::fabs(now - expected) < kSecond, qPrintable(QString::number(now, 'f', 8)));
    QVERIFY(std::fabs(Time() - (now - std::floor(now))) < kSecond);
}

// A change made long after the latest paint is painted; a burst of changes within
// one frame is painted together, and its last change is not lost.
void PlatformTest::formPaintsEveryChangeAndABurstOnce()
{
    TForm form;
    // The form owns the widget and deletes it, so it is made with new and not freed here.
    auto* widget = new PaintCounter(&form);
    form.resize(100, 50);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_VERIFY(widget->paints > 0);

    for (int change = 0; change < 3; ++change) {
        // Longer than two frames, so the change falls well after the latest paint and cannot be
        // merged with an earlier one.
        QTest::qWait(40);
        const int before = widget->paints;
        widget->update();
        QTRY_VERIFY(widget->paints > before);
    }

    QTest::qWait(40);
    const int before = widget->paints;
    QElapsedTimer burst;
    burst.start();
    for (int change = 0; change < 100; ++change) {
        widget->update();
        // Lets the form paint between the changes. Without it Qt would merge all 100 updates into
        // one by itself, and the limit of one paint a frame would go untested.
        QCoreApplication::processEvents();
    }
    const qint64 burstMs = burst.elapsed();
    QTRY_VERIFY(widget->paints > before);
    // Gives a paint still due for the last frame time to arrive before the count is read. A burst
    // of 50 ms, for example, allows 50 / 16 + 3 = 6 paints for its 100 changes.
    QTest::qWait(40);
    // At most one paint a frame, however long a loaded machine stretched the burst:
    // the first change's, one a frame, and the one for the frame the burst ended in.
    const qint64 framesSpanned = burstMs / kFrameMs + 3;
    QVERIFY2(widget->paints - before <= framesSpanned,
             qPrintable(QString("%1 paints in %2 ms").arg(widget->paints - before).arg(burstMs)));
}

void PlatformTest::captionReadsBackAtOnceAndPaintsOnceAFrame_data()
{
    QTest::addColumn<QStringList>("captions"); // set in this order between two frames

    QStringList counts;
    for (int count = 1; count <= 1000; ++count) counts << QString::number(count);
    QTest::newRow("a tally counted up") << counts;
    QTest::newRow("longer, then shorter texts") << QStringList{
        QString::fromUtf8("Финишное время: 16.12.2026 01:02:03. Прошло: 0:00:01, Осталось: 0:10:00"),
        QString::fromUtf8("Финишное время: 16.12.2026 1:02:03. Прошло: 0:00:02, Осталось: 0:09:59"), QStringLiteral("7"),
        QStringLiteral("12 | 5 | ")};
    // Still one paint: the first of the 50 replaces the caption the test starts with, and the
    // others change nothing.
    QTest::newRow("the same text again and again") << QStringList(50, QStringLiteral("3 | 4 | "));
}

void PlatformTest::statusBarsLastPanelHoldsItsText_data()
{
    QTest::addColumn<int>("barWidth");
    QTest::addColumn<int>("firstPanelWidth"); // as laid out
    QTest::newRow("room for both") << 900 << 600;
    // -1 leaves the first panel's width unchecked, as it has to give way here by an amount that
    // depends on the font.
    QTest::newRow("narrower than the first panel's width") << 500 << -1;
}

// Where the bar is too narrow for both, the first panel gives way: the last one
// always shows its whole text.
void PlatformTest::statusBarsLastPanelHoldsItsText()
{
    QFETCH(int, barWidth);
    QFETCH(int, firstPanelWidth);
    TForm form;
    auto* statusBar = new TStatusBar(&form, 600);
    statusBar->SetPanelText(0, AnsiString::fromUtf8("Проверяемое число: 1.53249554086589E54 / n = 180"));
    const AnsiString workers = AnsiString::fromUtf8("Активных ядер: 64");
    statusBar->SetPanelText(1, workers);
    statusBar->setGeometry(0, 0, barWidth, 19);
    form.resize(barWidth, 19);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The panels are told apart by their place in the list, so this relies on the bar creating
    // them in panel order.
    const QList<TStaticText*> panels = statusBar->findChildren<TStaticText*>();
    QCOMPARE(panels.size(), 2);
    // Retried while events run, since the panels may get their final widths after the window is
    // shown.
    QTRY_VERIFY(panels[1]->width() >= panels[1]->fontMetrics().horizontalAdvance(workers.toQString()));
    QCOMPARE(panels[1]->geometry().right(), barWidth - 1);
    if (firstPanelWidth > 0) QCOMPARE(panels[0]->width(), firstPanelWidth);
}

// Every caption set reads back at once; none is painted until the event loop runs
// (nor by a repaint at once of another control), and then one paint shows the
// latest. A change after that paint is painted again.
void PlatformTest::captionReadsBackAtOnceAndPaintsOnceAFrame()
{
    QFETCH(QStringList, captions);
    TForm form;
    auto* caption = new CountedCaption(&form, "Не найдено"_a);
    auto* statusBar = new TStatusBar(&form, 100);
    statusBar->setGeometry(0, 30, 300, 19);
    auto* gauge = new TCGauge(&form);
    gauge->setGeometry(0, 50, 300, 16);
    form.resize(300, 70);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_VERIFY(caption->paints > 0);
    // A new window may be painted more than once. Waiting until that has settled keeps those
    // paints out of the count that starts below.
    QTest::qWait(4 * kFrameMs); // the paints that follow a window's first show

    const int before = caption->paints;
    for (const QString& text : captions) {
        caption->SetCaption(AnsiString::fromQString(text));
        statusBar->SetPanelText(1, AnsiString::fromQString(text));
        // No events run inside this loop, so the text read back can come just from what was
        // stored, not from a paint.
        QCOMPARE(caption->text(), text);
        QCOMPARE(statusBar->PanelText(1).toQString(), text);
    }
    // A changed value gives the gauge something to draw. Its immediate repaint must not carry the
    // form's other pending changes along with it.
    gauge->SetProgress(gauge->Progress() + 1);
    gauge->Refresh(); // paints the gauge alone
    QCOMPARE(caption->paints, before);
    // Runs the event loop until the paint arrives. The wait after it lets a second, surplus paint
    // show up, and the count must still be one higher.
    QTRY_COMPARE(caption->paints, before + 1);
    QCOMPARE(caption->painted.toQString(), captions.last());
    QTest::qWait(4 * kFrameMs);
    QCOMPARE(caption->paints, before + 1);

    // Shows that merging has not left the caption stuck: a change in a later frame brings exactly
    // one more paint, with the new text.
    caption->SetCaption("Не найдено"_a);
    QTRY_COMPARE(caption->paints, before + 2);
    QCOMPARE(caption->painted, "Не найдено"_a);
}

// Supplies main() with the QApplication these widgets need, and runs the slots in the order they
// are declared.
QTEST_MAIN(PlatformTest)
#include "tst_platform.moc"
