#include "run/instanceguard.h"

#include "diskfile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QThread>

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
constexpr int RETRY_MS = 500;

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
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

#ifdef Q_OS_WIN

// Named pipes have a namespace of their own.
QString socketFolder()
{
    return QStringLiteral("\\\\.\\pipe\\");
}

// Letting a window come forward is the foreground process's right; the
// start the user just made has it and passes it on to the holder.
void letComeForward(const QString &lockPath)
{
    QFile file(lockPath);
    if (file.open(QIODevice::ReadOnly))
        AllowSetForegroundWindow(DWORD(file.readLine().trimmed().toULong()));
}

#else

void letComeForward(const QString &) {}

// Makes folder (its parent must exist) owner-only, checked through the open
// handle so that nothing swapped in after the check is used; O_NOFOLLOW
// refuses a link. False when it is not this user's own.
bool makePrivateFolder(const QByteArray &folder)
{
    if (mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    const int fd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    const bool own = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid()
                     && ((info.st_mode & 077) == 0 || fchmod(fd, 0700) == 0);
    close(fd);
    return own;
}

// The user's runtime folder, else (unset, or no folder of this user's can be
// made there) one in the user's home: never one that another user could make
// first, as anyone can in /tmp.
QString socketFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && makePrivateFolder(runtime + "/hkjobform"))
        return QFile::decodeName(runtime) + QStringLiteral("/hkjobform/");
    const QByteArray cache = QFile::encodeName(QDir::homePath()) + "/.cache";
    if (mkdir(cache.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return makePrivateFolder(cache + "/hkjobform") ? QFile::decodeName(cache) + QStringLiteral("/hkjobform/")
                                                   : QString();
}

#endif

} // namespace

/// Who owns the socket's name: on Unix a held file beside the socket, on
/// Windows a named mutex of the session, which lives while any handle does.
class InstanceGuard::NameLock
{
public:
    explicit NameLock(const QString &name)
#ifdef Q_OS_WIN
        : m_name(QStringLiteral("Local\\") + name.section(QLatin1Char('\\'), -1))
#else
        : m_file(name + QStringLiteral(".lock"))
#endif
    {}
    ~NameLock()
    {
        release();
    }

    HeldFile::State tryHold()
    {
#ifdef Q_OS_WIN
        if (m_mutex)
            return HeldFile::State::Held;
        const HANDLE mutex = CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t *>(m_name.utf16()));
        if (!mutex)
            return GetLastError() == ERROR_ACCESS_DENIED ? HeldFile::State::HeldElsewhere
                                                         : HeldFile::State::Unavailable;
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(mutex);
            return HeldFile::State::HeldElsewhere;
        }
        m_mutex = mutex;
        return HeldFile::State::Held;
#else
        return m_file.tryHold();
#endif
    }

    void release()
    {
#ifdef Q_OS_WIN
        if (m_mutex)
            CloseHandle(m_mutex);
        m_mutex = nullptr;
#else
        m_file.release();
#endif
    }

private:
#ifdef Q_OS_WIN
    QString m_name;
    HANDLE m_mutex = nullptr;
#else
    HeldFile m_file;
#endif
};

InstanceGuard::InstanceGuard(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_name(serverName(folder))
    , m_lock(QDir(folder).filePath(lockFileName()))
{
    if (!m_name.isEmpty()) {
        m_nameLock = std::make_unique<NameLock>(m_name);
        m_besideLock = std::make_unique<NameLock>(m_name + QStringLiteral("-opened-anyway"));
    }
#ifdef Q_OS_WIN
    // The pipe's access list: this user only. (On Unix the socket's folder is private.)
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
#endif
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceGuard::answer);
    m_retry.setInterval(RETRY_MS);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (tryOwn())
            m_retry.stop();
    });
}

InstanceGuard::~InstanceGuard()
{
    release();
}

QString InstanceGuard::lockFileName()
{
    return QStringLiteral("hk_app_data.json.lock");
}

QString InstanceGuard::serverName(const QString &folder)
{
    const QString identity = folderIdentity(folder);
    const QString place = socketFolder();
    if (identity.isEmpty() || place.isEmpty())
        return {};
    const QString name = place + QStringLiteral("hkjobform-") + identity;
    // A Unix socket's address holds about a hundred bytes.
    return QFile::encodeName(name).size() < 100 ? name : QString();
}

