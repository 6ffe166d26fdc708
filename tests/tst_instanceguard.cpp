#include "diskfile.h"
#include "platform.h"
#include "run/instanceguard.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"
#include "ui/startup.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <QtTest>

#include <atomic>

#ifndef Q_OS_WIN
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

// Starts on one folder meet through the socket's name, the socket and the lock file.
class TestInstanceGuard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void serverName_data();
    void serverName();
    void socketPlace_data();
    void socketPlace();
    void events_data();
    void events();
    void laterStartRaisesABoxAskedBeforeTheWindow();
    void simultaneousStarts_data();
    void simultaneousStarts();
    void openAnywayThenTheFirstEnds();
    void staleLockIsTakenOver_data();
    void staleLockIsTakenOver();
    void theQuestion_data();
    void theQuestion();
    void lockPlaceThatIsNoFile_data();
    void lockPlaceThatIsNoFile();

private:
    QMap<QByteArray, QByteArray> saved;
};

namespace {

using Outcome = InstanceGuard::Outcome;

// A later start in a thread of its own, as it would be in a process of its
// own. served: this thread's event loop serves the holder meanwhile; else the
// holder does not answer, as a hung or stopped one.
Outcome laterStart(const QString &folder, bool served = true, int patienceMs = 2000)
{
    Outcome later = Outcome::First;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        InstanceGuard start(folder);
        later = start.claim(patienceMs);
    }));
    thread->start();
    QDeadlineTimer deadline(10000);
    while (served && !thread->isFinished() && !deadline.hasExpired())
        QTest::qWait(10);
    if (!thread->wait(10000))
        qFatal("the later start did not end");
    return later;
}

QByteArray content(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Not even root may create a file there, and it is this process's own.
// Under Wine (whose pipes are the prefix's own) /sys, which Windows calls a
// folder it may not write to.
QString unwritableFolder()
{
    return hostSystem() == HostSystem::Windows ? QStringLiteral("Z:/sys") : QStringLiteral("/proc/self");
}

} // namespace

void TestInstanceGuard::initTestCase()
{
    for (const char *name : {"TMPDIR", "XDG_RUNTIME_DIR", "HOME"})
        saved[name] = qgetenv(name);
}

void TestInstanceGuard::cleanup()
{
    Prompts::setMessageHook({});
    Prompts::setAskHook({});
    for (auto it = saved.cbegin(); it != saved.cend(); ++it)
        it.value().isNull() ? qunsetenv(it.key()) : qputenv(it.key(), it.value());
}

void TestInstanceGuard::serverName_data()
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

void TestInstanceGuard::serverName()
{
    QFETCH(QString, other);
    QFETCH(bool, same);
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("form"));
    QVERIFY(QDir().mkpath(dir + "/sub") && QDir().mkpath(dir + "2"));
    QFile::link(dir, tmp.filePath(QStringLiteral("link")));
    other.replace("{dir}", dir).replace("{DIR}", dir.toUpper()).replace("{link}", tmp.filePath("link"));

    const QString a = InstanceGuard::serverName(dir);
    const QString b = InstanceGuard::serverName(other);
    QVERIFY(!a.isEmpty() && !b.isEmpty());
    QCOMPARE(a == b, same);
    // The temporary folder, long or another, plays no part.
    qputenv("TMPDIR", QDir(tmp.path()).filePath(QString(150, QLatin1Char('t'))).toUtf8());
    QCOMPARE(InstanceGuard::serverName(dir), a);
}

// Where the socket lives: never in a folder another user could make first.
void TestInstanceGuard::socketPlace_data()
{
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<QString>("expected");
    if (hostSystem() == HostSystem::Windows) {
        QTest::newRow("a named pipe") << ""
                                      << "\\\\.\\pipe\\hkjobform-";
        return;
    }
    QTest::newRow("the runtime folder") << "{tmp}/run"
                                        << "{tmp}/run/hkjobform/hkjobform-";
    QTest::newRow("no runtime folder: the home's cache") << ""
                                                         << "{tmp}/home/.cache/hkjobform/hkjobform-";
    QTest::newRow("a relative runtime folder is none") << "run"
                                                       << "{tmp}/home/.cache/hkjobform/hkjobform-";
    QTest::newRow("a runtime folder that is not there") << "{tmp}/gone"
                                                        << "{tmp}/home/.cache/hkjobform/hkjobform-";
}

