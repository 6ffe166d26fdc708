#include "ui/singleinstance.h"

#include "storage/datafile.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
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

} // namespace

SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_lock(QDir(folder).filePath(lockFileName()))
{
    // The lock is held for the whole run: only a holder that is gone makes it
    // stale, never its age.
    m_lock.setStaleLockTime(0);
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

QString SingleInstance::serverName(const QString &folder, HostSystem system)
{
    const QFileInfo info(folder);
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(info.absoluteFilePath());
    // Windows file names ignore case: C:\Apps and c:\apps are one folder.
    if (system == HostSystem::Windows)
        path = path.toLower();
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("hkjobform-") + QString::fromLatin1(digest.left(32));
}

SingleInstance::Outcome SingleInstance::claim(QString *error, int patienceMs)
{
    // The holder may be between taking the lock and listening, or ending
    // and about to let go of it.
    const QDeadlineTimer deadline(patienceMs);
    do {
        if (m_lock.tryLock(0)) {
            // Without the socket a later start cannot reach this window and says
            // so; the form itself works all the same.
            listen();
            return Outcome::First;
        }
        if (m_lock.error() != QLockFile::LockFailedError)
            break;
        if (askHolderToRaise())
            return Outcome::HandedOver;
        QThread::msleep(100);
    } while (!deadline.hasExpired());

    switch (m_lock.error()) {
    case QLockFile::LockFailedError:
        *error = QStringLiteral("另一个窗口正在使用这个文件夹里的资料，但无法与它取得联系。请先关闭那个窗口再启动。");
        break;
    case QLockFile::PermissionError:
        *error = unwritableFolderAdvice();
        break;
    default:
        *error = QStringLiteral("无法在这个文件夹里建立锁定文件 %1。").arg(lockFileName());
        break;
    }
    return Outcome::Failed;
}

SingleInstance::Outcome SingleInstance::claimOrExplain()
{
    QString error;
    const Outcome outcome = claim(&error);
    if (outcome == Outcome::Failed)
        Prompts::message(nullptr, Prompts::Kind::Critical, QStringLiteral("无法启动"),
                         QStringLiteral("无法在这个文件夹中打开表单：\n%1\n\n%2")
                             .arg(QDir::toNativeSeparators(QDir::cleanPath(m_folder)), error));
    return outcome;
}

void SingleInstance::raiseOnRequest(QWidget *window)
{
    m_window = window;
}

bool SingleInstance::listen()
{
    const QString name = serverName(m_folder);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(name))
        return true;
    // This process holds the lock, so a socket of that name was left behind
    // by a holder that was killed.
    if (m_server.serverError() != QAbstractSocket::AddressInUseError)
        return false;
    QLocalServer::removeServer(name);
    return m_server.listen(name);
}

bool SingleInstance::askHolderToRaise()
{
    qint64 pid = 0;
    QString host;
    QString app;
    if (m_lock.getLockInfo(&pid, &host, &app))
        letComeForward(pid);
    QLocalSocket socket;
    socket.connectToServer(serverName(m_folder));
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
