#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Starts a small program that finds its folder as the form does, in every
// way a person or a desktop starts a program.
class TestAppDir : public QObject
{
    Q_OBJECT

private slots:
    void sameFolderHoweverStarted_data();
    void sameFolderHoweverStarted();
};

void TestAppDir::sameFolderHoweverStarted_data()
{
    QTest::addColumn<QString>("workingFolder");
    // Put at the front of PATH for the row; empty leaves PATH as it is.
    QTest::addColumn<QString>("pathFolder");
    QTest::addColumn<QString>("command");

    // {probe} is the program in its install folder {install}; {tmp}/bin holds a
    // link to it as ~/bin would, {tmp}/linked is a link to the install folder.
    QTest::newRow("absolute path") << "{tmp}"
                                   << ""
                                   << "{probe}";
    QTest::newRow("relative path from another folder") << "{tmp}"
                                                       << ""
                                                       << "{relative}";
    QTest::newRow("dot slash in its own folder") << "{install}"
                                                 << ""
                                                 << "./appdirprobe";
    // The command has no slash, so the shell has to search PATH for it.
    QTest::newRow("through PATH") << "{tmp}"
                                  << "{install}"
                                  << "appdirprobe";
    QTest::newRow("link by absolute path") << "/"
                                           << ""
                                           << "{tmp}/bin/hkjobform";
    QTest::newRow("link by relative path") << "{tmp}"
                                           << ""
                                           << "bin/hkjobform";
    QTest::newRow("link through PATH") << "{tmp}"
                                       << "{tmp}/bin"
                                       << "hkjobform";
    // Two links have to be followed here: chain/hkjobform leads to bin/hkjobform, and that to the
    // probe.
    QTest::newRow("link to a link") << "{tmp}"
                                    << ""
                                    << "{tmp}/chain/hkjobform";
    QTest::newRow("through a linked folder") << "{tmp}"
                                             << ""
                                             << "{tmp}/linked/appdirprobe";
}

void TestAppDir::sameFolderHoweverStarted()
{
    QFETCH(QString, workingFolder);
    QFETCH(QString, pathFolder);
    QFETCH(QString, command);
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString tmp = QDir(dir.path()).canonicalPath();
    const QString probe = QFileInfo(HK_APPDIR_PROBE).canonicalFilePath();
    const QString install = QFileInfo(probe).path();
    QVERIFY(QDir(tmp).mkpath("bin") && QDir(tmp).mkpath("chain"));
    QVERIFY(QFile::link(probe, tmp + "/bin/hkjobform"));
    QVERIFY(QFile::link(tmp + "/bin/hkjobform", tmp + "/chain/hkjobform"));
    QVERIFY(QFile::link(install, tmp + "/linked"));
    const auto fill = [&](QString text) {
        return text.replace("{relative}", QDir(tmp).relativeFilePath(probe))
            .replace("{probe}", probe)
            .replace("{install}", install)
            .replace("{tmp}", tmp);
    };

    // The shell starts the program as a terminal does: argv[0] as typed, found through PATH.
    QProcess shell;
    shell.setWorkingDirectory(fill(workingFolder));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!pathFolder.isEmpty())
        environment.insert("PATH", fill(pathFolder) + ':' + environment.value("PATH"));
    shell.setProcessEnvironment(environment);
    // Quoted, as a terminal's completion quotes a path with spaces.
    const QString word = fill(command).replace('\'', "'\\''");
    shell.start("/bin/sh", {"-c", "exec '" + word + "'"});
    QVERIFY(shell.waitForFinished(30000));
    QCOMPARE(shell.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), install);
#else
    Q_UNUSED(workingFolder);
    Q_UNUSED(pathFolder);
    Q_UNUSED(command);
    QSKIP("starts through a shell, PATH and symbolic links are tried on Linux; the Windows zip test starts the "
          "program from another folder");
#endif
}

// No row needs a window, so the test runs without a display.
QTEST_GUILESS_MAIN(TestAppDir)
#include "tst_appdir.moc"