void TestInstanceGuard::socketPlace()
{
    QFETCH(QString, runtime);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    QVERIFY(QDir(tmp.path()).mkpath("run") && QDir(tmp.path()).mkpath("home") && QDir(tmp.path()).mkpath("form"));
    runtime.replace("{tmp}", tmp.path());
    expected.replace("{tmp}", tmp.path());
    runtime.isEmpty() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    qputenv("HOME", tmp.filePath("home").toUtf8());
#ifndef Q_OS_WIN
    // The folder of another user at the name older versions used, made first
    // by that user, changes nothing.
    const QByteArray old = "/tmp/hkjobform-" + QByteArray::number(geteuid());
    const bool made = mkdir(old.constData(), 0777) == 0;
    if (made && geteuid() == 0)
        QCOMPARE(chown(old.constData(), 65534, 65534), 0);
    const auto removeOld = qScopeGuard([&] {
        if (made)
            rmdir(old.constData());
    });
#endif

    const QString form = tmp.filePath("form");
    const QString name = InstanceGuard::serverName(form);
    QVERIFY2(name.startsWith(expected), qPrintable(name));
    InstanceGuard holder(form);
    QCOMPARE(holder.claim(0), Outcome::First);
    QVERIFY(holder.isListening());
#ifndef Q_OS_WIN
    struct stat folder;
    QCOMPARE(stat(QFile::encodeName(QFileInfo(name).path()).constData(), &folder), 0);
    QCOMPARE(folder.st_mode & 0777, 0700u);
#endif
    QCOMPARE(laterStart(form), Outcome::HandedOver);
}

// What a later start meets, and what comes of it.
void TestInstanceGuard::events_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<int>("outcome");
    const int handedOver = int(Outcome::HandedOver);
    QTest::newRow("a live holder") << "live"
                                   << "" << handedOver;
    QTest::newRow("a live holder, another TMPDIR") << "live"
                                                   << "tmpdir" << handedOver;
#ifndef Q_OS_WIN
    // Windows lets no one delete or touch the lock while its window has it open.
    // The window's socket still answers: no second window on the same files.
    QTest::newRow("a live holder whose lock was deleted") << "live"
                                                          << "deleted" << handedOver;
    // Held for hours by a live window, the lock is never taken from it.
    QTest::newRow("a live holder, its lock hours old") << "live"
                                                       << "old" << handedOver;
    // A killed holder leaves its socket behind; a stopped one's still takes connections.
    QTest::newRow("a holder killed, its socket left") << "killed"
                                                      << "" << int(Outcome::First);
#endif
    QTest::newRow("a hung holder") << "hung"
                                   << "" << int(Outcome::Unanswered);
    QTest::newRow("a holder that ended") << "ended"
                                         << "" << int(Outcome::First);
    // The socket alone guards a folder where no lock can be made.
    QTest::newRow("a live holder, the folder unwritable") << "live"
                                                          << "unwritable" << handedOver;
    QTest::newRow("a hung holder, the folder unwritable") << "hung"
                                                          << "unwritable" << int(Outcome::Unanswered);
}

void TestInstanceGuard::events()
{
    QFETCH(QString, holder);
    QFETCH(QString, meanwhile);
    QFETCH(int, outcome);
    QTemporaryDir dir;
    const QString folder = meanwhile == "unwritable" ? unwritableFolder() : dir.path();
    if (!QFileInfo(folder).isDir())
        QSKIP("needs a folder that not even an administrator can write");
    auto first = std::make_unique<InstanceGuard>(folder);
    QCOMPARE(first->claim(0), Outcome::First);
    QCOMPARE(first->holdsLock(), meanwhile != "unwritable");
    QVERIFY(first->isListening());
    QWidget window;
    window.showMinimized();
    first->onRaiseRequest([&] { bringForward(&window); });

    const QString lock = dir.filePath(InstanceGuard::lockFileName());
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
    const QString name = InstanceGuard::serverName(folder);
    if (holder == "ended") {
        first.reset();
        QVERIFY(!QFile::exists(lock));
    }
#ifndef Q_OS_WIN
    if (holder == "killed") {
        // What SIGKILL leaves: a socket file that no one listens on, and the lock file.
        first.reset();
        QFile(lock).open(QIODevice::WriteOnly);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(name).constData(), sizeof address.sun_path);
        QCOMPARE(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        close(fd);
    }
#endif
    const QByteArray before = content(lock);

    QElapsedTimer took;
    took.start();
    QCOMPARE(int(laterStart(folder, holder != "hung", 300)), outcome);
    if (outcome == int(Outcome::HandedOver)) {
        QTRY_VERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());
        QCOMPARE(content(lock), before);
    } else if (outcome == int(Outcome::Unanswered)) {
        // The patience, not much more: a start always ends in a window or a question.
        QVERIFY2(took.elapsed() >= 300 && took.elapsed() < 2000, qPrintable(QString::number(took.elapsed())));
        QVERIFY(first->isListening());
        QCOMPARE(content(lock), before);
    }
}

