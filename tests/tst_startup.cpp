/*
 * Checks what avoidOpenGl leaves in QT_XCB_GL_INTEGRATION for a given host system and a value the
 * user may have set before. Each data row puts the variable in its starting state, calls the
 * function, then compares both whether the variable is set and what it holds.
 */
#include "ui/startup.h"

#include <QtTest>

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void openGlIntegration_data();
    void openGlIntegration();
};

void TestStartup::openGlIntegration_data()
{
    QTest::addColumn<bool>("windows");
    QTest::addColumn<bool>("userSet");
    QTest::addColumn<QByteArray>("userValue");
    QTest::addColumn<bool>("setAfter");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("unset: none") << false << false << QByteArray() << true << QByteArray("none");
    QTest::newRow("the user's choice is kept")
        << false << true << QByteArray("xcb_egl") << true << QByteArray("xcb_egl");
    // Only setAfter tells this row from an unset variable, since qgetenv gives an empty array for
    // both.
    QTest::newRow("set empty by the user is kept") << false << true << QByteArray() << true << QByteArray();
    QTest::newRow("windows: left unset") << true << false << QByteArray() << false << QByteArray();
    QTest::newRow("windows: the user's choice is kept")
        << true << true << QByteArray("xcb_glx") << true << QByteArray("xcb_glx");
}

void TestStartup::openGlIntegration()
{
    QFETCH(bool, windows);
    QFETCH(bool, userSet);
    QFETCH(QByteArray, userValue);
    QFETCH(bool, setAfter);
    QFETCH(QByteArray, after);

    if (userSet && userValue.isEmpty() && hostSystem() == HostSystem::Windows)
        QSKIP("Windows keeps no empty variable in the environment");
    const char name[] = "QT_XCB_GL_INTEGRATION";
    // The variable may come from the shell that runs the test, so a row without userSet must
    // remove it first.
    qunsetenv(name);
    if (userSet)
        qputenv(name, userValue);
    avoidOpenGl(windows ? HostSystem::Windows : HostSystem::Other);
    QCOMPARE(qEnvironmentVariableIsSet(name), setAfter);
    QCOMPARE(qgetenv(name), after);
    qunsetenv(name);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
