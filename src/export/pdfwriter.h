#pragma once

#include "export/pdffont.h"
#include "form/validation.h"

#include "export/pdfdocument.h"

#include <QPageSize>
#include <QString>

#include <optional>

class QIODevice;
class QPainter;

/// The page doc's pages are drawn on. Qt keeps page sizes in whole points
/// (A4 is 595 x 842), and baselines are measured from that page's foot.
QPageSize pdfPageSize(const PdfDocument &doc);

/// Draws the text runs of page with painter, whose units are
/// 1/PDF_UNITS_PER_POINT of a point from the top-left corner of a page
/// pageHeight points high, set in pdfFont(family, size). The PDF and the
/// printer both draw through here, so what is printed is what is exported.
void paintPage(QPainter &painter, const PdfPage &page, const QString &family, double pageHeight);

/// Lays the form out with values read through valueOf in the font registered
/// as fontName and gives its family in *family; nothing, with *error, when
/// the font cannot be loaded.
std::optional<PdfDocument> layoutFormDocument(const FieldReader &valueOf, const QString &fontName, QString *family,
                                              QString *error);

/// Renders the pages of doc as a PDF document to device, its text set in
/// pdfFont(family, size) with the font's used glyphs embedded, its title in
/// the metadata. Returns false with a description in *error when the document
/// cannot be produced or written.
bool writePdf(const PdfDocument &doc, const QString &family, QIODevice *device, QString *error);

/// Lays the form out with values read through valueOf and writes it as a PDF
/// to path, set in the font registered as fontName. The file at path is
/// replaced only once the whole document is written (AtomicFile); on failure it is left
/// as it was and *error says why.
bool exportFormPdf(const FieldReader &valueOf, const QString &path, QString *error,
                   const QString &fontName = QString::fromLatin1(PDF_FONT_NAME));
