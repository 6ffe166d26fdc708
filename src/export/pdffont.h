#pragma once

#include "export/pdfdocument.h"
#include "platform.h"

#include <QFont>
#include <QString>
#include <QStringList>

/// The font file whose first face sets the exported PDF, as configured: an
/// absolute path, or a file name in the system's font folders.
extern const char FONT_PATH[];

/// The files FONT_PATH names on this machine, in order of preference.
QStringList pdfFontFiles();

/// The first of pdfFontFiles() that exists, else the first of them.
QString pdfFontPath();

/// The name the export's font is registered under.
inline constexpr char PDF_FONT_NAME[] = "MSYH";

/// Device units per point on the PDF writer. QFont takes whole pixel sizes,
/// so with a hundred units to the point a size can be given to 0.01 pt.
constexpr int PDF_UNITS_PER_POINT = 100;

/// Remembers under name the first of files that exists, or, when none does,
/// which files were looked for, so that loadPdfFont can name them. Nothing is
/// read yet: a collection can be tens of megabytes, and it is loaded only
/// when loadPdfFont first needs it.
void registerPdfFont(const QStringList &files, const QString &name = QString::fromLatin1(PDF_FONT_NAME));
void registerPdfFont(const QString &path, const QString &name = QString::fromLatin1(PDF_FONT_NAME));

enum class FontTrouble { Missing, Unreadable, Damaged };

/// What the user is told when the PDF font cannot be used: the files looked
/// for and their folder when none was there, else the file and, for one that
/// cannot be read, reason; then what to do on system.
QString pdfFontMessage(HostSystem system, FontTrouble trouble, const QStringList &files,
                       const QString &reason = QString());

/// Loads the font file registered under name, on the first call, and gives
/// the family under which Qt knows its first face. Returns false with a
/// description in *error (a pdfFontMessage when a file was registered) when
/// nothing is registered under that name, no file was found, or the file is
/// no usable TrueType font or collection. Needs a QGuiApplication.
bool loadPdfFont(const QString &name, QString *family, QString *error);

/// family at size points on the PDF writer: unhinted, without kerning or
/// shaping, so that a text is as wide as the sum of its characters and is set
/// exactly as it was measured. Characters family lacks come from a fallback
/// font (Symbola where it is installed), measured and set alike.
QFont pdfFont(const QString &family, double size);

/// Measures text as pdfFont(family, size) sets it in the PDF.
PdfDocument::Measure pdfTextMeasure(const QString &family);

/// text as it is set in the PDF. Qt would move a tab to the next tab stop,
/// which depends on the device and on where the text starts; a tab is set as
/// a space instead, so that widths still add up.
QString pdfDisplayText(const QString &text);
