#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

class PdfDocument;
class QPrinter;

/// Where a page of pageSize points goes on paper of paperSize points: the
/// whole page, scaled down to fit where the paper is smaller in either
/// direction (never enlarged) and centred on it.
QRectF pageOnPaper(const QSizeF &pageSize, const QSizeF &paperSize);

/// Sets printer up for doc's pages: their page size, portrait, drawn from the
/// paper's corner, named after the document. The user may still pick other
/// paper in the print dialog.
void preparePrinter(QPrinter *printer, const PdfDocument &doc);

/// Draws doc's pages on printer, set in family, through the same painting as
/// the PDF export; on paper of another size each page is scaled to fit. A
/// printer set to a page range gets the pages of the document within it.
/// Returns false with the reason in *error when the range holds none of the
/// pages, or the printer cannot start or reports an error.
bool printPages(const PdfDocument &doc, const QString &family, QPrinter *printer, QString *error);
