#include "ui/singleinstance.h"

#include "ui/prompts.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr char RAISE[] = "raise\n";
constexpr char RAISED[] = "ok\n";

// Windows lets only the foreground process bring a window to the front; the
// start the user just made is that process, so it passes the right on.
void letComeForward(qint64 pid)
{
#ifdef Q_OS_WIN
    AllowSetForegroundWindow(DWORD(pid));
#else
    Q_UNUSED(pid)
#endif
}

// What the folder is rather than how its path is spelt: the same for every
// path that reaches it. Empty when the folder cannot be looked at.
QString folderIdentity(const QString &folder)
{
#ifdef Q_OS_WIN
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(folder).utf16()),
                                      FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!known)
        return {};
    const quint64 index = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return QString::number(info.dwVolumeSerialNumber, 16) + QLatin1Char('-') + QString::number(index, 16);
#else
    struct stat info;
    if (stat(QFile::encodeName(folder).constData(), &info) != 0)
        return {};
    return QString::number(quint64(info.st_dev), 16) + QLatin1Char('-') + QString::number(quint64(info.st_ino), 16);
#endif
}

// Where this user's sockets live, whatever TMPDIR says: a folder of the
// user's own that nobody else may write, so that no one can put a socket of
// theirs in the place of the window's. Windows' named pipes have a namespace
// of their own. Empty when the folder is not safe to use.
QString socketFolder()
{
#ifdef Q_OS_WIN
    return QStringLiteral("\\\\.\\pipe\\");
#else
    const uid_t user = geteuid();
    const QByteArray path = "/tmp/hkjobform-" + QByteArray::number(quint64(user));
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // Checked through the open handle, so that nothing swapped in after the
    // check is used; O_NOFOLLOW refuses a link.
    const int fd = open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat info;
    const bool own = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == user
                     && ((info.st_mode & 077) == 0 || fchmod(fd, 0700) == 0);
    close(fd);
    return own ? QFile::decodeName(path) + QLatin1Char('/') : QString();
#endif
}

// What lies at path when it is not a plain file; empty for a file or for nothing.
QString unusualKind(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return QStringLiteral("一个链接（link）");
    if (!info.exists() || info.isFile())
        return {};
    if (info.isDir())
        return QStringLiteral("一个文件夹（folder）");
    return QStringLiteral("一个命名管道或设备（named pipe or device）");
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

} // namespace

SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_name(serverName(folder))
    , m_lockPath(QDir(folder).filePath(lockFileName()))
    , m_lock(m_lockPath)
{
    // The lock is held for the whole run: only a holder that is gone makes it
    // stale, never its age.
    m_lock.setStaleLockTime(0);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine() == RAISE) {
                    raiseWindow();
                    socket->write(RAISED);
                }
                socket->disconnectFromServer();
            });
        }
    });
}

QString SingleInstance::lockFileName()
{
    return QStringLiteral("hk_app_data.json.lock");
}

QString SingleInstance::serverName(const QString &folder)
{
    const QString identity = folderIdentity(folder);
    const QString place = socketFolder();
    if (identity.isEmpty() || place.isEmpty())
        return {};
    return place + QStringLiteral("hkjobform-") + identity;
}

SingleInstance::Outcome SingleInstance::claim(QString *error, int patienceMs)
{
    // Reading a named pipe would wait for a writer for good, and a lock
    // through a link would be the link's target.
    if (const QString kind = unusualKind(m_lockPath); !kind.isEmpty()) {
        *error = QStringLiteral("锁定文件的位置上是%1，而不是普通文件：\n%2\n请删除或移走它，再启动程序。\n"
                                "Where the lock file goes there is something other than a plain file. "
                                "Remove or move it, then start the program again.")
                     .arg(kind, nativePath(m_lockPath));
        return Outcome::Refused;
    }
    // The holder may be between taking the lock and listening, or ending
    // and about to let go of it.
    const QDeadlineTimer deadline(patienceMs);
    for (;;) {
        if (m_lock.tryLock(0))
            break;
        // A folder where no lock can be made (one that cannot be written):
        // the socket alone keeps the window one.
        if (m_lock.error() != QLockFile::LockFailedError)
            break;
        // Removing fails while a live holder keeps the file locked or open,
        // so a holder that has only just made it stays safe.
        if (lockIsStale() && m_lock.removeStaleLockFile())
            continue;
        if (askHolderToRaise())
            return Outcome::HandedOver;
        if (deadline.hasExpired())
            return Outcome::Unanswered;
        QThread::msleep(100);
    }
    switch (listenOrHandOver()) {
    case Listen::Answered:
        return Outcome::HandedOver;
    case Listen::Listening:
        return Outcome::First;
    case Listen::Failed:
        break;
    }
    // Later starts find the lock and ask; without it nothing would tell two windows apart.
    return m_lock.isLocked() ? Outcome::First : Outcome::Unanswered;
}

