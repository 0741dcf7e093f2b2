// Whole passes past the extended range, through the window: from n = 65 on the
// extended Number is 2^n, yet the workers search the exact 2^n − 1, record its
// divisors with their cofactors rounded to doubles, and the verdicts follow.
#include "FormFixture.h"

#include <algorithm>

class ScanPassTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useCLocale(); }

    void passOfTheExactCandidate_data();
    void passOfTheExactCandidate();
};

void ScanPassTest::passOfTheExactCandidate_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("k");
    QTest::addColumn<QList<Extended>>("recorded"); // every worker's entries, ascending
    QTest::addColumn<QString>("verdict");

    const QString perfect = QString::fromUtf8(") - совершенное число!");
    // 2^61 − 1 is prime: only the divisor 1, its cofactor dropped as the candidate.
    const QList<Extended> prime61{1};
    // 2^65 − 1 = 31 · 8191 · 145295143558111; the cofactor of 31 is recorded as its
    // double, 33 below the exact 1190112520884487201.
    const QList<Extended> composite65{1, 31, 8191, 253921, 145295143558111, 4504149450301441, 1190112520884487168};
    // 2^67 − 1 = 193707721 · 761838257287.
    const QList<Extended> composite67{1, 193707721, 761838257287};
    for (int k : {1, 2}) {
        QTest::addRow("n=61 k=%d", k) << 61 << k << prime61 << QString("( n=61 ") + perfect;
        QTest::addRow("n=65 k=%d", k) << 65 << k << composite65 << QString::fromUtf8("Cобств. делителей 7.");
        QTest::addRow("n=67 k=%d", k) << 67 << k << composite67 << QString::fromUtf8("Cобств. делителей 3.");
    }
}

void ScanPassTest::passOfTheExactCandidate()
{
    QFETCH(int, n);
    QFETCH(int, k);
    QFETCH(QList<Extended>, recorded);
    QFETCH(QString, verdict);
    FormFixture form;
    QVERIFY(form.runOnePass(n, k));

    QList<Extended> entries;
    Extended sum = 0;
    for (int i = 0; i < k; ++i) {
        const ThreadClass* worker = form->Threads[i];
        for (std::uint32_t j = 0; j < worker->Delitel_Count; ++j) entries << worker->Delitel[j];
        sum += worker->Delitel_Sum;
    }
    std::ranges::sort(entries);
    QCOMPARE(entries, recorded);
    Extended expectedSum = 0;
    for (const Extended value : recorded) expectedSum += value;
    QCOMPARE(sum, expectedSum);
    QCOMPARE(form->All_Delitel_Count.load(), static_cast<int>(recorded.size()));
    const QString completedLine = form->Result_Str.toQString();
    QVERIFY2(completedLine.contains(verdict), qPrintable(completedLine));
    QVERIFY(form.log().contains(completedLine));
}

QTEST_MAIN(ScanPassTest)
#include "tst_scanpass.moc"
