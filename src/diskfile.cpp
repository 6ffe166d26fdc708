#include "diskfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QTemporaryFile>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

enum class Meaning { Other, Refused, Full };

struct KnownReason
{
    int code; // errno, or a Windows error code on Windows
    const char *chinese;
    Meaning meaning;
};

// The reasons a person can act on; Qt words them through qt_error_string().
// clang-format off
constexpr KnownReason KNOWN_REASONS[] = {
#ifdef Q_OS_WIN
    {ERROR_DISK_FULL,         "磁盘空间不足",             Meaning::Full},
    {ERROR_HANDLE_DISK_FULL,  "磁盘空间不足",             Meaning::Full},
    {ERROR_FILE_TOO_LARGE,    "文件太大",                 Meaning::Other},
    {ERROR_ACCESS_DENIED,     "没有权限",                 Meaning::Refused},
    {ERROR_WRITE_PROTECT,     "磁盘有写保护，是只读的",   Meaning::Refused},
    {ERROR_CRC,               "磁盘读写出错",             Meaning::Other},
    {ERROR_IO_DEVICE,         "磁盘读写出错",             Meaning::Other},
    {ERROR_FILE_NOT_FOUND,    "文件不存在",               Meaning::Other},
    {ERROR_PATH_NOT_FOUND,    "文件夹不存在",             Meaning::Other},
    {ERROR_SHARING_VIOLATION, "文件正被另一个程序使用",   Meaning::Other},
    {ERROR_LOCK_VIOLATION,    "文件正被另一个程序使用",   Meaning::Other},
#else
    {ENOSPC,                  "磁盘空间不足",             Meaning::Full},
    {EDQUOT,                  "磁盘配额已用完",           Meaning::Full},
    {EFBIG,                   "文件太大",                 Meaning::Other},
    {EACCES,                  "没有权限",                 Meaning::Refused},
    {EPERM,                   "没有权限",                 Meaning::Refused},
    {EROFS,                   "磁盘是只读的",             Meaning::Refused},
    {EIO,                     "磁盘读写出错",             Meaning::Other},
    {ENOENT,                  "文件或文件夹不存在",       Meaning::Other},
    {ETXTBSY,                 "文件正被另一个程序使用",   Meaning::Other},
#endif
};
// clang-format on

const KnownReason *knownReason(const QString &systemText)
{
    for (const KnownReason &known : KNOWN_REASONS) {
        if (qt_error_string(known.code) == systemText)
            return &known;
    }
    return nullptr;
}

// A system that speaks Chinese already needs no second wording.
bool isChinese(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    }
    return false;
}

QString withSystemWords(const QString &chinese, const QString &systemText)
{
    if (isChinese(systemText))
        return systemText;
    return chinese + QStringLiteral("（") + systemText + QStringLiteral("）");
}

// Qt's sentence for a file QSaveFile may not replace quotes the path with
// forward slashes, in Qt's language of the moment.
QString qtReadOnlyFileText(const QString &systemText)
{
    const QString sentence = QCoreApplication::translate("QSaveFile", "Existing file %1 is not writable");
    const int hole = sentence.indexOf(QLatin1String("%1"));
    if (hole < 0)
        return {};
    const QString before = sentence.left(hole);
    const QString after = sentence.mid(hole + 2);
    if (systemText.size() <= before.size() + after.size() || !systemText.startsWith(before)
        || !systemText.endsWith(after))
        return {};
    const QString path = systemText.mid(before.size(), systemText.size() - before.size() - after.size());
    return withSystemWords(QStringLiteral("文件是只读的，或没有写入它的权限"),
                           before + QDir::toNativeSeparators(path) + after);
}

#ifdef Q_OS_WIN

// Windows offers programs no sync of a folder; the rename is the file system's to keep.
void syncFolderOf(const QString &) {}

// 0, or the system's error code.
int flushToDisk(int handle)
{
    const auto native = HANDLE(_get_osfhandle(handle));
    if (native == INVALID_HANDLE_VALUE || !FlushFileBuffers(native))
        return int(GetLastError());
    return 0;
}

// Windows gives a new file the access list of its folder.
struct OwnerOnlyCreation
{
    OwnerOnlyCreation() {}
};

#else

