// Printing: the print preview of the filled form as the window opens it, and
// the pages drawn on a printer for long remarks.

#include "forms.h"
#include "paired.h"

#include "export/pdffont.h"
#include "export/pdflayout.h"
#include "print/formprinter.h"
#include "ui/mainwindow.h"
#include "ui/printpreview.h"

#include <QApplication>
#include <QDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace {

// Once the modal dialog's own event loop runs, its first frame is drawn and
// it is closed, as a user who looked at it would.
void closeOnceShown()
{
    QTimer::singleShot(0, [] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            throw std::runtime_error("no print preview is shown");
        dialog->grab();
        qobject_cast<QDialog *>(dialog)->reject();
    });
}

// From the click on 打印 to the preview's first frame, with its pages: the
// real dialog. The floor is the same dialog opened on one line of text.
void Print_PreviewFilled(benchmark::State &state)
{
    QTemporaryDir dir;
    MainWindow window(dir.path());
    for (const auto &[key, value] : filledForm())
        window._set(key, value);
    const QString family = pdfFamily();
    PdfDocument line(pdfTextMeasure(family));
    line.setFontSize(20);
    line.drawString(50, PdfDocument::A4_HEIGHT - 60, QStringLiteral("香港求职招聘申请表"));

    PrintPreview::setHook({});
    againstFloor(
        state,
        [&] {
            QPrinter printer(QPrinter::HighResolution);
            preparePrinter(&printer, line);
            closeOnceShown();
            QString error;
            PrintPreview::exec(&window, &printer, [&](QPrinter *target) { printPages(line, family, target, &error); });
        },
        [&] {
            closeOnceShown();
            window._print();
        });
}

void printToFile(const FormRecord &record, const QString &family, const QString &path)
{
    PdfDocument doc(pdfTextMeasure(family));
    layoutForm(doc, readerOf(record));
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(&printer, doc);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    QString error;
    if (!printPages(doc, family, &printer, &error))
        throw std::runtime_error(error.toStdString());
}

// Growth: the floor prints remarks a tenth as long; x_floor 10 is linear.
void Print_RemarksGrowth(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("printed.pdf"));
    const QString family = pdfFamily();
    const FormRecord shorter = withRemarks(int(state.range(0)));
    const FormRecord longer = withRemarks(int(state.range(1)));
    againstFloor(
        state, [&] { printToFile(shorter, family, path); }, [&] { printToFile(longer, family, path); });
}

} // namespace

BENCHMARK(Print_PreviewFilled)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Print_RemarksGrowth)
    ->Args({1'000, 10'000})
    ->Args({10'000, 100'000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