// The draft question and a failed load are asked while the window is still
// being built: a later start brings that box forward.
void TestInstanceGuard::laterStartRaisesABoxAskedBeforeTheWindow()
{
    QTemporaryDir dir;
    InstanceGuard holder(dir.path());
    QCOMPARE(holder.claim(0), Outcome::First);
    holder.onRaiseRequest([] { bringForward(nullptr); });
    QMessageBox box(QMessageBox::Question, QStringLiteral("恢复草稿"), QStringLiteral("?"));
    box.setModal(true);
    box.show();
    QWidget other;
    other.show();
    other.activateWindow();
    if (!QTest::qWaitForWindowActive(&other))
        QSKIP("This platform lets no other window of the program take the activation from a modal box.");

    QCOMPARE(laterStart(dir.path()), Outcome::HandedOver);
    QTRY_COMPARE(QApplication::activeWindow(), &box);
}

void TestInstanceGuard::simultaneousStarts_data()
{
    QTest::addColumn<bool>("unwritable");
    QTest::newRow("a folder that takes a lock") << false;
    QTest::newRow("a folder that cannot be written") << true;
}

// Twenty rounds of two starts at one instant: one owns the folder, and the
// other hands over to it.
void TestInstanceGuard::simultaneousStarts()
{
    QFETCH(bool, unwritable);
    QTemporaryDir dir;
    const QString folder = unwritable ? unwritableFolder() : dir.path();
    if (!QFileInfo(folder).isDir())
        QSKIP("needs a folder that not even an administrator can write");
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> ready{0};
        std::atomic<int> done{0};
        Outcome outcomes[2];
        const auto start = [&](int which) {
            return QThread::create([&, which] {
                InstanceGuard guard(folder);
                ++ready;
                while (ready < 2) {
                }
                outcomes[which] = guard.claim(2000);
                ++done;
                // The one that owns the folder serves the other until it is done.
                QDeadlineTimer deadline(5000);
                while (outcomes[which] == Outcome::First && done < 2 && !deadline.hasExpired())
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            });
        };
        std::unique_ptr<QThread> a(start(0));
        std::unique_ptr<QThread> b(start(1));
        a->start();
        b->start();
        QVERIFY(a->wait(10000) && b->wait(10000));
        const QList<Outcome> seen = {outcomes[0], outcomes[1]};
        QVERIFY2(seen.count(Outcome::First) == 1 && seen.count(Outcome::HandedOver) == 1,
                 qPrintable(QStringLiteral("round %1: %2, %3").arg(round).arg(int(seen[0])).arg(int(seen[1]))));
    }
}

// A window opened anyway beside a hung one takes nothing from it, and owns
// the folder once that one ends: the next start hands over to it.
void TestInstanceGuard::openAnywayThenTheFirstEnds()
{
    QTemporaryDir dir;
    const QString lock = dir.filePath(InstanceGuard::lockFileName());
    auto first = std::make_unique<InstanceGuard>(dir.path());
    QCOMPARE(first->claim(0), Outcome::First);
    const QByteArray firstLock = content(lock);

    InstanceGuard beside(dir.path());
    QCOMPARE(beside.claim(200), Outcome::Unanswered);
    beside.openAnyway();
    QVERIFY(beside.opensBeside());
    QTest::qWait(1200);
    QVERIFY(!beside.isListening() && !beside.holdsLock());
    QVERIFY(first->isListening() && first->holdsLock());
    QCOMPARE(content(lock), firstLock);
    // Its draft is its own for as long as it runs.
    QVERIFY(first->openedAnywayRuns());

    first.reset();
    QTRY_VERIFY(beside.isListening() && beside.holdsLock());
    QVERIFY(QFile::exists(lock));
    QCOMPARE(content(lock).split('\n').value(0), QByteArray::number(QCoreApplication::applicationPid()));
    bool raised = false;
    beside.onRaiseRequest([&] { raised = true; });
    QCOMPARE(laterStart(dir.path()), Outcome::HandedOver);
    QVERIFY(raised);
    beside.release();
    QVERIFY(!InstanceGuard(dir.path()).openedAnywayRuns());
}

