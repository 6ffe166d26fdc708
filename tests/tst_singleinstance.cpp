#include "platform.h"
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

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

// Two starts on one folder meet through the lock file and the local socket.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void serverName_data();
    void serverName();
    void laterStartRaisesTheWindow_data();
    void laterStartRaisesTheWindow();
    void laterStartRaisesABoxAskedBeforeTheWindow();
    void staleLockIsTakenOver_data();
    void staleLockIsTakenOver();
    void holderThatDoesNotAnswer_data();
    void holderThatDoesNotAnswer();
    void lockPlaceThatIsNoFileIsNamedInABox_data();
    void lockPlaceThatIsNoFileIsNamedInABox();
    void unwritableFolderIsGuardedByTheSocket();

private:
    QByteArray tmpdir;
};

namespace {

// The later start runs in a thread of its own, as it would in a process of
// its own, while this thread's event loop serves the holder.
SingleInstance::Outcome laterStart(const QString &folder)
{
    SingleInstance::Outcome later = SingleInstance::Outcome::First;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        SingleInstance start(folder);
        QString reason;
        later = start.claim(&reason, 2000);
    }));
    thread->start();
    // QTRY_ cannot return a value from here.
    QDeadlineTimer deadline(10000);
    while (!thread->isFinished() && !deadline.hasExpired())
        QTest::qWait(20);
    if (!thread->wait(1))
        qFatal("the later start did not end");
    return later;
}

QByteArray lockContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestSingleInstance::initTestCase()
{
    tmpdir = qgetenv("TMPDIR");
}

void TestSingleInstance::cleanup()
{
    Prompts::setMessageHook({});
    Prompts::setAskHook({});
    if (tmpdir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpdir);
}

void TestSingleInstance::serverName_data()
{
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("same");
    // {dir} is a folder; {dir}2 another one beside it, {link} a link to {dir}.
    QTest::newRow("trailing slash") << "{dir}/" << true;
    QTest::newRow("through ..") << "{dir}/sub/.." << true;
    QTest::newRow("another folder") << "{dir}2" << false;
    if (hostSystem() == HostSystem::Windows)
        QTest::newRow("other letter case") << "{DIR}" << true;
    else
        QTest::newRow("through a symbolic link") << "{link}" << true;
}

void TestSingleInstance::serverName()
{
    QFETCH(QString, other);
    QFETCH(bool, same);
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("form"));
    QVERIFY(QDir().mkpath(dir + "/sub") && QDir().mkpath(dir + "2"));
    QFile::link(dir, tmp.filePath(QStringLiteral("link")));
    other.replace("{dir}", dir).replace("{DIR}", dir.toUpper()).replace("{link}", tmp.filePath("link"));

    const QString a = SingleInstance::serverName(dir);
    const QString b = SingleInstance::serverName(other);
    QVERIFY(!a.isEmpty() && !b.isEmpty());
    QCOMPARE(a == b, same);
    // Short enough for a Unix socket's address whatever the environment says.
    QVERIFY2(a.size() < 100, qPrintable(a));
    qputenv("TMPDIR", QDir(tmp.path()).filePath(QString(150, QLatin1Char('t'))).toUtf8());
    QCOMPARE(SingleInstance::serverName(dir), a);
}

void TestSingleInstance::laterStartRaisesTheWindow_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("as it is") << "";
    // The later start's temporary folder is long and another: the socket is not there.
    QTest::newRow("another TMPDIR") << "tmpdir";
#ifndef Q_OS_WIN
    // Windows lets no one delete or touch the lock while its window has it open.
    // The window's socket still answers: no second window on the same files.
    QTest::newRow("lock file deleted") << "deleted";
    // Held for hours by a live window, the lock is never taken from it.
    QTest::newRow("lock hours old") << "old";
#endif
}

void TestSingleInstance::laterStartRaisesTheWindow()
{
    QFETCH(QString, meanwhile);
    QTemporaryDir dir;
    SingleInstance holder(dir.path());
    QString error;
    QCOMPARE(holder.claim(&error), SingleInstance::Outcome::First);
    QVERIFY(holder.holdsLock() && holder.isListening());
    QWidget window;
    window.showMinimized();
    holder.raiseOnRequest(&window);

    const QString lock = dir.filePath(SingleInstance::lockFileName());
    if (meanwhile == "tmpdir") {
        QVERIFY(QDir(dir.path()).mkpath(QString(120, QLatin1Char('t'))));
        qputenv("TMPDIR", dir.filePath(QString(120, QLatin1Char('t'))).toUtf8());
    } else if (meanwhile == "deleted") {
        QVERIFY(QFile::remove(lock));
    } else if (meanwhile == "old") {
        QFile file(lock);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-5 * 3600), QFileDevice::FileModificationTime));
    }
    const QByteArray before = lockContent(lock);

    QCOMPARE(laterStart(dir.path()), SingleInstance::Outcome::HandedOver);
    QTRY_VERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
    QCOMPARE(lockContent(lock), before);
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

    QCOMPARE(laterStart(dir.path()), SingleInstance::Outcome::HandedOver);
    QTRY_COMPARE(QApplication::activeWindow(), &box);
}

void TestSingleInstance::staleLockIsTakenOver_data()
{
    QTest::addColumn<QByteArray>("content");
    QProcess ended;
    ended.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
    ended.waitForStarted();
    const qint64 deadPid = ended.processId();
    ended.waitForFinished();
    const QByteArray app = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();

    // In the format of Qt's lock files: process id, program, host.
    QTest::newRow("process ended") << QByteArray::number(deadPid) + "\n" + app + "\n\n";
    // A killed holder in a container, or under Wine, whose id this process now has.
    QTest::newRow("this process's own id")
        << QByteArray::number(QCoreApplication::applicationPid()) + "\n" + app + "\n\n";
    // A crash or power cut while the lock was written.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a lock's content") << QByteArray("\x00\xff garbage", 10);
}