// A rename is on the disk only once its folder is: after a power cut the old
// file could come back otherwise. Some file systems cannot sync a folder;
// the new file is in place all the same, so that is no failure.
void syncFolderOf(const QString &path)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    const QByteArray folder = QFile::encodeName(QFileInfo(file.isEmpty() ? path : file).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

int flushToDisk(int handle)
{
    if (fdatasync(handle) != 0)
        return errno;
    // commit() closes the file only after the rename, and ignores what close
    // says; network and FUSE file systems report lost writes just there.
    // Closing a duplicate asks them while the old file is still in place.
    const int duplicate = dup(handle);
    if (duplicate >= 0 && close(duplicate) != 0)
        return errno;
    return 0;
}

// QSaveFile creates a new temporary file with the default permissions and
// narrows them only later, while the file already has a name. The mask is the
// process's: two threads saving at once would each restore the other's
// narrowed mask, so they take turns.
class OwnerOnlyCreation
{
public:
    OwnerOnlyCreation()
    {
        mutex().lock();
        previous = umask(077);
    }
    ~OwnerOnlyCreation()
    {
        umask(previous);
        mutex().unlock();
    }
    OwnerOnlyCreation(const OwnerOnlyCreation &) = delete;
    OwnerOnlyCreation &operator=(const OwnerOnlyCreation &) = delete;

private:
    static QMutex &mutex()
    {
        static QMutex one;
        return one;
    }
    mode_t previous;
};

#endif

} // namespace

bool openToSave(QSaveFile *file)
{
    const OwnerOnlyCreation ownerOnly;
    // Unbuffered: bytes left in QSaveFile's buffer would be written by
    // commit(), which on a full disk can report success and put an empty
    // file in place of the old one.
    return file->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool commitToDisk(QSaveFile *file, QString *reason)
{
    QString failure;
    if (!file->flush())
        failure = file->errorString();
    else if (const int code = flushToDisk(file->handle()))
        failure = qt_error_string(code);
    // commit() syncs too but ignores the answer; after the sync above it has nothing left to write.
    else if (file->commit()) {
        syncFolderOf(file->fileName());
        return true;
    } else
        failure = file->errorString();
    file->cancelWriting();
    *reason = fileErrorText(failure);
    return false;
}

bool openToRead(QFile *file, const QString &path, OpenedKind *kind, qint64 *size, QString *reason)
{
#ifdef Q_OS_WIN
    file->setFileName(path);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        *reason = file->errorString();
        return false;
    }
    // A device or pipe name such as "NUL" or "\\.\pipe\x" opens like a file.
    const DWORD type = GetFileType(HANDLE(_get_osfhandle(file->handle())));
    *kind = type == FILE_TYPE_DISK ? OpenedKind::File : OpenedKind::Other;
    *size = file->size();
    return true;
#else
    // Without O_NONBLOCK opening a named pipe waits for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        *reason = qt_error_string(errno);
        if (fd >= 0)
            close(fd);
        return false;
    }
    *kind = S_ISREG(info.st_mode) ? OpenedKind::File : S_ISDIR(info.st_mode) ? OpenedKind::Folder : OpenedKind::Other;
    *size = qint64(info.st_size);
    if (!file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        *reason = file->errorString();
        close(fd);
        return false;
    }
    return true;
#endif
}

QString fileErrorText(const QString &systemText)
{
    if (const KnownReason *known = knownReason(systemText))
        return withSystemWords(QString::fromUtf8(known->chinese), systemText);
    if (systemText == QCoreApplication::translate("QSaveFile", "Filename refers to a directory"))
        return withSystemWords(QStringLiteral("这个名字已被一个文件夹占用"), systemText);
    const QString readOnly = qtReadOnlyFileText(systemText);
    return readOnly.isEmpty() ? systemText : readOnly;
}

bool isAccessRefused(const QString &systemText)
{
    const KnownReason *known = knownReason(systemText);
    return known && known->meaning == Meaning::Refused;
}

bool isDiskFull(const QString &text)
{
    for (const KnownReason &known : KNOWN_REASONS) {
        const QString systemText = qt_error_string(known.code);
        if (known.meaning == Meaning::Full && (text == systemText || text == fileErrorText(systemText)))
            return true;
    }
    return false;
}

PathKind pathKind(const QString &path)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (info.isSymLink())
        return PathKind::Link;
    if (!info.exists())
        return PathKind::Missing;
    return info.isDir() ? PathKind::Folder : info.isFile() ? PathKind::File : PathKind::Other;
#else
    struct stat info;
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return PathKind::Missing;
    if (S_ISLNK(info.st_mode))
        return PathKind::Link;
    return S_ISREG(info.st_mode) ? PathKind::File : S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::Other;
#endif
}

QString folderWriteTrouble(const QString &folder)
{
#ifdef Q_OS_WIN
    // Windows answers for a folder from its read-only attribute alone; only a
    // new file shows whether the folder takes one.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("hk_write_check_XXXXXX")));
    return probe.open() ? QString() : fileErrorText(probe.errorString());
#else
    if (access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0)
        return {};
    return fileErrorText(qt_error_string(errno));
#endif
}

bool renameWithoutReplacing(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                       reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()), 0);
#else
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that kind of rename: a second name, then the first goes.
    return link(source.constData(), target.constData()) == 0 && unlink(source.constData()) == 0;
#endif
}