void TestInstanceGuard::staleLockIsTakenOver_data()
{
    QTest::addColumn<QByteArray>("lockContent");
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

void TestInstanceGuard::staleLockIsTakenOver()
{
    QFETCH(QByteArray, lockContent);
    QTemporaryDir dir;
    const QString path = dir.filePath(InstanceGuard::lockFileName());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(lockContent);
    file.close();

    InstanceGuard start(dir.path());
    QCOMPARE(start.claim(0), Outcome::First);
    QVERIFY(start.holdsLock());
    const QList<QByteArray> lines = content(path).split('\n');
    QCOMPARE(lines.value(0), QByteArray::number(QCoreApplication::applicationPid()));
    QVERIFY(!lines.value(1).isEmpty());
    start.release();
    QVERIFY(!QFile::exists(path));
}

// A holder that the socket does not reach: the question, whose Enter and
// Escape quit, and a window opened anyway takes nothing from the holder.
void TestInstanceGuard::theQuestion_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opens");
    // Another program (an older version) holds the lock and has no socket.
    QTest::newRow("a lock held, quit") << "held" << 0 << false;
    QTest::newRow("a lock held, open anyway") << "held" << 1 << true;
    // A shared folder: a lock that names another machine is that machine's.
    QTest::newRow("another machine's lock, open anyway") << "host" << 1 << true;
    // Neither a lock nor a socket can be made: nothing would keep a second window out.
    QTest::newRow("no lock, no socket, open anyway") << "gone" << 1 << true;
}

void TestInstanceGuard::theQuestion()
{
    QFETCH(QString, holder);
    QFETCH(int, answer);
    QFETCH(bool, opens);
    QTemporaryDir tmp;
    const QString dir = holder == "gone" ? tmp.filePath(QStringLiteral("gone")) : tmp.path();
    const QString path = QDir(dir).filePath(InstanceGuard::lockFileName());
    QLockFile held(path);
    if (holder == "held")
        QVERIFY(held.tryLock(0));
    if (holder == "host") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("4242\nhkjobform\nanother-machine\n") > 0);
    }
    const QByteArray before = content(path);
    QStringList asked;
    QList<Prompts::Role> roles;
    Prompts::setAskHook([&](const QString &title, const QString &text, const QList<Prompts::Choice> &choices) {
        asked << title << text;
        for (const Prompts::Choice &choice : choices) {
            asked << choice.text;
            roles << choice.role;
        }
        return answer;
    });

    InstanceGuard start(dir);
    const QString draft = QDir(dir).filePath(QStringLiteral("own draft.json"));
    QCOMPARE(claimOrAsk(start, draft, 300), opens);
    QCOMPARE(asked.value(0), QStringLiteral("文件夹可能正在使用"));
    for (const QString &named : {dir + "\n", path, draft, QStringLiteral("Wendrel App")})
        QVERIFY2(asked.value(1).contains(QDir::toNativeSeparators(named)), qPrintable(named));
    // Enter takes the first choice that is not Destructive, Escape the Reject one: 退出 both.
    QCOMPARE(asked.mid(2), QStringList({QStringLiteral("退出"), QStringLiteral("仍然打开")}));
    QCOMPARE(roles, QList<Prompts::Role>({Prompts::Role::Reject, Prompts::Role::Destructive}));
    QCOMPARE(start.opensBeside(), opens);
    QVERIFY(!start.holdsLock());
    QCOMPARE(content(path), before);
    if (holder == "held")
        QVERIFY(held.isLocked());
}

void TestInstanceGuard::lockPlaceThatIsNoFile_data()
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

// Left as it is: the form opens guarded by the socket alone, with a notice that names it.
void TestInstanceGuard::lockPlaceThatIsNoFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, named);
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString path = dir.filePath(InstanceGuard::lockFileName());
    const QString target = outside.filePath(QStringLiteral("target"));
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

    InstanceGuard start(dir.path());
    QCOMPARE(start.claim(0), Outcome::First);
    QVERIFY(start.isListening());
    QVERIFY(!start.holdsLock());
    const QString notice = start.lockPlaceTrouble();
    QVERIFY2(notice.contains(QDir::toNativeSeparators(path)) && notice.contains(named), qPrintable(notice));
    {
        MainWindow window(dir.path());
        window.noteUnguardedFolder(notice);
        window.show();
        const auto *shown = window.findChild<QLabel *>(QStringLiteral("storageNotice"));
        QVERIFY(shown && shown->isVisible());
        QVERIFY(shown->text().contains(notice));
    }
    QCOMPARE(laterStart(dir.path()), Outcome::HandedOver);
    start.release();
    // Nothing outside the folder is written or made, and what stood there stays.
    QCOMPARE(content(target), QByteArray(kind == "link" ? "kept" : ""));
    QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), kind == "link" ? 1 : 0);
    QCOMPARE(pathKind(path), kind == "folder" ? PathKind::Folder : kind == "pipe" ? PathKind::Other : PathKind::Link);
}

QTEST_MAIN(TestInstanceGuard)
#include "tst_instanceguard.moc"
