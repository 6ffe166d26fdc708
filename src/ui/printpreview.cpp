#include "ui/printpreview.h"

#include "ui/prompts.h"

#include <QAction>
#include <QCoreApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

namespace PrintPreview {

namespace {

Hook &hook()
{
    static Hook h;
    return h;
}

// Asks as Qt's own print button would, but offers the preview's pages, 1 to
// n, and the page on show, where Qt's offers 1 to 9999 and no current page.
void printFromPreview(QPrintPreviewDialog *dialog, QPrintPreviewWidget *preview, QPrinter *printer)
{
    const int pages = qMax(1, preview->pageCount());
    QPrintDialog ask(printer, dialog);
    ask.setOption(QAbstractPrintDialog::PrintCurrentPage);
    ask.setMinMax(1, pages);
    ask.setFromTo(1, pages);
    if (ask.exec() != QDialog::Accepted)
        return;
    // The pages are drawn from the range alone.
    if (printer->printRange() == QPrinter::CurrentPage) {
        printer->setPrintRange(QPrinter::PageRange);
        printer->setFromTo(preview->currentPage(), preview->currentPage());
    }
    preview->print();
    dialog->accept();
}

void takeOverThePrintButton(QPrintPreviewDialog *dialog, QPrinter *printer)
{
    auto *preview = dialog->findChild<QPrintPreviewWidget *>();
    const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction *action : dialog->findChildren<QAction *>()) {
        if (!preview || action->text() != print)
            continue;
        QObject::disconnect(action, &QAction::triggered, dialog, nullptr);
        QObject::connect(action, &QAction::triggered, dialog,
                         [dialog, preview, printer] { printFromPreview(dialog, preview, printer); });
    }
}

} // namespace

bool exec(QWidget *parent, QPrinter *printer, const Paint &paint)
{
    const Prompts::FocusReturn focusReturn(parent);
    if (hook())
        return hook()(printer, paint);
    QPrintPreviewDialog dialog(printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    // Qt's default size shows the page at less than half its size.
    if (parent)
        dialog.resize(parent->window()->size() * 0.9);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, paint);
    takeOverThePrintButton(&dialog, printer);
    // The dialog closes as accepted only once the pages went to the printer.
    return dialog.exec() == QDialog::Accepted;
}

void setHook(Hook h)
{
    hook() = std::move(h);
}

} // namespace PrintPreview
