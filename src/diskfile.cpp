#include "diskfile.h"

#include "writeall.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <utility>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <vector>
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
    {EISDIR,                  "这个名字已被一个文件夹占用", Meaning::Other},
    {ELOOP,                   "这是一个链接，不是普通文件", Meaning::Other},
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

// The words QSaveFile used for a target it will not replace, kept so that
// the reasons read as before, in Qt's language of the moment.
QString folderAtTargetText()
{
    return QCoreApplication::translate("QSaveFile", "Filename refers to a directory");
}

QString readOnlyTargetSentence()
{
    return QCoreApplication::translate("QSaveFile", "Existing file %1 is not writable");
}

QString readOnlyTargetText(const QString &target)
{
    return readOnlyTargetSentence().arg(target);
}

// The sentence for a file that may not be replaced quotes the path with
// forward slashes.
QString qtReadOnlyFileText(const QString &systemText)
{
    const QString sentence = readOnlyTargetSentence();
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

// A name beside the target that no one else is likely to use at the same time.
QString temporaryNameFor(const QString &name)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix(6, QLatin1Char('x'));
    for (QChar &c : suffix)
        c = QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return name + QLatin1Char('.') + suffix;
}

constexpr int NAME_ATTEMPTS = 100;

#ifdef Q_OS_WIN

std::wstring nativeName(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// Only a symbolic link or a junction names something else; a OneDrive file
// kept in the cloud is a reparse point too, and is read like any file.
bool isLinkTag(DWORD attributes, DWORD tag)
{
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(tag);
}

PathKind kindOf(DWORD attributes, DWORD tag, DWORD type = FILE_TYPE_DISK)
{
    if (isLinkTag(attributes, tag))
        return PathKind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return PathKind::Folder;
    return type == FILE_TYPE_DISK ? PathKind::File : PathKind::Other;
}

// The counterpart of mode 0600: an access list granting the user alone,
// given to CreateFileW so that the file never has the folder's for a moment.
// Without a token to read it the file takes the folder's list.
class OwnerOnly
{
public:
    OwnerOnly()
    {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user.resize(size);
        const bool known = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
        CloseHandle(token);
        if (!known)
            return;
        const PSID sid = reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid;
        const DWORD aclSize = DWORD(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
        acl.resize(aclSize);
        const auto list = reinterpret_cast<PACL>(acl.data());
        ready = InitializeAcl(list, aclSize, ACL_REVISION)
                && AddAccessAllowedAce(list, ACL_REVISION, FILE_ALL_ACCESS, sid)
                && InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION)
                && SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE)
                && SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
        attributes = {sizeof(SECURITY_ATTRIBUTES), &descriptor, FALSE};
    }
    SECURITY_ATTRIBUTES *get() { return ready ? &attributes : nullptr; }

private:
    std::vector<char> user;
    std::vector<char> acl;
    SECURITY_DESCRIPTOR descriptor{};
    SECURITY_ATTRIBUTES attributes{};
    bool ready = false;
};

#else

PathKind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return PathKind::File;
    if (S_ISLNK(mode))
        return PathKind::Link;
    return S_ISDIR(mode) ? PathKind::Folder : PathKind::Other;
}

// Some file systems cannot sync a folder; the rename is done all the same.
void syncFolderOf(const QString &path)
{
    const int fd
        = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

#endif

} // namespace

PathKind pathKind(const QString &path)
{
#ifdef Q_OS_WIN
    const std::wstring name = nativeName(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PathKind::Missing;
    DWORD tag = 0;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW(name.c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            tag = found.dwReserved0;
            FindClose(search);
        }
    }
    return kindOf(attributes, tag);
#else
    struct stat info;
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return PathKind::Missing;
    return kindOf(info.st_mode);
#endif
}

AtomicFile::AtomicFile(const QString &target)
    : m_target(target)
#ifdef Q_OS_WIN
    , m_handle(INVALID_HANDLE_VALUE)
#endif
{}

AtomicFile::~AtomicFile()
{
    discard();
}

qint64 AtomicFile::readData(char *, qint64)
{
    return -1;
}

void AtomicFile::fail(int code)
{
    setErrorString(qt_error_string(code));
    discard();
}

#ifdef Q_OS_WIN

