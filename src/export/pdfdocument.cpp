/*
 * Records text runs page by page. Drawing goes to the last page with the current size and colour,
 * and centring becomes a left edge through the measure function.
 */
#include "export/pdfdocument.h"

#include <utility>

PdfDocument::PdfDocument(Measure measure, double width, double height)
    : m_measure(std::move(measure))
    , m_width(width)
    , m_height(height)
    , m_pages(1)
{}

void PdfDocument::drawString(double x, double y, const QString &text)
{
    m_pages.last().append({text, x, y, m_fontSize, m_fillColor});
}

void PdfDocument::drawCentredString(double x, double y, const QString &text)
{
    // Text 100 points wide centred on 300 starts at 250.
    drawString(x - stringWidth(text, m_fontSize) / 2, y, text);
}

void PdfDocument::drawCentredStringOnPage(int page, double x, double y, double size, const QColor &color,
                                          const QString &text)
{
    // Pages count from 0, and this one must already exist.
    m_pages[page].append({text, x - stringWidth(text, size) / 2, y, size, color});
}

void PdfDocument::newPage()
{
    m_pages.append(PdfPage());
    m_fontSize = DEFAULT_FONT_SIZE;
    m_fillColor = Qt::black;
}
