#include "export/pdflayout.h"

#include "export/pdfdocument.h"
#include "form/schema.h"

#include <QHash>
#include <QTextBoundaryFinder>

namespace {

constexpr char DOCUMENT_TITLE[] = "香港求职招聘申请表";

const QColor BLACK = Qt::black;
const QColor SUBTITLE_COLOR("#8b949e");
const QColor GROUP_TITLE_COLOR("#1f6feb");
const QColor LABEL_COLOR("#57606a");

constexpr double PAGE_TOP_MARGIN = 60;
// A value's lines may run down to here; the form's own page checks keep
// group titles and labels higher.
constexpr double PAGE_FOOT = 50;
constexpr double LINE_GAP = 4;
// The lowest baselines at which a group title and a field's label may start.
constexpr double GROUP_TITLE_LOWEST = 90;
constexpr double FIELD_LOWEST = 80;
constexpr double GROUP_TITLE_STEP = 24;
// Below the lowest baseline a value may take, so the number never touches text.
constexpr double PAGE_NUMBER_BASELINE = 30;
constexpr double PAGE_NUMBER_SIZE = 8;

void continueOnNewPage(PdfDocument &doc)
{
    const double size = doc.fontSize();
    const QColor color = doc.fillColor();
    doc.newPage();
    doc.setFontSize(size);
    doc.setFillColor(color);
}

void drawLabel(PdfDocument &doc, double y, const QString &text)
{
    doc.setFontSize(10);
    doc.setFillColor(LABEL_COLOR);
    doc.drawString(60, y, text);
    doc.setFillColor(BLACK);
}

void numberPages(PdfDocument &doc)
{
    const int count = doc.pages().size();
    for (int i = 0; i < count; ++i) {
        doc.drawCentredStringOnPage(i, doc.width() / 2, PAGE_NUMBER_BASELINE, PAGE_NUMBER_SIZE, SUBTITLE_COLOR,
                                    QStringLiteral("第 %1 页 / 共 %2 页").arg(i + 1).arg(count));
    }
}

// Kept off the start of a line, whatever the line-breaking rules of Qt's
// Unicode version say: Chinese closing and pausing punctuation. Qt's rules
// already keep ASCII's , . ; : ? ! ) ] } there.
constexpr char16_t NO_LINE_START[] = u"，。、；：？！）」』》〉】〕〗〙〛］｝”’…‥％";
// Kept off the end of a line: Chinese opening punctuation.
constexpr char16_t NO_LINE_END[] = u"（「『《〈【〔〖〘〚［｛“‘";

bool oneOf(QChar c, const char16_t *set)
{
    for (; *set; ++set) {
        if (c.unicode() == *set)
            return true;
    }
    return false;
}

// Whether a line may end after before when Qt's rules allow it.
bool mayBreakBetween(QChar before, QChar after)
{
    return !oneOf(after, NO_LINE_START) && !oneOf(before, NO_LINE_END);
}

bool isChineseWide(QChar c)
{
    return c.script() == QChar::Script_Han || (c.unicode() >= 0x3000 && c.unicode() <= 0x303F)
           || (c.unicode() >= 0xFF00 && c.unicode() <= 0xFFEF);
}

// Qt's rules glue curly quotes to both neighbours, as between English words;
// beside Chinese, a line may end before an opening quote and after a closing one.
bool isQuoteBreak(QChar before, QChar after)
{
    const bool opens = after == QChar(0x201C) || after == QChar(0x2018);
    const bool closes = before == QChar(0x201D) || before == QChar(0x2019);
    return (opens && isChineseWide(before)) || (closes && isChineseWide(after));
}

int codePointLength(const QChar *chars, int i, int end)
{
    return chars[i].isHighSurrogate() && i + 1 < end && chars[i + 1].isLowSurrogate() ? 2 : 1;
}

uint codePointAt(const QChar *chars, int i, int count)
{
    return count == 2 ? QChar::surrogateToUcs4(chars[i], chars[i + 1]) : chars[i].unicode();
}

QString trimmedEnd(const QString &line)
{
    int end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    return line.left(end);
}

} // namespace

