/*
 * Lays the form out once and paints that same document for both the preview and the printer. A
 * refused form, a PDF font that is not ready or a failed layout ends the command before a printer
 * is set up.
 */
#include "export/pdfwriter.h"
#include "print/formprinter.h"
#include "ui/mainwindow.h"
#include "ui/printpreview.h"
#include "ui/prompts.h"

#include <QPrinter>

void MainWindow::_print()
{
    if (refuseInvalidForm(QStringLiteral("无法打印")) || !pdfFontReady())
        return;

    QString family;
    QString error;
    const std::optional<PdfDocument> doc = layoutFormDocument([this](const QString &key) { return _get(key); },
                                                              QString::fromLatin1(PDF_FONT_NAME), &family, &error);
    if (!doc) {
        Prompts::message(this, Prompts::Kind::Critical, QStringLiteral("打印失败"), error);
        return;
    }

    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(&printer, *doc);
    // The preview paints too; only the last painting, the one on the printer
    // when the user printed, decides what is reported.
    QString printError;
    const bool printed = PrintPreview::exec(this, &printer, [&](QPrinter *target) {
        printError.clear();
        printPages(*doc, family, target, &printError);
    });
    // An error left by a painting is dropped when exec() returns false, since nothing was printed
    // then.
    if (printed && !printError.isEmpty())
        Prompts::message(this, Prompts::Kind::Critical, QStringLiteral("打印失败"), printError);
}
