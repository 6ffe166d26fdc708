/*
 * Runs the export command of the main window from its checks to the closing message. Everything
 * that can stop the export early comes before the file dialog, and the form's values are read only
 * after a path is settled.
 */
#include "export/exportpath.h"
#include "export/pdfwriter.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

void MainWindow::_export_pdf()
{
    // The tests short-circuit in this order: the date of birth is asked about only when the form
    // is not refused, and the font is tried last.
    if (refuseInvalidForm(QStringLiteral("无法导出")) || !dobMayStand(QStringLiteral("导出"), QStringLiteral("export"))
        || !pdfFontReady())
        return;
    const QString folder = exportStartFolder(
        lastExportFolder, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath());
    const QString chosen
        = Prompts::saveFileName(this, QStringLiteral("导出 PDF"),
                                QDir(folder).filePath(QStringLiteral("求职申请表.pdf")), QStringLiteral("PDF (*.pdf)"));
    const QString path = withPdfSuffix(chosen);
    if (path.isEmpty())
        return;
    // Remembered before the replace question and the export, so the next dialog starts in this
    // folder even when either of them ends without a file.
    lastExportFolder = QFileInfo(path).absolutePath();
    // The dialog asked about the name as typed; the file with the added suffix is another one.
    if (path != chosen && QFileInfo::exists(path)) {
        const QString name = QFileInfo(path).fileName();
        const int answer
            = Prompts::ask(this, QStringLiteral("导出 PDF"),
                           Prompts::bilingual(QStringLiteral("“%1”已存在。要替换它吗？").arg(name),
                                              QStringLiteral("“%1” exists already. Replace it?").arg(name)),
                           {{QStringLiteral("替换"), Prompts::Role::Destructive, QStringLiteral("Replace")},
                            {QStringLiteral("取消"), Prompts::Role::Reject, QStringLiteral("Cancel")}});
        // Index 0 is the Replace button, first in the list above; with another answer the existing
        // file is left untouched.
        if (answer != 0)
            return;
    }

    QString error;
    if (!exportFormPdf([this](const QString &key) { return _get(key); }, path, &error)) {
        Prompts::message(this, Prompts::Kind::Critical, QStringLiteral("导出失败"), error);
        return;
    }
    Prompts::message(this, Prompts::Kind::Information, QStringLiteral("完成"),
                     QStringLiteral("PDF 已导出：\n") + QDir::toNativeSeparators(path));
}

// Loads the same font that exportFormPdf loads again by default, and drops the family name: the
// point is to report a font failure before the user has picked a file.
bool MainWindow::pdfFontReady()
{
    QString family;
    QString error;
    if (loadPdfFont(QString::fromLatin1(PDF_FONT_NAME), &family, &error))
        return true;
    Prompts::message(this, Prompts::Kind::Critical, QStringLiteral("无法使用 PDF 字体"), error);
    return false;
}
