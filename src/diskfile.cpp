#include "diskfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

struct KnownReason
{
    int code; // errno, or a Windows error code on Windows
    const char *chinese;
    bool refused;
};

// The reasons a person can act on; Qt words them through qt_error_string().
// clang-format off
constexpr KnownReason KNOWN_REASONS[] = {
#ifdef Q_OS_WIN
    {ERROR_DISK_FULL,         "磁盘空间不足",             false},
    {ERROR_HANDLE_DISK_FULL,  "磁盘空间不足",             false},
    {ERROR_FILE_TOO_LARGE,    "文件太大",                 false},
    {ERROR_ACCESS_DENIED,     "没有权限",                 true},
    {ERROR_WRITE_PROTECT,     "磁盘有写保护，是只读的",   true},
    {ERROR_CRC,               "磁盘读写出错",             false},
    {ERROR_IO_DEVICE,         "磁盘读写出错",             false},
    {ERROR_FILE_NOT_FOUND,    "文件不存在",               false},
    {ERROR_PATH_NOT_FOUND,    "文件夹不存在",             false},
    {ERROR_SHARING_VIOLATION, "文件正被另一个程序使用",   false},
    {ERROR_LOCK_VIOLATION,    "文件正被另一个程序使用",   false},
#else
    {ENOSPC,                  "磁盘空间不足",             false},
    {EDQUOT,                  "磁盘配额已用完",           false},
    {EFBIG,                   "文件太大",                 false},
    {EACCES,                  "没有权限",                 true},
    {EPERM,                   "没有权限",                 true},
    {EROFS,                   "磁盘是只读的",             true},
    {EIO,                     "磁盘读写出错",             false},
    {ENOENT,                  "文件或文件夹不存在",       false},
    {ETXTBSY,                 "文件正被另一个程序使用",   false},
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
// narrows them only later, while the file already has a name. The mask is
// the process's, but no other thread creates files here.
class OwnerOnlyCreation
{
public:
    OwnerOnlyCreation()
        : previous(umask(077))
    {}
    ~OwnerOnlyCreation() { umask(previous); }
    OwnerOnlyCreation(const OwnerOnlyCreation &) = delete;
    OwnerOnlyCreation &operator=(const OwnerOnlyCreation &) = delete;

private:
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
    else if (file->commit())
        return true;
    else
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
    return known && known->refused;
}
