#pragma once

#include "platform.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

/// One form as (key, value) pairs, in the order they are written or were read.
using FormRecord = QList<QPair<QString, QString>>;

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
/// so 1e2 becomes "100.0"). A member name given twice keeps its first place and
/// its last value. A byte-order mark, ill-formed UTF-8, anything but an object
/// at the top level and every departure from strict JSON are refused: false,
/// *record untouched, and a description a person can read in *error.
bool parseRecord(const QByteArray &bytes, FormRecord *record, QString *error);

/// Reads the whole file at path; false with *error when it cannot.
bool readDataFile(const QString &path, QByteArray *bytes, QString *error);

/// Replaces the file at path with bytes atomically: either the old file stays
/// whole or the new one is complete, also on a full disk. The file is readable
/// by its owner only. Needs a writable folder, for the new file is written
/// beside the old one first.
bool writeDataFile(const QString &path, const QByteArray &bytes, QString *error);
