#pragma once

#include "form/validation.h"

#include <QString>
#include <QStringList>

#include <functional>

class PdfDocument;

/// The advance width in points of a text at one fixed font size.
using WidthMeasure = std::function<double(const QString &text)>;

/// Breaks text into lines no wider than maxWidth, as typesetting does. Each
/// line feed starts a new paragraph; within one, lines break only where the
/// Unicode line-breaking rules allow (after a space, between Chinese
/// characters, ...), and never before Chinese closing punctuation or after
/// opening punctuation. A line takes as many pieces between breaks as fit; a
/// piece wider than the whole line goes on a line of its own and is broken
/// by code points there, a code point wider than maxWidth standing alone.
/// Spaces at a break are dropped, and may hang past maxWidth until then.
/// Empty paragraphs give no line; a text without any line gives one empty line.
///
/// The width of a line is taken as the sum of its code points' advances, which
/// is what the measure gives for a whole line when kerning and shaping are off;
/// each distinct code point is measured once.
QStringList wrapLines(const QString &text, double maxWidth, const WidthMeasure &width);

/// Draws text on doc as wrapped lines of at most maxWidth measured at size,
/// left-aligned at x from baseline y, each line size + 4 below the one before,
/// in the document's current font size and colour. A line whose baseline would
/// fall below the foot of the page goes to the top of a new page instead, and
/// onNewPage, when given, may draw there first (it gets that line's baseline;
/// font size and colour are restored after it). Returns the baseline below
/// the last line.
double drawWrapped(PdfDocument &doc, const QString &text, double x, double y, double maxWidth, double size = 10,
                   const std::function<void(double baseline)> &onNewPage = {});

/// Lays out the whole form on doc: the title block, then every group of
/// GROUPS with its fields, each field's Chinese label in the left column and
/// its value, read through valueOf, wrapped in the right column. A group
/// title whose first field would start the next page goes there with it. A value that
/// runs onto a new page repeats its label there with "（续）", and every page
/// ends with its number, "第 i 页 / 共 n 页", centred at the foot.
void layoutForm(PdfDocument &doc, const FieldReader &valueOf);
