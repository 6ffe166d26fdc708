#pragma once

#include "form/validation.h"
#include "storage/datafile.h"

/// The filled-in form the benchmarks start from: all 26 fields, valid.
FormRecord filledForm();

/// Reads the fields of record by key.
FieldReader readerOf(const FormRecord &record);

/// The filled form with every value grown, by repeating it line after line,
/// until the values take totalBytes bytes of UTF-8 together.
FormRecord grownForm(qint64 totalBytes);

/// The filled form with a remarks value of exactly length characters:
/// Chinese and English sentences in paragraphs of a few hundred characters.
FormRecord withRemarks(int length);

/// The family of the PDF font, loaded as the export loads it; throws when it cannot be.
QString pdfFamily();

/// The floor of the file-writing benchmarks: bytes written to path with a
/// plain QFile, no temporary copy and no sync.
void plainWrite(const QString &path, const QByteArray &bytes);
