#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

class QFile;

/// What lies at a path, a link not followed; or, for an open handle, what was opened.
enum class PathKind { Missing, File, Link, Folder, Other };

/// What lies at path itself. The one check of its kind: openToRead() and
/// AtomicFile sort what they find, through their handles, the same way.
PathKind pathKind(const QString &path);

/// The one way this program writes a file: the data file, the draft and the
/// PDF. A new file takes the place of the target as one step, or nothing
/// changes. QSaveFile cannot serve: it writes through a link at the target
/// (it resolves it first), has the process's umask decide the temporary's
/// mode, and has no commit that keeps an existing name.
///
/// What it promises, and what that rests on, on Linux:
/// - open() makes a temporary beside the target with openat(O_CREAT | O_EXCL
///   | O_NOFOLLOW, 0600) in a handle of the target's folder: O_EXCL opens
///   nothing that is there already, a dangling link included, and the mode
///   comes from the open call, so the process's umask is never changed and
///   files other threads make meanwhile keep theirs. The umask may narrow
///   0600 further, never widen it.
/// - A folder at the target, or a file the user may not write, is refused
///   before anything is made, as QSaveFile did.
/// - commit() syncs the bytes (fdatasync), closes the file and checks what
///   close says (network and FUSE file systems report lost writes there),
///   then renameat()s it over the target: rename(2) replaces a link at the
///   target and never writes to what it points to. Then it fsyncs the
///   folder, for a rename is on the disk only once its folder is; a folder
///   the file system cannot sync, or that may be written but not listed
///   (held by an O_PATH handle then), is no failure.
/// - Any failure removes the temporary and leaves the target as it was.
///   Nothing falls back to copying.
/// On Windows: CreateFileW(CREATE_NEW), which fails for any existing name,
/// with an access list that grants the user alone (the counterpart of 0600),
/// FlushFileBuffers, then MoveFileExW(MOVEFILE_REPLACE_EXISTING |
/// MOVEFILE_WRITE_THROUGH) without MOVEFILE_COPY_ALLOWED: the rename replaces
/// a symbolic link or junction at the target, not what it points to. Windows
/// offers programs no sync of a folder.
///
/// It is a QIODevice, so writers that take one need not know it is a file;
/// it writes unbuffered, each write going to the system at once.
/// errorString() holds the system's words, as a QFileDevice's does.
class AtomicFile : public QIODevice
{
public:
    explicit AtomicFile(const QString &target);
    /// Removes the temporary when commit() did not run or failed.
    ~AtomicFile() override;

    /// Makes the temporary; only writing is offered.
    bool open(OpenMode mode = WriteOnly) override;
    /// Puts what was written on the disk under the target's name.
    bool commit();
    bool isSequential() const override { return true; }

    QString target() const { return m_target; }
    /// After a failed open(): the folder refused a new file (no permission,
    /// a read-only disk) rather than the target or the disk.
    bool folderRefused() const { return m_folderRefused; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    void fail(int code);
    void discard();

    QString m_target;
    QString m_temporary;
    bool m_folderRefused = false;
#ifdef Q_OS_WIN
    void *m_handle;
#else
    int m_folder = -1;
    int m_fd = -1;
#endif
};

/// Replaces the file at path with bytes through AtomicFile. Empty on success,
/// else why not, as fileErrorText() words it; *folderRefused (when given)
/// says whether the folder would not take a new file.
QString saveFile(const QString &path, const QByteArray &bytes, bool *folderRefused = nullptr);

/// Gives the file at from the name to in the same folder, never taking the
/// place of anything already named to (a dangling link included) and never
/// copying: AtomicFile's last step without replacing. Linux:
/// renameat2(RENAME_NOREPLACE); where the file system lacks it (NFS, some
/// FUSE), link(2), which refuses an existing name as well and follows no
/// link at from, then unlink(2) of from. Windows: MoveFileExW without
/// MOVEFILE_REPLACE_EXISTING. On Linux the folder is synced after it. False
/// with the system's words in *reason; *taken tells that the name was in use.
bool renameWithoutReplacing(const QString &from, const QString &to, QString *reason, bool *taken);

/// Opens path for reading without following a link at it (Linux: O_NOFOLLOW;
/// Windows: FILE_FLAG_OPEN_REPARSE_POINT) and without waiting for the writer
/// of a named pipe (O_NONBLOCK), and tells what was opened and how large it
/// is, both from the open handle, so that nothing put at path afterwards is
/// read instead. False with the system's words in *reason; a link at path is
/// refused so, with *kind Link.
bool openToRead(QFile *file, const QString &path, PathKind *kind, qint64 *size, QString *reason);

/// The system's reason for a failed file operation (a QFileDevice's
/// errorString()) in Chinese, with the system's own words after it in
/// brackets: "磁盘空间不足（No space left on device）". Paths in Qt's own
/// sentences get the platform's separators. An unknown reason is returned as
/// it is.
QString fileErrorText(const QString &systemText);

/// Whether systemText says that the system refused access (no permission, a
/// read-only disk), rather than that a file was missing or the disk full.
bool isAccessRefused(const QString &systemText);

/// Whether text (a system's reason, or fileErrorText()'s wording of it) says
/// that the disk or the user's quota is full.
bool isDiskFull(const QString &text);

/// Why new files cannot be made in folder, as fileErrorText() words it;
/// empty when they can.
QString folderWriteTrouble(const QString &folder);
