#include "export/pdflayout.h"
#include "export/pdfwriter.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"

#include <QDir>

void MainWindow::_export_pdf()
{
    if (refuseInvalidForm(QStringLiteral("无法导出")))
        return;
    const QString path = Prompts::saveFileName(this, QStringLiteral("导出 PDF"),
                                               QDir(APP_DIR).filePath(QStringLiteral("求职申请表.pdf")),
                                               QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;

    QString error;
    if (!exportFormPdf([this](const QString &key) { return _get(key); }, path, &error)) {
        Prompts::message(this, Prompts::Kind::Critical, QStringLiteral("导出失败"), error);
        return;
    }
    Prompts::message(this, Prompts::Kind::Information, QStringLiteral("完成"),
                     QStringLiteral("PDF 已导出：\n") + QDir::toNativeSeparators(path));
}

double MainWindow::_draw_wrapped(PdfDocument &c, const QString &text, double x, double y, double max_w, double size)
{
    return drawWrapped(c, text, x, y, max_w, size);
}
