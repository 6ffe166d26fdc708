#pragma once

#include <QColor>
#include <QString>
#include <QVector>

#include <functional>

/// One piece of text as it is placed on a page, in points with the origin at
/// the lower-left corner of the page.
struct PdfTextRun
{
    QString text;
    double x = 0; // left edge
    double y = 0; // baseline
    double size = 0;
    QColor color;
};

using PdfPage = QVector<PdfTextRun>;

/// A canvas with the operations of a PDF writer that records what is drawn as
/// pages of positioned text runs, so a layout can be checked before, and
/// without, anything being rendered. It always has at least one page.
class PdfDocument
{
public:
    /// The advance width in points of text set at size points.
    using Measure = std::function<double(const QString &text, double size)>;

    static constexpr double A4_WIDTH = 595.28;
    static constexpr double A4_HEIGHT = 841.89;
    /// The font size in effect on a new page until setFontSize is called.
    static constexpr double DEFAULT_FONT_SIZE = 12;

    explicit PdfDocument(Measure measure, double width = A4_WIDTH, double height = A4_HEIGHT);

    double width() const { return m_width; }
    double height() const { return m_height; }

    void setTitle(const QString &title) { m_title = title; }
    QString title() const { return m_title; }

    void setFontSize(double size) { m_fontSize = size; }
    double fontSize() const { return m_fontSize; }
    void setFillColor(const QColor &color) { m_fillColor = color; }
    QColor fillColor() const { return m_fillColor; }

    double stringWidth(const QString &text, double size) const { return m_measure(text, size); }

    /// Draws text with its left edge at x and its baseline at y.
    void drawString(double x, double y, const QString &text);
    /// Draws text centred on x, with its baseline at y.
    void drawCentredString(double x, double y, const QString &text);

    /// Draws text centred on x on an earlier page, for what is known only once
    /// every page is laid out; the current font size and colour stay as they are.
    void drawCentredStringOnPage(int page, double x, double y, double size, const QColor &color, const QString &text);

    /// Starts a new page; as with a PDF writer, the font size and fill colour
    /// go back to their defaults and must be set again.
    void newPage();

    const QVector<PdfPage> &pages() const { return m_pages; }

private:
    Measure m_measure;
    double m_width;
    double m_height;
    QString m_title;
    double m_fontSize = DEFAULT_FONT_SIZE;
    QColor m_fillColor = Qt::black;
    QVector<PdfPage> m_pages;
};
