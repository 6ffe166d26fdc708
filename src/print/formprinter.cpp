#include "print/formprinter.h"

#include "export/pdfdocument.h"
#include "export/pdffont.h"
#include "export/pdfwriter.h"
#include "print/printservice.h"

#include <QDir>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

QString printerName(const QPrinter &printer)
{
    // An output file name means printing to a file, which then stands in for the printer's name.
    return printer.outputFileName().isEmpty() ? printer.printerName()
                                              : QDir::toNativeSeparators(printer.outputFileName());
}

QString printerFailure(const QPrinter &printer)
{
    // Goes from the most specific cause to the least: a file has no printer to look up, and an
    // unknown printer has no state to ask for.
    if (!printer.outputFileName().isEmpty())
        return QStringLiteral("无法写入文件 %1。").arg(printerName(printer));
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer.printerName());
    if (info.isNull())
        return QStringLiteral("找不到打印机“%1”。").arg(printer.printerName());
    if (info.state() == QPrinter::Error || info.state() == QPrinter::Aborted)
        return QStringLiteral("打印机“%1”处于错误状态，无法打印。").arg(printer.printerName());
    return QStringLiteral("打印机“%1”报告错误，打印未完成。").arg(printer.printerName());
}

} // namespace

QRectF pageOnPaper(const QSizeF &pageSize, const QSizeF &paperSize)
{
    // The smaller ratio makes both directions fit, and 1.0 prevents enlarging. A 600 x 800 page on
    // 300 x 500 paper has ratios 0.5 and 0.625, so it is placed at 300 x 400 with its corner at
    // (0, 50).
    const double scale = qMin(1.0, qMin(paperSize.width() / pageSize.width(), paperSize.height() / pageSize.height()));
    const QSizeF placed = pageSize * scale;
    return QRectF(QPointF((paperSize.width() - placed.width()) / 2, (paperSize.height() - placed.height()) / 2),
                  placed);
}

void preparePrinter(QPrinter *printer, const PdfDocument &doc)
{
    printer->setPageSize(pdfPageSize(doc));
    printer->setPageOrientation(QPageLayout::Portrait);
    // The page carries its own margins; the printer's would shift and cut it.
    printer->setFullPage(true);
    printer->setDocName(doc.title());
}

bool printPages(const PdfDocument &doc, const QString &family, QPrinter *printer, QString *error)
{
    int first = 0;
    int last = doc.pages().size() - 1;
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        first = printer->fromPage() - 1;
        last = qMin(last, qMax(printer->fromPage(), printer->toPage()) - 1);
    }
    if (first > last) {
        *error = QStringLiteral("表单只有 %1 页，所选的页码范围内没有可打印的页。").arg(doc.pages().size());
        return false;
    }
    // Copies are the print service's or the driver's work: drawn here once.
    QPainter painter;
    if (!painter.begin(printer)) {
        *error = printerFailure(*printer);
        return false;
    }
    // Qt prints on Linux by sending CUPS a PDF it makes itself; the preview
    // draws on pictures instead and sends nothing.
    const bool toPrintService = printer->outputFormat() == QPrinter::NativeFormat && printer->outputFileName().isEmpty()
                                && painter.paintEngine()->type() == QPaintEngine::Pdf;
    const QSizeF pageSize = pdfPageSize(doc).size(QPageSize::Point);
    const QPageLayout layout = printer->pageLayout();
    const QRectF paper = layout.fullRectPoints();
    // The painter's origin is the paper's corner with a full page, and the
    // printable area's corner otherwise.
    const QPointF origin = printer->fullPage() ? QPointF() : layout.paintRectPoints().topLeft();
    const QRectF target = pageOnPaper(pageSize, paper.size()).translated(-origin);
    const double devicePerPoint = printer->resolution() / 72.0;

    for (int i = first; i <= last; ++i) {
        if (i > first && !printer->newPage()) {
            painter.end();
            *error = printerFailure(*printer);
            return false;
        }
        painter.save();
        // The preview records the pages and plays them back on its own
        // painter, whose pen is the theme's light text colour. A painter
        // records no pen equal to the one it holds, so the black of the first
        // run would not be kept without another pen before it.
        painter.setPen(Qt::NoPen);
        painter.scale(devicePerPoint, devicePerPoint);
        painter.translate(target.topLeft());
        const double scale = target.width() / pageSize.width() / PDF_UNITS_PER_POINT;
        painter.scale(scale, scale);
        paintPage(painter, doc.pages().at(i), family, pageSize.height());
        painter.restore();
    }
    if (!painter.end() || printer->printerState() == QPrinter::Error) {
        *error = printerFailure(*printer);
        return false;
    }
    if (toPrintService) {
        const QString refusal = lastPrintJobRefusal();
        if (!refusal.isEmpty()) {
            *error = QStringLiteral("打印机“%1”没有接受打印作业：%2").arg(printer->printerName(), refusal);
            return false;
        }
    }
    return true;
}