bool AtomicFile::open(OpenMode mode)
{
    if (isOpen() || (mode & ReadOnly)) {
        setErrorString(QStringLiteral("AtomicFile only writes, once"));
        return false;
    }
    m_folderRefused = false;
    const DWORD attributes = GetFileAttributesW(nativeName(m_target).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            setErrorString(folderAtTargetText());
            return false;
        }
        // MoveFileExW would refuse it only at the end.
        if (attributes & FILE_ATTRIBUTE_READONLY) {
            setErrorString(readOnlyTargetText(m_target));
            return false;
        }
    }
    OwnerOnly ownerOnly;
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        const QString temporary = temporaryNameFor(m_target);
        m_handle = CreateFileW(nativeName(temporary).c_str(), GENERIC_WRITE, 0, ownerOnly.get(), CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_handle != INVALID_HANDLE_VALUE) {
            m_temporary = temporary;
            return QIODevice::open(WriteOnly | Unbuffered);
        }
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            m_folderRefused = isAccessRefused(qt_error_string(int(code)));
            fail(int(code));
            return false;
        }
    }
    fail(ERROR_FILE_EXISTS);
    return false;
}

qint64 AtomicFile::writeData(const char *data, qint64 size)
{
    DWORD written = 0;
    if (!WriteFile(HANDLE(m_handle), data, DWORD(qMin<qint64>(size, 1 << 30)), &written, nullptr)) {
        setErrorString(qt_error_string(int(GetLastError())));
        return -1;
    }
    return qint64(written);
}

