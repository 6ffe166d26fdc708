/*
 * Checks the arithmetic that fits a window of a wanted size into a work area, and that moves a
 * frame back inside one. Qt Test runs each test slot once per row of the _data slot named after
 * it, with literal rectangles going in and coming out. No window is opened, so the results do not
 * depend on the machine's screen.
 */
#include "ui/screenfit.h"

#include <QtTest>

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
// QMargins is not a built-in meta-type in Qt 5.
Q_DECLARE_METATYPE(QMargins)
#endif

// The window's size and place on the work area of its screen.
class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void fittedGeometry_data();
    void fittedGeometry();
    void keptOnScreen_data();
    void keptOnScreen();
};

void TestScreenFit::fittedGeometry_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("expected");
    // Left, top, right, bottom: this frame adds 2 to the width and 24 to the height. In the first
    // row the framed window is 1282 × 844, so the frame starts at (1920 - 1282) / 2 = 319 and the
    // window inside it at 320; downwards it is 98 + 20 = 118.
    const QMargins openbox(1, 20, 1, 4);
    // Work areas in the device-independent pixels Qt reports: a 1600 × 1000
    // screen at 150 % offers 1067 × 667 of them, at 200 % 800 × 500.
    QTest::newRow("1920x1080, task bar below") << QRect(0, 0, 1920, 1040) << openbox << QRect(320, 118, 1280, 820);
    QTest::newRow("1920x1080, no frame known yet")
        << QRect(0, 0, 1920, 1040) << QMargins() << QRect(320, 110, 1280, 820);
    // Only the side that lacks room shrinks: 728 - 24 leaves a height of 704, while the width
    // stays 1280.
    QTest::newRow("1366x768, task bar below") << QRect(0, 0, 1366, 728) << openbox << QRect(43, 20, 1280, 704);
    QTest::newRow("1366x768, task bar above") << QRect(0, 30, 1366, 738) << QMargins() << QRect(43, 30, 1280, 738);
    QTest::newRow("1280x720 exactly as wide") << QRect(0, 0, 1280, 720) << QMargins() << QRect(0, 0, 1280, 720);
    QTest::newRow("800x600") << QRect(0, 0, 800, 600) << openbox << QRect(1, 20, 798, 576);
    QTest::newRow("1600x1000 at 150 %") << QRect(0, 0, 1067, 667) << openbox << QRect(1, 20, 1065, 643);
    QTest::newRow("1600x1000 at 200 %") << QRect(0, 0, 800, 500) << openbox << QRect(1, 20, 798, 476);
    // Centring counts from the area's own origin: 1968 + (1872 - 1280) / 2 = 2264.
    QTest::newRow("second screen, task bar at its left")
        << QRect(1968, 0, 1872, 1080) << QMargins() << QRect(2264, 130, 1280, 820);
    QTest::newRow("room for the window but not its frame")
        << QRect(0, 0, 1280, 820) << openbox << QRect(1, 20, 1278, 796);
}

void TestScreenFit::fittedGeometry()
{
    QFETCH(QRect, available);
    QFETCH(QMargins, frame);
    QFETCH(QRect, expected);
    // Without the :: the slot of the same name would hide the free function.
    const QRect geometry = ::fittedGeometry(available, QSize(1280, 820), frame);
    QCOMPARE(geometry, expected);
    QVERIFY(available.contains(geometry.marginsAdded(frame)));
}

void TestScreenFit::keptOnScreen_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("expected");
    // A 1920 x 1080 screen at 200 %, its task bar below.
    QTest::newRow("within") << QRect(100, 50, 400, 300) << QRect(100, 50, 400, 300);
    // The bottom would lie at 301 + 400 = 701, past 520, so the frame moves up to 520 - 400 = 120.
    QTest::newRow("the print dialog unfolded downwards") << QRect(463, 301, 396, 400) << QRect(463, 120, 396, 400);
    QTest::newRow("past the right and the top") << QRect(800, -30, 300, 200) << QRect(660, 0, 300, 200);
    // No move fits 600 into 520, so here the height is cut too.
    QTest::newRow("taller than the area") << QRect(10, 10, 300, 600) << QRect(10, 0, 300, 520);
}

void TestScreenFit::keptOnScreen()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, expected);
    QCOMPARE(::keptOnScreen(QRect(0, 0, 960, 520), frame), expected);
}

QTEST_GUILESS_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