void SingleInstance::takeOver()
{
    if (!m_lock.isLocked() && unusualKind(m_lockPath).isEmpty()) {
        QFile::remove(m_lockPath);
        m_lock.tryLock(0);
    }
    if (!m_name.isEmpty() && !m_server.isListening()) {
        QLocalServer::removeServer(m_name);
        m_server.listen(m_name);
    }
}

SingleInstance::Outcome SingleInstance::claimOrExplain(int patienceMs)
{
    QString error;
    const Outcome outcome = claim(&error, patienceMs);
    const QString folder = nativePath(m_folder);
    if (outcome == Outcome::Refused) {
        Prompts::message(nullptr, Prompts::Kind::Critical, QStringLiteral("无法启动"),
                         QStringLiteral("无法在这个文件夹中打开表单：\n%1\n\n%2").arg(folder, error));
    } else if (outcome == Outcome::Unanswered) {
        const QString text = Prompts::bilingual(
            QStringLiteral("另一个窗口可能正在使用这个文件夹里的资料，但它没有回应：\n%1\n\n锁定文件：\n%2\n\n"
                           "如果没有别的窗口开着（例如程序上次没有正常结束），可以放心打开。"
                           "如果真有两个窗口，提交时会提示资料文件已在别处改动，不会悄悄覆盖。")
                .arg(folder, nativePath(m_lockPath)),
            QStringLiteral("Another window may be using the data in this folder, but it does not answer. "
                           "If no other window is open (say the program did not end normally last time), open the "
                           "form. Should there be two windows, a submit asks before it replaces a data file changed "
                           "elsewhere."));
        const int choice
            = Prompts::ask(nullptr, QStringLiteral("文件夹可能正在使用"), text,
                           {{QStringLiteral("仍然打开"), Prompts::Role::Accept, QStringLiteral("Open anyway")},
                            {QStringLiteral("退出"), Prompts::Role::Reject, QStringLiteral("Quit")}});
        if (choice != 0)
            return Outcome::Quit;
        takeOver();
        return Outcome::First;
    }
    return outcome;
}

void SingleInstance::raiseOnRequest(QWidget *window)
{
    m_window = window;
}

void SingleInstance::release()
{
    m_server.close();
    m_lock.unlock();
}

bool SingleInstance::lockIsStale() const
{
    qint64 pid = 0;
    QString host;
    QString app;
    // Qt has already found a lock whose process has ended; what is left is a
    // lock it cannot read, or one whose process id this process now has.
    return !m_lock.getLockInfo(&pid, &host, &app) || pid == QCoreApplication::applicationPid();
}

SingleInstance::Listen SingleInstance::listenOrHandOver()
{
    if (m_name.isEmpty())
        return Listen::Failed;
    // A window whose lock file was deleted still listens; and on Windows a
    // second server of one name would listen beside the first.
    if (askHolderToRaise())
        return Listen::Answered;
    if (m_server.listen(m_name))
        return Listen::Listening;
    if (m_server.serverError() != QAbstractSocket::AddressInUseError)
        return Listen::Failed;
    // Another start got here at the same moment, or a killed window left its socket.
    if (askHolderToRaise())
        return Listen::Answered;
    QLocalServer::removeServer(m_name);
    return m_server.listen(m_name) ? Listen::Listening : Listen::Failed;
}

bool SingleInstance::askHolderToRaise()
{
    if (m_name.isEmpty())
        return false;
    qint64 pid = 0;
    QString host;
    QString app;
    if (m_lock.getLockInfo(&pid, &host, &app))
        letComeForward(pid);
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(RAISE);
    if (!socket.waitForBytesWritten(1000))
        return false;
    // The answer only shows that the window came forward; a holder busy for
    // longer still reads the request once it is free.
    socket.waitForReadyRead(2000);
    return true;
}

void SingleInstance::raiseWindow()
{
    if (m_window) {
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
    // A question that is open belongs in front of its window, also one asked
    // while the window is still being built (the draft, a failed load).
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}
