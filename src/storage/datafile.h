#pragma once

#include "platform.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

/// One form as (key, value) pairs, in the order they are written or were read.
using FormRecord = QList<QPair<QString, QString>>;

/// The data file's bytes for record: a UTF-8 JSON object, one member a line,
/// with the line breaks of the given system.
QByteArray serializeRecord(const FormRecord &record, HostSystem system = hostSystem());

/// Parses a data file. On success fills *record with the top-level members in
/// file order, each value as text: a string as itself, null as empty text, any
/// other value as its compact JSON text. On failure returns false, leaves
/// *record untouched and puts a description a person can read into *error.
bool parseRecord(const QByteArray &bytes, FormRecord *record, QString *error);

/// Reads the whole file at path; false with *error when it cannot.
bool readDataFile(const QString &path, QByteArray *bytes, QString *error);

/// Replaces the file at path with bytes atomically: either the old file stays
/// whole or the new one is complete. The file is readable by its owner only.
bool writeDataFile(const QString &path, const QByteArray &bytes, QString *error);
