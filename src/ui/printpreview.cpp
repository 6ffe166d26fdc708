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

// Windows' print dialog prints only to the system's printers and, for any
// other, returns at once without a word; Qt's own also prints to a PDF file.
bool printDialogServes(const QPrinter &printer, HostSystem system)
{
    return system != HostSystem::Windows || printer.outputFormat() == QPrinter::NativeFormat;
}

// Asks as Qt's own print button would, but offers the preview's pages, 1 to
// n, and the page on show, where Qt's offers 1 to 9999 and no current page.
void printFromPreview(QPrintPreviewDialog *dialog, QPrintPreviewWidget *preview, QPrinter *printer, HostSystem system)
{
    if (!printDialogServes(*printer, system)) {
        Prompts::message(dialog, Prompts::Kind::Information, QStringLiteral("没有打印机"),
                         QStringLiteral("这台电脑没有设置打印机，无法打印。\n"
                                        "「导出 PDF」可写出同样的页面。\n"
                                        "No printer is set up on this computer. "
                                        "导出 PDF (Export PDF) writes the same pages to a file."));
        return;
    }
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

void takeOverThePrintButton(QPrintPreviewDialog *dialog, QPrinter *printer, HostSystem system)
{
    auto *preview = dialog->findChild<QPrintPreviewWidget *>();
    const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction *action : dialog->findChildren<QAction *>()) {
        if (!preview || action->text() != print)
            continue;
        QObject::disconnect(action, &QAction::triggered, dialog, nullptr);
        QObject::connect(action, &QAction::triggered, dialog,
                         [=] { printFromPreview(dialog, preview, printer, system); });
    }
}

} // namespace

bool exec(QWidget *parent, QPrinter *printer, const Paint &paint, HostSystem system)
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
    takeOverThePrintButton(&dialog, printer, system);
    // The dialog closes as accepted only once the pages went to the printer.
    return dialog.exec() == QDialog::Accepted;
}

void setHook(Hook h)
{
    hook() = std::move(h);
}

} // namespace PrintPreview
