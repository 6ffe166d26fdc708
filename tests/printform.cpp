// Prints a form, read from a JSON file of field values, to a named printer
// through the program's own printing: what the print dialog's print button
// does once a printer, and perhaps pages and copies, are chosen.
//
// printform PRINTER A4|Letter FORM.json [FROM TO COPIES]

#include "export/pdffont.h"
#include "export/pdfwriter.h"
#include "print/formprinter.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 4 && args.size() != 7) {
        err << "usage: printform PRINTER A4|Letter FORM.json [FROM TO COPIES]\n";
        return 2;
    }
    QFile file(args[3]);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "cannot read " << args[3] << "\n";
        return 2;
    }
    const QJsonObject form = QJsonDocument::fromJson(file.readAll()).object();

    registerPdfFont(pdfFontPath());
    QString family;
    QString error;
    const std::optional<PdfDocument> doc
        = layoutFormDocument([&](const QString &key) { return form.value(key).toString(); },
                             QString::fromLatin1(PDF_FONT_NAME), &family, &error);
    if (!doc) {
        err << error << "\n";
        return 1;
    }
    if (QPrinterInfo::printerInfo(args[1]).isNull()) {
        err << "no printer " << args[1] << "\n";
        return 1;
    }

    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(&printer, *doc);
    printer.setPrinterName(args[1]);
    if (args[2] == QLatin1String("Letter"))
        printer.setPageSize(QPageSize(QPageSize::Letter));
    if (args.size() == 7) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(args[4].toInt(), args[5].toInt());
        printer.setCopyCount(args[6].toInt());
    }
    if (!printPages(*doc, family, &printer, &error)) {
        err << error << "\n";
        return 1;
    }
    return 0;
}
