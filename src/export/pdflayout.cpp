#include "export/pdflayout.h"

#include "export/pdfdocument.h"
#include "form/schema.h"

#include <QHash>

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
        QString line;
        double lineWidth = 0;
        for (int i = 0; i < paragraph.size();) {
            const QChar *chars = paragraph.data() + i;
            const bool pair = chars[0].isHighSurrogate() && i + 1 < paragraph.size() && chars[1].isLowSurrogate();
            const int count = pair ? 2 : 1;
            const uint codePoint = pair ? QChar::surrogateToUcs4(chars[0], chars[1]) : chars[0].unicode();
            i += count;

            const double advance = advanceOf(codePoint, chars, count);
            if (lineWidth + advance > maxWidth) {
                if (!line.isEmpty())
                    lines << line;
                line = QString(chars, count);
                lineWidth = advance;
            } else {
                line.append(chars, count);
                lineWidth += advance;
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
        if (y < 90) {
            doc.newPage();
            y = h - PAGE_TOP_MARGIN;
        }
        doc.setFontSize(13);
        doc.setFillColor(GROUP_TITLE_COLOR);
        doc.drawString(50, y, group.title);
        doc.setFillColor(BLACK);
        y -= 24;

        for (const FieldSpec &field : group.fields) {
            if (y < 80) {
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