QString InstanceGuard::lockPlaceTrouble() const
{
    QString what;
    switch (pathKind(m_lock.path())) {
    case PathKind::Missing:
    case PathKind::File:
        return {};
    case PathKind::Link:
        what = QStringLiteral("一个链接（link）");
        break;
    case PathKind::Folder:
        what = QStringLiteral("一个文件夹（folder）");
        break;
    case PathKind::Other:
        what = QStringLiteral("一个命名管道或设备（named pipe or device）");
        break;
    }
    return QStringLiteral("锁定文件的位置上是%1，而不是普通文件，程序没有动它：%2\n"
                          "别的用户或别的电脑同时打开这个文件夹时不会得到提醒。删除或移走它，下次启动就恢复正常。\n"
                          "Where the lock file goes there is something other than a plain file, left as it is. "
                          "Other users or computers opening this folder at the same time get no warning; remove or "
                          "move it, and the next start is guarded again.")
        .arg(what, nativePath(m_lock.path()));
}

InstanceGuard::Outcome InstanceGuard::claim(int patienceMs)
{
    const QDeadlineTimer deadline(patienceMs);
    for (;;) {
        if (tryOwn())
            return Outcome::First;
        // The holder may be between taking the name and listening, or ending.
        if (askHolderToRaise(int(deadline.remainingTime())))
            return Outcome::HandedOver;
        if (deadline.hasExpired())
            return Outcome::Unanswered;
        QThread::msleep(50);
    }
}

void InstanceGuard::openAnyway()
{
    m_beside = true;
    if (m_besideLock)
        m_besideLock->tryHold();
    m_retry.start();
}

bool InstanceGuard::openedAnywayRuns()
{
    if (!m_besideLock || m_beside)
        return m_beside;
    const HeldFile::State state = m_besideLock->tryHold();
    m_besideLock->release();
    return state == HeldFile::State::HeldElsewhere;
}

bool InstanceGuard::tryOwn()
{
    bool named = false;
    if (m_nameLock) {
        switch (m_nameLock->tryHold()) {
        case HeldFile::State::Held:
            named = true;
            break;
        case HeldFile::State::HeldElsewhere:
            return false;
        case HeldFile::State::Unavailable:
            break;
        }
    }
    // Only the name's owner gets here: a socket at the name is one a run
    // killed before it could remove it.
    if (named && !m_server.isListening()) {
        QLocalServer::removeServer(m_name);
        named = m_server.listen(m_name);
    }
    const HeldFile::State lock = lockPlaceTrouble().isEmpty() ? m_lock.tryHold() : HeldFile::State::Unavailable;
    if (lock == HeldFile::State::HeldElsewhere) {
        // Another user or machine has the folder. A window opened anyway
        // keeps what it has and goes on waiting for the lock.
        if (!m_beside) {
            m_server.close();
            if (m_nameLock)
                m_nameLock->release();
        }
        return false;
    }
    // Neither a socket nor a lock: nothing would keep a second window out.
    return named || lock == HeldFile::State::Held;
}

bool InstanceGuard::askHolderToRaise(int waitMs)
{
    if (m_name.isEmpty() || m_server.isListening())
        return false;
    letComeForward(m_lock.path());
    const QDeadlineTimer deadline(std::max(waitMs, 100));
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(RAISE);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    // A stopped or hung holder's socket takes the request but never answers.
    while (!socket.canReadLine() && socket.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    return socket.canReadLine() && socket.readLine() == RAISED;
}

void InstanceGuard::answer()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            if (socket->readLine() == RAISE) {
                if (m_raise)
                    m_raise();
                socket->write(RAISED);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

void InstanceGuard::release()
{
    m_retry.stop();
    // The socket is removed by name, still this run's own while it owns the
    // name; the name goes last, so that a start taking it finds the lock free.
    m_server.close();
    m_lock.release();
    if (m_nameLock)
        m_nameLock->release();
    if (m_besideLock)
        m_besideLock->release();
}
