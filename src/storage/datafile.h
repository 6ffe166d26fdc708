#pragma once

#include "platform.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

/// One form as (key, value) pairs, in the order they are written or were read.
using FormRecord = QList<QPair<QString, QString>>;

/// Data files larger than this are neither read nor written. A form is a few
/// kilobytes even with long texts; a larger file is damaged or someone
/// else's, and reading it would fill the memory and the editors.
inline constexpr qint64 MAX_DATA_FILE_SIZE = 16 * 1024 * 1024;

/// The data file's bytes for record: a UTF-8 JSON object without byte-order
/// mark, "{" and "}" on lines of their own and one member a line between them,
/// with the line breaks of the given system and no line break after "}".
/// Non-ASCII characters are written as themselves; only the quotation mark,
/// the backslash and the characters below U+0020 are escaped. An unpaired
/// surrogate is written as U+FFFD. A key given twice is written once, in its
/// first place, with its last value.
QByteArray serializeRecord(const FormRecord &record, HostSystem system = hostSystem());

/// Parses a data file. On success fills *record with the top-level members in
/// file order, each value as text: a string as itself, null as empty text, any
/// other value as its compact JSON text (numbers as the parser writes them back,
/// so 1e2 becomes "100.0"; members inside such a value stay as written, a name
/// given twice included). A top-level member name given twice keeps its first
/// place and its last value. Takes time linear in the size of bytes, at any
/// depth of nesting. A byte-order mark, ill-formed UTF-8, anything but an object
/// at the top level and every departure from strict JSON are refused: false,
/// *record untouched, and a description a person can read in *error.
bool parseRecord(const QByteArray &bytes, FormRecord *record, QString *error);

/// Reads the whole file at path; false with *error when it cannot, when path
/// is no regular file (a link, a folder, a named pipe, a device) or when the
/// file is larger than MAX_DATA_FILE_SIZE, also if it grows beyond it while
/// being read. What was opened is checked, not what the path named before; a
/// link is not followed and a named pipe not waited for (openToRead()).
bool readDataFile(const QString &path, QByteArray *bytes, QString *error);

/// What to tell a user whose program folder cannot be written: the data file
/// lives beside the program, so the folder has to move.
QString unwritableFolderAdvice(HostSystem system = hostSystem());

/// Why writeDataFile failed, where that calls for advice.
enum class WriteFailure {
    Other,
    FolderNotWritable, ///< the system refused a new file in the folder
    DiskFull,          ///< the disk or the user's quota is full
};

/// What to tell a user whose disk is full: free space, or move the folder.
QString fullDiskAdvice();

/// The advice for a failed write of that kind, both languages; empty for Other.
QString writeFailureAdvice(WriteFailure failure);

/// The notice a window on folder shows while submit and drafts cannot be
/// saved there, naming the folder and why, with the advice; empty when new
/// files can be made in it.
QString unwritableFolderNotice(const QString &folder);

/// The notice while drafts fail; trouble as the draft writer reported it.
QString draftTroubleNotice(const QString &trouble);

/// Replaces the file at path with bytes through AtomicFile: either the old
/// file stays whole or the new one is complete and on the disk, also on a
/// full or failing disk. A link at path is replaced, never written through.
/// Refuses bytes larger than MAX_DATA_FILE_SIZE, which could not be read
/// back. The file is readable by its owner only, from its creation on. Needs a
/// writable folder, for the new file is written beside the old one first. On
/// failure *error names the file and gives the reason in Chinese, and *failure
/// (when given) tells whether the folder was the trouble.
bool writeDataFile(const QString &path, const QByteArray &bytes, QString *error, WriteFailure *failure = nullptr);
