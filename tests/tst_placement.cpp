// Where the window opens: on the offscreen platform's one screen, whose size each
// run of this test sets (tests/screens/). The whole window, frame included, lies
// in the screen's available area; it stays at its design position wherever that
// keeps it there.
#include "platform/Application.h"
#include "FormFixture.h"

#include <QScreen>

class PlacementTest : public QObject {
    Q_OBJECT
private slots:
    void windowOpensWhollyOnTheScreen();
};

void PlacementTest::windowOpensWhollyOnTheScreen()
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    FormFixture form;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.form()));
    const QRect frame = form->frameGeometry();
    QVERIFY2(frame.size().width() > form->width(), "the frame has margins on this platform");
    QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                                                       .arg(frame.x()).arg(frame.y()).arg(frame.width())
                                                       .arg(frame.height()).arg(available.width()).arg(available.height())));
    if (available.contains(QRect(QPoint(580, 379), frame.size())))
        QCOMPARE(frame.topLeft(), QPoint(580, 379));
}

int main(int argc, char* argv[])
{
    TApplication application(argc, argv);
    PlacementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_placement.moc"
