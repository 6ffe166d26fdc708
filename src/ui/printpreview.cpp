#include "ui/printpreview.h"

#include "ui/prompts.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

namespace PrintPreview {

namespace {

Hook &hook()
{
    static Hook h;
    return h;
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
    // The dialog closes as accepted only once the pages went to the printer.
    return dialog.exec() == QDialog::Accepted;
}

void setHook(Hook h)
{
    hook() = std::move(h);
}

} // namespace PrintPreview
