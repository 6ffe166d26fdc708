#include "run/heldfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// In the format of Qt's lock files, so that either reads the other's.
QByteArray holderContent()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n'
           + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n'
           + QSysInfo::machineHostName().toUtf8() + '\n';
}

bool namesAnotherHost(const QByteArray &content)
{
    const QByteArray host = content.split('\n').value(2).trimmed();
    return !host.isEmpty() && host != QSysInfo::machineHostName().toUtf8();
}

} // namespace

HeldFile::HeldFile(const QString &path)
    : m_path(path)
{}

HeldFile::~HeldFile()
{
    release();
}

#ifdef Q_OS_WIN

HeldFile::State HeldFile::tryHold()
{
    if (m_handle)
        return State::Held;
    // Readable by others, so that they can tell who holds it: no DELETE
    // access, which would keep out every reader that does not share deletion.
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(m_path.utf16()), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? State::HeldElsewhere
                                                                                 : State::Unavailable;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        CloseHandle(handle);
        return State::Unavailable;
    }
    char buffer[512];
    DWORD read = 0;
    if (ReadFile(handle, buffer, sizeof buffer, &read, nullptr) && namesAnotherHost(QByteArray(buffer, int(read)))) {
        CloseHandle(handle);
        return State::HeldElsewhere;
    }
    const QByteArray content = holderContent();
    DWORD written = 0;
    SetFilePointer(handle, 0, nullptr, FILE_BEGIN);
    if (WriteFile(handle, content.constData(), DWORD(content.size()), &written, nullptr))
        SetEndOfFile(handle);
    m_handle = handle;
    return State::Held;
}

bool HeldFile::isHeld() const
{
    return m_handle != nullptr;
}

void HeldFile::release()
{
    if (!m_handle)
        return;
    // While the handle was open nobody could delete or replace the file, so
    // the path still names it. A start that opens it between the close and
    // the deletion holds it without sharing deletion: the deletion fails and
    // the file stays that start's.
    CloseHandle(m_handle);
    m_handle = nullptr;
    DeleteFileW(reinterpret_cast<const wchar_t *>(m_path.utf16()));
}

#else

namespace {

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

HeldFile::State HeldFile::tryHold()
{
    if (m_fd >= 0)
        return State::Held;
    const QByteArray name = QFile::encodeName(m_path);
    // The holder may delete the file between this open and the lock: then the
    // lock is on a file no longer at the path, and the next round opens anew.
    for (int round = 0; round < 5; ++round) {
        // O_NOFOLLOW: never a link's target; O_NONBLOCK: a named pipe does not wait for a writer.
        constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        int fd = open(name.constData(), O_RDWR | O_CREAT | flags, 0644);
        // A lock file left in a folder that became read-only still locks.
        if (fd < 0 && (errno == EACCES || errno == EROFS))
            fd = open(name.constData(), O_RDONLY | flags);
        if (fd < 0)
            return State::Unavailable;
        struct stat opened;
        if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            close(fd);
            return State::Unavailable;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(fd);
            return error == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
        }
        struct stat now;
        if (lstat(name.constData(), &now) != 0 || !sameFile(now, opened)) {
            close(fd);
            continue;
        }
        char buffer[512];
        const ssize_t got = pread(fd, buffer, sizeof buffer, 0);
        if (got > 0 && namesAnotherHost(QByteArray(buffer, int(got)))) {
            close(fd);
            return State::HeldElsewhere;
        }
        const QByteArray content = holderContent();
        if (ftruncate(fd, 0) == 0) [[maybe_unused]]
            const ssize_t written = pwrite(fd, content.constData(), size_t(content.size()), 0);
        m_fd = fd;
        return State::Held;
    }
    return State::HeldElsewhere;
}

bool HeldFile::isHeld() const
{
    return m_fd >= 0;
}

void HeldFile::release()
{
    if (m_fd < 0)
        return;
    // Deleted before the lock ends, so that a start waiting on this very file
    // finds it gone and makes a new one; while it is locked nobody else
    // deletes it, so what stands at the path is still this file.
    const QByteArray name = QFile::encodeName(m_path);
    struct stat held;
    struct stat now;
    if (fstat(m_fd, &held) == 0 && lstat(name.constData(), &now) == 0 && sameFile(held, now))
        unlink(name.constData());
    close(m_fd);
    m_fd = -1;
}

#endif