void TestSingleInstance::staleLockIsTakenOver()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(SingleInstance::lockFileName());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    SingleInstance start(dir.path());
    QString error;
    QCOMPARE(start.claim(&error, 0), SingleInstance::Outcome::First);
    QVERIFY(start.holdsLock());
    const QList<QByteArray> lines = lockContent(path).split('\n');
    QCOMPARE(lines.value(0), QByteArray::number(QCoreApplication::applicationPid()));
    QVERIFY(!lines.value(1).isEmpty());
}

void TestSingleInstance::holderThatDoesNotAnswer_data()
{
    QTest::addColumn<bool>("lockHeld");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("outcome");
    const int quit = int(SingleInstance::Outcome::Quit);
    const int first = int(SingleInstance::Outcome::First);
    // A live holder (it names this very process, yet holds the file) that has no socket.
    QTest::newRow("held, quit") << true << 1 << quit;
    QTest::newRow("held, open anyway") << true << 0 << first;
    // Neither a lock nor a socket can be made: nothing would keep a second window out.
    QTest::newRow("no lock, no socket") << false << 0 << first;
}

void TestSingleInstance::holderThatDoesNotAnswer()
{
    QFETCH(bool, lockHeld);
    QFETCH(int, answer);
    QFETCH(int, outcome);
    QTemporaryDir tmp;
    const QString dir = lockHeld ? tmp.path() : tmp.filePath(QStringLiteral("gone"));
    const QString path = QDir(dir).filePath(SingleInstance::lockFileName());
    QLockFile held(path);
    if (lockHeld)
        QVERIFY(held.tryLock(0));
    QStringList asked;
    Prompts::setAskHook([&](const QString &title, const QString &text, const QList<Prompts::Choice> &choices) {
        asked << title << text;
        for (const Prompts::Choice &choice : choices)
            asked << choice.text;
        return answer;
    });

    SingleInstance start(dir);
    QCOMPARE(int(start.claimOrExplain(300)), outcome);
    QCOMPARE(asked.value(0), QStringLiteral("文件夹可能正在使用"));
    QVERIFY2(asked.value(1).contains(QDir::toNativeSeparators(dir) + "\n"), qPrintable(asked.value(1)));
    QVERIFY2(asked.value(1).contains(QDir::toNativeSeparators(path)), qPrintable(asked.value(1)));
    QCOMPARE(asked.mid(2), QStringList({QStringLiteral("仍然打开"), QStringLiteral("退出")}));
    if (!lockHeld)
        return;
    if (answer != 0) {
        QVERIFY(held.isLocked());
        QVERIFY(!start.holdsLock());
        QVERIFY(QFile::exists(path));
        return;
    }
    QVERIFY(start.isListening());
    // Windows keeps a file from being deleted while its holder has it open.
    QCOMPARE(start.holdsLock(), hostSystem() != HostSystem::Windows);
}

void TestSingleInstance::lockPlaceThatIsNoFileIsNamedInABox_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("named");
    QTest::newRow("folder") << "folder"
                            << "文件夹";
#ifndef Q_OS_WIN
    // Reading it would wait for a writer for good.
    QTest::newRow("named pipe") << "pipe"
                                << "命名管道";
    // Nothing is written through it: its target stays as it is.
    QTest::newRow("link to a file") << "link"
                                    << "链接";
    QTest::newRow("link to nothing") << "dangling"
                                     << "链接";
#endif
}

void TestSingleInstance::lockPlaceThatIsNoFileIsNamedInABox()
{
    QFETCH(QString, kind);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString path = dir.filePath(SingleInstance::lockFileName());
    const QString target = dir.filePath(QStringLiteral("target"));
    if (kind == "folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == "link" || kind == "dangling") {
        if (kind == "link") {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("kept") == 4);
        }
        QVERIFY(QFile::link(target, path));
    } else {
#ifndef Q_OS_WIN
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    }
    QStringList shown;
    Prompts::setMessageHook([&](Prompts::Kind boxKind, const QString &title, const QString &text) {
        QCOMPARE(boxKind, Prompts::Kind::Critical);
        shown << title << text;
    });

    SingleInstance start(dir.path());
    QCOMPARE(start.claimOrExplain(0), SingleInstance::Outcome::Refused);
    QCOMPARE(shown.value(0), QStringLiteral("无法启动"));
    QVERIFY2(shown.value(1).contains(QDir::toNativeSeparators(path)), qPrintable(shown.value(1)));
    QVERIFY2(shown.value(1).contains(named), qPrintable(shown.value(1)));
    QVERIFY(!start.isListening());
    QCOMPARE(lockContent(target), QByteArray(kind == "link" ? "kept" : ""));
    QCOMPARE(QFileInfo::exists(target), kind == "link");
}

void TestSingleInstance::unwritableFolderIsGuardedByTheSocket()
{
    // Not even root may create a file there, and it is this process's own.
    // Under Wine (whose pipes are the prefix's own) /sys, which Windows calls
    // a folder it may not write to.
    const QString folder
        = hostSystem() == HostSystem::Windows ? QStringLiteral("Z:/sys") : QStringLiteral("/proc/self");
    if (!QFileInfo(folder).isDir())
        QSKIP("needs a folder that not even an administrator can write");
    SingleInstance holder(folder);
    QString error;
    QCOMPARE(holder.claim(&error, 0), SingleInstance::Outcome::First);
    QVERIFY(!holder.holdsLock());
    QVERIFY(holder.isListening());
    QCOMPARE(laterStart(folder), SingleInstance::Outcome::HandedOver);
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
