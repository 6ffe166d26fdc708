#include "storage/datafile.h"
#include "ui/prompts.h"
#include "ui/singleinstance.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <QtTest>

// Two starts on one folder meet through the lock file and the local socket.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void serverName_data();
    void serverName();
    void laterStartRaisesTheWindow();
    void laterStartRaisesABoxAskedBeforeTheWindow();
    void lockOfAnEndedProcessIsTakenOver();
    void holderThatDoesNotAnswer();
    void unwritableFolderIsNamedInABox();
};

void TestSingleInstance::serverName_data()
{
    QTest::addColumn<QString>("one");
    QTest::addColumn<QString>("other");
    QTest::addColumn<int>("system");
    QTest::addColumn<bool>("same");
    const QString base = QDir::tempPath() + QStringLiteral("/hkform-name");
    const int windows = int(HostSystem::Windows);
    const int other = int(HostSystem::Other);
    QTest::newRow("trailing slash") << base << base + "/" << other << true;
    QTest::newRow("through ..") << base << base + "/sub/.." << other << true;
    QTest::newRow("another folder") << base << base + "2" << other << false;
    QTest::newRow("case on Windows") << "C:/Apps/Form"
                                     << "c:/apps/FORM" << windows << true;
    QTest::newRow("case elsewhere") << "/apps/form"
                                    << "/apps/Form" << other << false;
}

void TestSingleInstance::serverName()
{
    QFETCH(QString, one);
    QFETCH(QString, other);
    QFETCH(int, system);
    QFETCH(bool, same);
    const QString a = SingleInstance::serverName(one, HostSystem(system));
    const QString b = SingleInstance::serverName(other, HostSystem(system));
    QCOMPARE(a == b, same);
    // Also a file name in the temporary folder and a pipe name on Windows.
    QVERIFY2(QRegularExpression(QStringLiteral("^[a-z0-9-]{1,60}$")).match(a).hasMatch(), qPrintable(a));
}

// The later start runs in a thread of its own, as it would in a process of
// its own, while this thread's event loop serves the holder.
void TestSingleInstance::laterStartRaisesTheWindow()
{
    QTemporaryDir dir;
    SingleInstance holder(dir.path());
    QString error;
    QCOMPARE(holder.claim(&error), SingleInstance::Outcome::First);
    QWidget window;
    window.showMinimized();
    holder.raiseOnRequest(&window);

    SingleInstance::Outcome later = SingleInstance::Outcome::First;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        SingleInstance start(dir.path());
        QString reason;
        later = start.claim(&reason, 2000);
    }));
    thread->start();
    QTRY_VERIFY_WITH_TIMEOUT(thread->isFinished(), 10000);
    QCOMPARE(later, SingleInstance::Outcome::HandedOver);
    QVERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
}

// The draft question and a failed load are asked while the window is still
// being built: a later start brings that box forward.
void TestSingleInstance::laterStartRaisesABoxAskedBeforeTheWindow()
{
    QTemporaryDir dir;
    SingleInstance holder(dir.path());
    QString error;
    QCOMPARE(holder.claim(&error), SingleInstance::Outcome::First);
    QMessageBox box(QMessageBox::Question, QStringLiteral("恢复草稿"), QStringLiteral("?"));
    box.setModal(true);
    box.show();
    QWidget other;
    other.show();
    other.activateWindow();
    if (!QTest::qWaitForWindowActive(&other))
        QSKIP("This platform lets no other window of the program take the activation from a modal box.");

    std::unique_ptr<QThread> thread(QThread::create([&] {
        SingleInstance start(dir.path());
        QString reason;
        start.claim(&reason, 2000);
    }));
    thread->start();
    QTRY_VERIFY_WITH_TIMEOUT(thread->isFinished(), 10000);
    QTRY_COMPARE(QApplication::activeWindow(), &box);
}

// A lock whose process has ended (killed, say) is stale; the folder is free.
void TestSingleInstance::lockOfAnEndedProcessIsTakenOver()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(SingleInstance::lockFileName());
    QProcess ended;
    ended.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
    QVERIFY(ended.waitForStarted());
    const qint64 deadPid = ended.processId();
    QVERIFY(ended.waitForFinished());

    // A lock in this Qt's own format, with the ended process as its holder.
    QByteArray content;
    {
        QLockFile own(path);
        QVERIFY(own.tryLock(0));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        content = file.readAll();
    }
    QList<QByteArray> lines = content.split('\n');
    QCOMPARE(lines.first(), QByteArray::number(QCoreApplication::applicationPid()));
    lines.first() = QByteArray::number(deadPid);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(lines.join('\n'));
    file.close();

    SingleInstance start(dir.path());
    QString error;
    QCOMPARE(start.claim(&error, 0), SingleInstance::Outcome::First);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
}

void TestSingleInstance::holderThatDoesNotAnswer()
{
    QTemporaryDir dir;
    QLockFile held(dir.filePath(SingleInstance::lockFileName()));
    QVERIFY(held.tryLock(0));
    SingleInstance start(dir.path());
    QString error;
    QCOMPARE(start.claim(&error, 300), SingleInstance::Outcome::Failed);
    QVERIFY2(error.contains(QStringLiteral("另一个窗口")), qPrintable(error));
    QVERIFY(held.isLocked());
}

void TestSingleInstance::unwritableFolderIsNamedInABox()
{
#ifdef Q_OS_LINUX
    // Not even root may create a file in /sys.
    const QString folder = QStringLiteral("/sys");
    QStringList shown;
    Prompts::setMessageHook([&](Prompts::Kind kind, const QString &title, const QString &text) {
        QCOMPARE(kind, Prompts::Kind::Critical);
        shown << title << text;
    });
    SingleInstance start(folder);
    const SingleInstance::Outcome outcome = start.claimOrExplain();
    Prompts::setMessageHook({});
    QCOMPARE(outcome, SingleInstance::Outcome::Failed);
    QCOMPARE(shown.value(0), QStringLiteral("无法启动"));
    QVERIFY2(shown.value(1).contains(QStringLiteral("：\n/sys\n")), qPrintable(shown.value(1)));
    QVERIFY2(shown.value(1).contains(unwritableFolderAdvice()), qPrintable(shown.value(1)));
#else
    QSKIP("needs a folder that not even an administrator can write");
#endif
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