QStringList wrapLines(const QString &text, double maxWidth, const WidthMeasure &width)
{
    // Measuring every candidate line afresh would make a paragraph's cost
    // quadratic in its length.
    QHash<uint, double> advances;
    auto advanceOf = [&](uint codePoint, const QChar *chars, int count) {
        auto it = advances.constFind(codePoint);
        if (it == advances.constEnd())
            it = advances.insert(codePoint, width(QString(chars, count)));
        return it.value();
    };

    QStringList lines;
    for (const QStringView paragraph : QStringView(text).split(QLatin1Char('\n'))) {
        const QChar *const chars = paragraph.data();
        const int size = int(paragraph.size());
        QString line;
        double lineWidth = 0;    // every character of the line, trailing spaces too
        bool lineHasInk = false; // something besides spaces
        const auto endLine = [&] {
            lines << trimmedEnd(line);
            line.clear();
            lineWidth = 0;
            lineHasInk = false;
        };
        // Adds the code points of [from, to) one by one, breaking before one
        // that would overflow: a piece wider than the whole line.
        const auto addByCodePoints = [&](int from, int to) {
            for (int i = from; i < to;) {
                const int count = codePointLength(chars, i, to);
                const double advance = advanceOf(codePointAt(chars, i, count), chars + i, count);
                const bool space = chars[i].isSpace();
                if (!space && lineHasInk && lineWidth + advance > maxWidth)
                    endLine();
                line.append(chars + i, count);
                lineWidth += advance;
                lineHasInk = lineHasInk || !space;
                i += count;
            }
        };

        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, chars, size);
        int boundary = breaks.toNextBoundary();
        for (int start = 0, next = 0; start < size; start = next) {
            for (next = start + 1; next < size; ++next) {
                while (boundary >= 0 && boundary < next)
                    boundary = breaks.toNextBoundary();
                const QChar before = chars[next - 1];
                const QChar after = chars[next];
                if ((next == boundary || isQuoteBreak(before, after)) && mayBreakBetween(before, after))
                    break;
            }
            // The piece's width is added to the line's code point by code
            // point, as a line would be measured, so a fit is judged the same
            // whether the line breaks here or not. Its trailing spaces may
            // hang past the edge: they are not drawn at a break.
            double inkWidth = 0;
            bool hasInk = false;
            double sum = lineWidth;
            for (int i = start; i < next;) {
                const int count = codePointLength(chars, i, next);
                sum += advanceOf(codePointAt(chars, i, count), chars + i, count);
                if (!chars[i].isSpace()) {
                    inkWidth = sum;
                    hasInk = true;
                }
                i += count;
            }
            if (hasInk && inkWidth > maxWidth) {
                // On a line of its own, or broken where it overflows that.
                if (lineHasInk)
                    endLine();
                addByCodePoints(start, next);
            } else {
                line.append(chars + start, next - start);
                lineWidth = sum;
                lineHasInk = lineHasInk || hasInk;
            }
        }
        if (!line.isEmpty())
            lines << line;
    }
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

double drawWrapped(PdfDocument &doc, const QString &text, double x, double y, double maxWidth, double size,
                   const std::function<void(double baseline)> &onNewPage)
{
    const QStringList lines = wrapLines(text, maxWidth, [&](const QString &s) { return doc.stringWidth(s, size); });
    for (const QString &line : lines) {
        if (y < PAGE_FOOT) {
            continueOnNewPage(doc);
            y = doc.height() - PAGE_TOP_MARGIN;
            if (onNewPage) {
                const double fontSize = doc.fontSize();
                const QColor color = doc.fillColor();
                onNewPage(y);
                doc.setFontSize(fontSize);
                doc.setFillColor(color);
            }
        }
        doc.drawString(x, y, line);
        y -= size + LINE_GAP;
    }
    return y;
}

void layoutForm(PdfDocument &doc, const FieldReader &valueOf)
{
    const double w = doc.width();
    const double h = doc.height();

    doc.setTitle(QString::fromUtf8(DOCUMENT_TITLE));
    doc.setFontSize(20);
    doc.setFillColor(BLACK);
    doc.drawCentredString(w / 2, h - 60, QString::fromUtf8(DOCUMENT_TITLE));
    doc.setFontSize(11);
    doc.setFillColor(SUBTITLE_COLOR);
    doc.drawCentredString(w / 2, h - 80, QStringLiteral("Job Application Form \u2014 Hong Kong"));
    doc.setFillColor(BLACK);

    double y = h - 120;
    for (const FieldGroup &group : GROUPS) {
        // A title alone at the foot of a page, its fields on the next, would head nothing.
        if (y < GROUP_TITLE_LOWEST || (!group.fields.isEmpty() && y - GROUP_TITLE_STEP < FIELD_LOWEST)) {
            doc.newPage();
            y = h - PAGE_TOP_MARGIN;
        }
        doc.setFontSize(13);
        doc.setFillColor(GROUP_TITLE_COLOR);
        doc.drawString(50, y, group.title);
        doc.setFillColor(BLACK);
        y -= GROUP_TITLE_STEP;

        for (const FieldSpec &field : group.fields) {
            if (y < FIELD_LOWEST) {
                doc.newPage();
                y = h - PAGE_TOP_MARGIN;
            }
            const QString value = valueOf(field.key);
            drawLabel(doc, y, field.zh);
            // A loose page still says whose value it carries on with.
            y = drawWrapped(doc, value, 200, y, w - 260, 10,
                            [&](double baseline) { drawLabel(doc, baseline, field.zh + QStringLiteral("（续）")); });
            y -= LINE_GAP;
        }
        y -= 8;
    }
    numberPages(doc);
}