bool AtomicFile::commit()
{
    if (m_handle == INVALID_HANDLE_VALUE)
        return false;
    QIODevice::close();
    const HANDLE handle = HANDLE(std::exchange(m_handle, INVALID_HANDLE_VALUE));
    const bool flushed = FlushFileBuffers(handle);
    const DWORD flushCode = GetLastError();
    if (!CloseHandle(handle) || !flushed) {
        fail(int(flushed ? GetLastError() : flushCode));
        return false;
    }
    if (!MoveFileExW(nativeName(m_temporary).c_str(), nativeName(m_target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        fail(int(GetLastError()));
        return false;
    }
    m_temporary.clear();
    return true;
}

void AtomicFile::discard()
{
    if (isOpen())
        QIODevice::close();
    if (m_handle != INVALID_HANDLE_VALUE)
        CloseHandle(HANDLE(std::exchange(m_handle, INVALID_HANDLE_VALUE)));
    if (!m_temporary.isEmpty())
        DeleteFileW(nativeName(std::exchange(m_temporary, QString())).c_str());
}

bool renameWithoutReplacing(const QString &from, const QString &to, QString *reason, bool *taken)
{
    *taken = false;
    if (MoveFileExW(nativeName(from).c_str(), nativeName(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD code = GetLastError();
    *taken = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
    *reason = qt_error_string(int(code));
    return false;
}

bool openToRead(QFile *file, const QString &path, PathKind *kind, qint64 *size, QString *reason)
{
    const std::wstring name = nativeName(path);
    const auto openHandle = [&](DWORD flags) {
        return CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, flags, nullptr);
    };
    HANDLE handle = openHandle(FILE_FLAG_OPEN_REPARSE_POINT);
    *kind = PathKind::Missing;
    if (handle == INVALID_HANDLE_VALUE) {
        *reason = qt_error_string(int(GetLastError()));
        return false;
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) {
        BY_HANDLE_FILE_INFORMATION information{};
        GetFileInformationByHandle(handle, &information);
        tag.FileAttributes = information.dwFileAttributes;
    }
    if (isLinkTag(tag.FileAttributes, tag.ReparseTag)) {
        CloseHandle(handle);
        *kind = PathKind::Link;
        *reason = qt_error_string(ERROR_CANT_RESOLVE_FILENAME);
        return false;
    }
    // Another kind of reparse point (a file kept in the cloud) is opened as
    // itself only when reading goes through its file system's handling.
    if (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        CloseHandle(handle);
        handle = openHandle(0);
        if (handle == INVALID_HANDLE_VALUE) {
            *reason = qt_error_string(int(GetLastError()));
            return false;
        }
    }
    // A device or pipe name such as "NUL" or "\\.\pipe\x" opens like a file.
    *kind = kindOf(tag.FileAttributes, 0, GetFileType(handle));
    LARGE_INTEGER bytes{};
    GetFileSizeEx(handle, &bytes);
    *size = bytes.QuadPart;
    const int fd = _open_osfhandle(intptr_t(handle), _O_RDONLY);
    if (fd < 0) {
        CloseHandle(handle);
        *reason = qt_error_string(int(GetLastError()));
        return false;
    }
    if (!file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        *reason = file->errorString();
        _close(fd);
        return false;
    }
    return true;
}

#else

bool AtomicFile::open(OpenMode mode)
{
    if (isOpen() || (mode & ReadOnly)) {
        setErrorString(QStringLiteral("AtomicFile only writes, once"));
        return false;
    }
    m_folderRefused = false;
    const QFileInfo info(m_target);
    const QByteArray name = QFile::encodeName(info.fileName());
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    m_folder = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that may be written but not listed takes files all the same; it is not synced.
    if (m_folder < 0 && errno == EACCES)
        m_folder = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0) {
        const int code = errno;
        m_folderRefused = isAccessRefused(qt_error_string(code));
        fail(code);
        return false;
    }
    struct stat existing;
    if (fstatat(m_folder, name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        const PathKind kind = kindOf(existing.st_mode);
        if (kind == PathKind::Folder) {
            discard();
            setErrorString(folderAtTargetText());
            return false;
        }
        // A file the user made read-only stays, though the folder would let
        // a rename replace it; on a read-only disk the folder refuses.
        if (kind == PathKind::File && faccessat(m_folder, name.constData(), W_OK, AT_EACCESS) != 0) {
            const int code = errno;
            m_folderRefused = code == EROFS || faccessat(m_folder, ".", W_OK | X_OK, AT_EACCESS) != 0;
            if (code == EROFS) {
                fail(code);
            } else {
                discard();
                setErrorString(readOnlyTargetText(m_target));
            }
            return false;
        }
    }
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        const QString temporary = temporaryNameFor(info.fileName());
        m_fd = openat(m_folder, QFile::encodeName(temporary).constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            m_temporary = temporary;
            return QIODevice::open(WriteOnly | Unbuffered);
        }
        if (errno != EEXIST) {
            const int code = errno;
            m_folderRefused = isAccessRefused(qt_error_string(code));
            fail(code);
            return false;
        }
    }
    fail(EEXIST);
    return false;
}

qint64 AtomicFile::writeData(const char *data, qint64 size)
{
    for (;;) {
        const ssize_t written = ::write(m_fd, data, size_t(size));
        if (written >= 0)
            return qint64(written);
        if (errno != EINTR) {
            setErrorString(qt_error_string(errno));
            return -1;
        }
    }
}

bool AtomicFile::commit()
{
    if (m_fd < 0)
        return false;
    QIODevice::close();
    const int fd = std::exchange(m_fd, -1);
    if (fdatasync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        fail(code);
        return false;
    }
    if (::close(fd) != 0) {
        fail(errno);
        return false;
    }
    const QByteArray name = QFile::encodeName(QFileInfo(m_target).fileName());
    if (renameat(m_folder, QFile::encodeName(m_temporary).constData(), m_folder, name.constData()) != 0) {
        fail(errno);
        return false;
    }
    m_temporary.clear();
    fsync(m_folder);
    discard();
    return true;
}

void AtomicFile::discard()
{
    if (isOpen())
        QIODevice::close();
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    if (m_folder >= 0) {
        if (!m_temporary.isEmpty())
            unlinkat(m_folder, QFile::encodeName(m_temporary).constData(), 0);
        ::close(std::exchange(m_folder, -1));
    }
    m_temporary.clear();
}

bool renameWithoutReplacing(const QString &from, const QString &to, QString *reason, bool *taken)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray name = QFile::encodeName(to);
    int code = 0;
    if (renameat2(AT_FDCWD, source.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE) != 0) {
        code = errno;
        if (code == EINVAL || code == ENOSYS || code == EOPNOTSUPP) {
            code = linkat(AT_FDCWD, source.constData(), AT_FDCWD, name.constData(), 0) == 0 ? 0 : errno;
            if (code == 0)
                unlink(source.constData());
        }
    }
    *taken = code == EEXIST;
    if (code != 0) {
        *reason = qt_error_string(code);
        return false;
    }
    syncFolderOf(to);
    return true;
}

bool openToRead(QFile *file, const QString &path, PathKind *kind, qint64 *size, QString *reason)
{
    // Without O_NONBLOCK opening a named pipe waits for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        *kind = errno == ELOOP ? PathKind::Link : PathKind::Missing;
        *reason = qt_error_string(errno);
        if (fd >= 0)
            close(fd);
        return false;
    }
    *kind = kindOf(info.st_mode);
    *size = qint64(info.st_size);
    if (!file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        *reason = file->errorString();
        close(fd);
        return false;
    }
    return true;
}

#endif

QString saveFile(const QString &path, const QByteArray &bytes, bool *folderRefused)
{
    AtomicFile file(path);
    const bool opened = file.open();
    if (folderRefused)
        *folderRefused = file.folderRefused();
    if (!opened)
        return fileErrorText(file.errorString());
    if (!writeAll(&file, bytes))
        return fileErrorText(file.errorString());
    return file.commit() ? QString() : fileErrorText(file.errorString());
}

QString fileErrorText(const QString &systemText)
{
    if (const KnownReason *known = knownReason(systemText))
        return withSystemWords(QString::fromUtf8(known->chinese), systemText);
    if (systemText == folderAtTargetText())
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
