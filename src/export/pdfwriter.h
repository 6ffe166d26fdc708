#pragma once

#include "export/pdffont.h"
#include "form/validation.h"

#include <QString>

class QIODevice;
class PdfDocument;

/// Renders the pages of doc as a PDF document to device, its text set in
/// pdfFont(family, size) with the font's used glyphs embedded, its title in
/// the metadata. Returns false with a description in *error when the document
/// cannot be produced or written.
bool writePdf(const PdfDocument &doc, const QString &family, QIODevice *device, QString *error);

/// Lays the form out with values read through valueOf and writes it as a PDF
/// to path, set in the font registered as fontName. The file at path is
/// replaced only once the whole document is written; on failure it is left
/// as it was and *error says why.
bool exportFormPdf(const FieldReader &valueOf, const QString &path, QString *error,
                   const QString &fontName = QString::fromLatin1(PDF_FONT_NAME));
