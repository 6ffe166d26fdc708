/*
 * Turns the form's values into a PDF: the form is laid out into a PdfDocument with text measured
 * in the loaded font, its pages are painted into memory, and the finished bytes go to the target
 * device. exportFormPdf runs these steps in order and hands the font family found during layout on
 * to painting, so that text is drawn in the family it was measured in.
 */
#include "export/pdfwriter.h"

#include "diskfile.h"
#include "export/pdfdocument.h"
#include "export/pdflayout.h"
#include "writeall.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>

QPageSize pdfPageSize(const PdfDocument &doc)
{
    return QPageSize(QSizeF(doc.width(), doc.height()), QPageSize::Point);
}

void paintPage(QPainter &painter, const PdfPage &page, const QString &family, double pageHeight)
{
    for (const PdfTextRun &run : page) {
        painter.setFont(pdfFont(family, run.size));
        painter.setPen(run.color);
        // A run's y counts points up from the page's foot, while the painter counts down from the
        // top: on a page 842 points high, a baseline at y 800 is drawn 42 points below the top
        // edge.
        painter.drawText(QPointF(run.x, pageHeight - run.y) * PDF_UNITS_PER_POINT, pdfDisplayText(run.text));
    }
}

std::optional<PdfDocument> layoutFormDocument(const FieldReader &valueOf, const QString &fontName, QString *family,
                                              QString *error)
{
    if (!loadPdfFont(fontName, family, error))
        return std::nullopt;
    PdfDocument doc(pdfTextMeasure(*family));
    layoutForm(doc, valueOf);
    return doc;
}

bool writePdf(const PdfDocument &doc, const QString &family, QIODevice *device, QString *error)
{
    // QPdfWriter ignores failed writes, so the document is made in memory and
    // written with a write that can be checked.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // Writer and painter live in this inner block so that both are gone before the buffer is
        // read. The painter is declared second and so destroyed first, while the writer it paints
        // on still exists.
        QPdfWriter writer(&buffer);
        writer.setTitle(doc.title());
        writer.setResolution(72 * PDF_UNITS_PER_POINT);
        writer.setPageSize(pdfPageSize(doc));
        // Without margins the painter's origin is the corner of the paper, which paintPage's
        // coordinates assume.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));

        QPainter painter;
        if (!painter.begin(&writer)) {
            *error = QStringLiteral("无法生成 PDF 文档。");
            return false;
        }
        // Qt rounds the page to whole points (A4 is 595 x 842), and the
        // baselines are kept where the layout put them above the page's foot.
        const double pageHeight = pdfPageSize(doc).rect(QPageSize::Point).height();
        for (int i = 0; i < doc.pages().size(); ++i) {
            // The writer starts out with its first page open; a new page before page 0 would leave
            // a blank sheet in front.
            if (i > 0)
                writer.newPage();
            paintPage(painter, doc.pages().at(i), family, pageHeight);
        }
        if (!painter.end()) {
            *error = QStringLiteral("无法生成 PDF 文档。");
            return false;
        }
    }
    if (!writeAll(device, buffer.data())) {
        *error = QStringLiteral("无法写入 PDF 文档：%1").arg(fileErrorText(device->errorString()));
        return false;
    }
    return true;
}

bool exportFormPdf(const FieldReader &valueOf, const QString &path, QString *error, const QString &fontName)
{
    QString family;
    const std::optional<PdfDocument> doc = layoutFormDocument(valueOf, fontName, &family, error);
    if (!doc)
        return false;

    const QString shownPath = QDir::toNativeSeparators(path);
    AtomicFile file(path);
    if (!file.open()) {
        *error = QStringLiteral("无法创建文件 %1：%2").arg(shownPath, fileErrorText(file.errorString()));
        return false;
    }
    // Takes the cause from either writePdf or commit, so that both failures end in one message
    // naming the path.
    QString reason;
    if (writePdf(*doc, family, &file, &reason)) {
        if (file.commit())
            return true;
        reason = fileErrorText(file.errorString());
    }
    *error = QStringLiteral("无法保存文件 %1：%2").arg(shownPath, reason);
    return false;
}
