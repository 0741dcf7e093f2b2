// The text type, number and time formatting, and the log's line model.
#include "AnsiString.h"
#include "Exception.h"
#include "Form.h"
#include "Gauge.h"
#include "Memo.h"
#include "OrvalisThread.h"
#include "SysUtils.h"

#include <QLocale>
#include <QtTest>

#include <cmath>

namespace {

constexpr double kSecond = 1.0 / 86400;

// Counts its paints.
class PaintCounter : public QWidget {
public:
    explicit PaintCounter(QWidget* parent) : QWidget(parent) { resize(40, 20); }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

Extended twoTo(int n)
{
    return std::ldexp(static_cast<Extended>(1), n);
}

} // namespace

class PlatformTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale::c()); }

    void textIsHeldInCodePage1251();
    void floatToStr_data();
    void floatToStr();
    void floatToStrUsesTheLocaleSeparator();
    void strToIntRejectsWhatIsNotAnInteger_data();
    void strToIntRejectsWhatIsNotAnInteger();
    void timeToStrShowsThePartBeyondWholeDays_data();
    void timeToStrShowsThePartBeyondWholeDays();
    void progressPercent_data();
    void progressPercent();
    void memoLines_data();
    void memoLines();
    void gaugeClampsItsProgress_data();
    void gaugeClampsItsProgress();
    void nowIsTheLocalDateAndTime();
    void formPaintsEveryChangeAndABurstOnce();
};

void PlatformTest::textIsHeldInCodePage1251()
{
    const AnsiString word = "Cобств. Ёё№"_a;
    QCOMPARE(static_cast<unsigned char>(word.bytes()[0]), 0x43);
    QCOMPARE(static_cast<unsigned char>(word.bytes()[1]), 0xEE); // о
    QCOMPARE(word.length(), std::size_t(11));
    QCOMPARE(word.toQString(), QString::fromUtf8("Cобств. Ёё№"));
    QCOMPARE(AnsiString::fromQString(word.toQString()), word);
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
    QTest::newRow("n=49 candidate, 15 digits fixed") << twoTo(49) - 1 << "562949953421311";
    QTest::newRow("n=50 candidate") << twoTo(50) - 1 << "1.12589990684262E15";
    QTest::newRow("n=64 candidate") << twoTo(64) - 1 << "1.84467440737096E19";
    QTest::newRow("n=130 candidate") << twoTo(130) << "1.36112946768375E39";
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
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QCOMPARE(FloatToStr(twoTo(64) - 1).toQString(), QStringLiteral("1,84467440737096E19"));
    QCOMPARE(FloatToStr(0.5L).toQString(), QStringLiteral("0,5"));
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
    QTest::newRow("too large") << "99999999999" << false << 0;
}

void PlatformTest::strToIntRejectsWhatIsNotAnInteger()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    try {
        QCOMPARE(StrToInt(AnsiString::fromQString(text)), value);
        QVERIFY(valid);
    } catch (const Exception& error) {
        QVERIFY(!valid);
        QVERIFY(error.Message().toQString().contains(QStringLiteral("is not a valid integer value")));
    }
}

// The remaining-time column of the progress display, with 60 s elapsed.
void PlatformTest::timeToStrShowsThePartBeyondWholeDays_data()
{
    QTest::addColumn<int>("q");
    QTest::addColumn<double>("leftSeconds");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("finishDay"); // of day 1 (31 Dec 1899) plus the remaining time
    QTest::newRow("q=0") << 0 << 6000000.0 << "10:40:00" << "10 Mar 1900";
    QTest::newRow("q=1") << 1 << 99 / 1.001 * 60 << "01:38:54" << "31 Dec 1899";
    QTest::newRow("q=50") << 50 << 50 / 50.001 * 60 << "00:00:59" << "31 Dec 1899";
    QTest::newRow("q=100") << 100 << 0.0 << "00:00:00" << "31 Dec 1899";
}

void PlatformTest::timeToStrShowsThePartBeyondWholeDays()
{
    QFETCH(int, q);
    QFETCH(double, leftSeconds);
    QFETCH(QString, shown);
    QFETCH(QString, finishDay);
    const TDateTime left = ThreadClass::LeftTimeFor(q, 60 * kSecond);
    QVERIFY(std::fabs(left / kSecond - leftSeconds) < 1e-6);
    QCOMPARE(TimeToStr(left).toQString(), shown);
    QCOMPARE(DateTimeToStr(1 + left).toQString(), finishDay + QLatin1Char(' ') + shown);
}

void PlatformTest::progressPercent_data()
{
    QTest::addColumn<Extended>("t");
    QTest::addColumn<Extended>("s");
    QTest::addColumn<Extended>("e");
    QTest::addColumn<int>("percent");
    QTest::newRow("T=53 of (0,99]") << Extended(53) << Extended(0) << Extended(99) << 52;
    QTest::newRow("T=59 of (0,99]") << Extended(59) << Extended(0) << Extended(99) << 58;
    QTest::newRow("T=50 of (0,99]") << Extended(50) << Extended(0) << Extended(99) << 50;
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
    QTest::newRow("empty log") << "" << QStringList{"x"};
    QTest::newRow("one line") << "a" << QStringList{"x"};
    QTest::newRow("two lines") << "a\nb" << QStringList{"a", "x"};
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

void PlatformTest::gaugeClampsItsProgress_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("readBack");
    QTest::newRow("inside") << 52 << 52;
    QTest::newRow("full") << 100 << 100;
    QTest::newRow("below the range") << -3 << 0;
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

void PlatformTest::nowIsTheLocalDateAndTime()
{
    const QDateTime local = QDateTime::currentDateTime();
    const TDateTime now = Now();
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
    auto* widget = new PaintCounter(&form);
    form.resize(100, 50);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_VERIFY(widget->paints > 0);

    for (int change = 0; change < 3; ++change) {
        QTest::qWait(40);
        const int before = widget->paints;
        widget->update();
        QTRY_VERIFY(widget->paints > before);
    }

    QTest::qWait(40);
    const int before = widget->paints;
    for (int change = 0; change < 100; ++change) {
        widget->update();
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY(widget->paints > before);
    QTest::qWait(40);
    QVERIFY2(widget->paints - before < 50, qPrintable(QString::number(widget->paints - before)));
}

QTEST_MAIN(PlatformTest)
#include "tst_platform.moc"
