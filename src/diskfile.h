#pragma once

#include <QString>

class QFile;
class QSaveFile;

/// Opens file for writing, unbuffered, its temporary copy readable and
/// writable by its owner only from the moment it exists (on Windows it gets
/// the folder's access list). False with the reason in file->errorString().
bool openToSave(QSaveFile *file);

/// Puts what was written to file on the disk through the file's own handle,
/// then commits it. When the disk reports a failure on the way (flush, sync,
/// the close a network or removable disk reports late), the old file stays as
/// it was and *reason says why, as fileErrorText() words it.
bool commitToDisk(QSaveFile *file, QString *reason);

/// What was opened for reading, as seen through the open handle.
enum class OpenedKind { File, Folder, Other };

/// Opens path for reading without waiting for the writer of a named pipe, and
/// tells what was opened and how large it is, both from the open handle, so
/// that nothing put at path afterwards is read instead. False with the
/// system's reason in *reason.
bool openToRead(QFile *file, const QString &path, OpenedKind *kind, qint64 *size, QString *reason);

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

/// What lies at path itself, a symbolic link not followed.
enum class PathKind { Missing, File, Link, Folder, Other };
PathKind pathKind(const QString &path);

/// Why new files cannot be made in folder, as fileErrorText() words it;
/// empty when they can.
QString folderWriteTrouble(const QString &folder);

/// Gives the file at from the name to, in one step and only where nothing
/// bears that name yet (a link there is not followed, nor replaced); never by
/// copying. False when it could not.
bool renameWithoutReplacing(const QString &from, const QString &to);
