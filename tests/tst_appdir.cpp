#include "ui/appdir.h"

#include <QtTest>

class TestAppDir : public QObject
{
    Q_OBJECT

private slots:
    void folderOfProgram_data();
    void folderOfProgram();
};

void TestAppDir::folderOfProgram_data()
{
    QTest::addColumn<QString>("argv0");
    QTest::addColumn<QString>("cwd");
    QTest::addColumn<QString>("reportedExe");
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("expected");

    const QString exe = "/opt/form/bin/hkjobform";
    QTest::newRow("absolute") << "/opt/form/hkjobform"
                              << "/home/u" << exe << false << "/opt/form";
    QTest::newRow("relative from another folder") << "../apps/form/hkjobform"
                                                  << "/home/u/docs" << exe << false << "/home/u/apps/form";
    QTest::newRow("dot slash") << "./hkjobform"
                               << "/srv/form" << exe << false << "/srv/form";
    QTest::newRow("normalised") << "/opt/./form//x/../hkjobform"
                                << "/" << exe << false << "/opt/form";
    QTest::newRow("in the root folder") << "/hkjobform"
                                        << "/tmp" << exe << false << "/";
    // Found through PATH: argv0 names no folder, so the working directory would be wrong.
    QTest::newRow("bare name uses the system's path") << "hkjobform"
                                                      << "/home/u" << exe << false << "/opt/form/bin";
    QTest::newRow("symlinked program keeps argv0's folder") << "/usr/local/bin/hkjobform"
                                                            << "/" << exe << false << "/usr/local/bin";

    QTest::newRow("windows absolute") << "C:\\Apps\\Form\\hkjobform.exe"
                                      << "D:/work"
                                      << "C:/x/y.exe" << true << "C:/Apps/Form";
    QTest::newRow("windows relative") << "..\\Form\\hkjobform.exe"
                                      << "C:\\Users\\u\\Apps"
                                      << "C:/x/y.exe" << true << "C:/Users/u/Form";
    QTest::newRow("windows drive root") << "C:\\hkjobform.exe"
                                        << "D:/"
                                        << "C:/x/y.exe" << true << "C:/";
    QTest::newRow("windows root-relative") << "\\Apps\\Form\\hkjobform.exe"
                                           << "C:\\Users\\u"
                                           << "C:/x/y.exe" << true << "C:/Apps/Form";
    QTest::newRow("windows root-relative on a share") << "\\Apps\\hkjobform.exe"
                                                      << "//server/share/Users/u"
                                                      << "C:/x/y.exe" << true << "//server/share/Apps";
    QTest::newRow("windows bare name") << "hkjobform.exe"
                                       << "C:/Users/u"
                                       << "C:\\Program Files\\Form\\hkjobform.exe" << true << "C:/Program Files/Form";
    QTest::newRow("backslash is a file name character elsewhere") << "a\\b"
                                                                  << "/home/u" << exe << false << "/opt/form/bin";
}

void TestAppDir::folderOfProgram()
{
    QFETCH(QString, argv0);
    QFETCH(QString, cwd);
    QFETCH(QString, reportedExe);
    QFETCH(bool, windows);
    QFETCH(QString, expected);
    QCOMPARE(applicationDir(argv0, cwd, reportedExe, windows ? HostSystem::Windows : HostSystem::Other), expected);
}

QTEST_GUILESS_MAIN(TestAppDir)
#include "tst_appdir.moc"
