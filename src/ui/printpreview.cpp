#include "ui/printpreview.h"

#include "ui/keys.h"
#include "ui/prompts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QToolButton>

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

void tellNoPrinter(QWidget *dialog)
{
    Prompts::message(dialog, Prompts::Kind::Information, QStringLiteral("没有打印机"),
                     QStringLiteral("这台电脑没有设置打印机，无法打印。\n"
                                    "「导出 PDF」可写出同样的页面。\n"
                                    "No printer is set up on this computer. "
                                    "导出 PDF (Export PDF) writes the same pages to a file."));
}

// Asks as Qt's own print button would, but offers the preview's pages, 1 to
// n, and the page on show, where Qt's offers 1 to 9999 and no current page.
void printFromPreview(QPrintPreviewDialog *dialog, QPrintPreviewWidget *preview, QPrinter *printer, HostSystem system)
{
    if (!printDialogServes(*printer, system)) {
        tellNoPrinter(dialog);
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

struct Control
{
    const char *qtText; // the action's text in Qt's own words, as translated
    const char *name;   // its button's object name, for tests and screen-reader scripts
    QKeySequence::StandardKey keys;
};

// Qt's tool bar buttons take no focus and the preview offers no keys: a
// keyboard reaches only the zoom box and the page number. Every button joins
// the Tab chain; the main ones get the keys of other viewers.
const Control CONTROLS[] = {
    {"Fit width", "fitWidth", QKeySequence::UnknownKey},
    {"Fit page", "fitPage", QKeySequence::UnknownKey},
    {"Zoom in", "zoomIn", QKeySequence::ZoomIn},
    {"Zoom out", "zoomOut", QKeySequence::ZoomOut},
    {"Portrait", "portrait", QKeySequence::UnknownKey},
    {"Landscape", "landscape", QKeySequence::UnknownKey},
    {"First page", "firstPage", QKeySequence::UnknownKey},
    {"Previous page", "previousPage", QKeySequence::UnknownKey},
    {"Next page", "nextPage", QKeySequence::UnknownKey},
    {"Last page", "lastPage", QKeySequence::UnknownKey},
    {"Show single page", "singlePage", QKeySequence::UnknownKey},
    {"Show facing pages", "facingPages", QKeySequence::UnknownKey},
    {"Show overview of all pages", "allPages", QKeySequence::UnknownKey},
    {"Page setup", "pageSetup", QKeySequence::UnknownKey},
    {"Print", "print", QKeySequence::Print},
};

QAction *actionOf(QPrintPreviewDialog *dialog, const char *qtText)
{
    const QString text = QCoreApplication::translate("QPrintPreviewDialog", qtText);
    for (QAction *action : dialog->findChildren<QAction *>())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Return prints wherever it presses nothing else: a focused button presses
// itself, the page number and the zoom box take their own value.
class ReturnPrints : public QObject
{
public:
    ReturnPrints(QPrintPreviewDialog *dialog, QAction *print)
        : QObject(dialog)
        , m_print(print)
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() & ~Qt::KeypadModifier)
            return false;
        QWidget *focus = QApplication::focusWidget();
        if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QComboBox *>(focus)
            || qobject_cast<QAbstractButton *>(focus) || key->isAutoRepeat())
            return false;
        m_print->trigger();
        return true;
    }

private:
    QAction *m_print;
};

// Qt's tool bar images come 24 and 32 pixels wide. Scaled, its 24 pixels
// would blow up the 32-pixel image (48 device pixels at 200 %); an icon that
// one of them fills exactly or shrinks into stays sharp.
void sharpToolBarIcons(QToolBar *toolbar)
{
    const int side = qBound(16, int(32 / toolbar->devicePixelRatioF()), 24);
    toolbar->setIconSize(QSize(side, side));
}

// Qt keeps each page as an image in device-independent pixels, blown up on a
// scaled screen: blurred at 150 %, its small Latin text set with the spacing
// of that size. Drawn each time, the pages are as sharp as the screen.
void pagesAtScreenResolution(QPrintPreviewWidget *preview, QGraphicsView *pages)
{
    QObject::connect(preview, &QPrintPreviewWidget::previewChanged, pages, [pages] {
        for (QGraphicsItem *item : pages->scene()->items())
            item->setCacheMode(QGraphicsItem::NoCache);
    });
}

void reachableByKeyboard(QPrintPreviewDialog *dialog)
{
    auto *toolbar = dialog->findChild<QToolBar *>();
    // The pages are a graphics view inside the preview widget.
    auto *pages = dialog->findChild<QGraphicsView *>();
    if (!toolbar || !pages)
        return;
    pages->setObjectName(QStringLiteral("pages"));
    pages->setAccessibleName(QStringLiteral("页面 Pages"));
    for (const Control &control : CONTROLS) {
        QAction *action = actionOf(dialog, control.qtText);
        auto *button = action ? qobject_cast<QToolButton *>(toolbar->widgetForAction(action)) : nullptr;
        if (!button)
            continue;
        if (control.keys != QKeySequence::UnknownKey)
            action->setShortcut(control.keys);
        button->setObjectName(QLatin1String(control.name));
        button->setFocusPolicy(Qt::TabFocus);
        button->setAccessibleName(action->text());
        const QString keys = action->shortcut().toString(QKeySequence::NativeText);
        button->setAccessibleDescription(keys);
        button->setToolTip(keys.isEmpty() ? action->text()
                                          : action->text() + QStringLiteral(" (") + keys + QLatin1Char(')'));
        pressOnEnter(button);
    }
    // Tab walks the tool bar from left to right, then the pages. The page
    // number stands in a box of its own with its label.
    QWidget *previous = nullptr;
    for (QAction *action : toolbar->actions()) {
        QWidget *widget = toolbar->widgetForAction(action);
        if (widget && !(widget->focusPolicy() & Qt::TabFocus))
            widget = widget->findChild<QLineEdit *>();
        if (!widget || !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        if (auto *zoom = qobject_cast<QComboBox *>(widget)) {
            zoom->setObjectName(QStringLiteral("zoom"));
            zoom->setAccessibleName(QStringLiteral("缩放 Zoom"));
        } else if (qobject_cast<QLineEdit *>(widget)) {
            widget->setObjectName(QStringLiteral("pageNumber"));
            widget->setAccessibleName(QStringLiteral("页码 Page number"));
        }
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
    if (previous)
        QWidget::setTabOrder(previous, pages);
    if (QAction *print = actionOf(dialog, "Print"))
        new ReturnPrints(dialog, print);
    pages->setFocus();
}

void takeOverThePrintButtons(QPrintPreviewDialog *dialog, QPrinter *printer, HostSystem system)
{
    auto *preview = dialog->findChild<QPrintPreviewWidget *>();
    QAction *print = actionOf(dialog, "Print");
    if (!preview || !print)
        return;
    QObject::disconnect(print, &QAction::triggered, dialog, nullptr);
    QObject::connect(print, &QAction::triggered, dialog, [=] { printFromPreview(dialog, preview, printer, system); });
    // Qt's page set-up there ends at once without a word, as its print dialog would.
    QAction *pageSetup = actionOf(dialog, "Page setup");
    if (pageSetup && !printDialogServes(*printer, system)) {
        QObject::disconnect(pageSetup, &QAction::triggered, dialog, nullptr);
        QObject::connect(pageSetup, &QAction::triggered, dialog, [dialog] { tellNoPrinter(dialog); });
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
    takeOverThePrintButtons(&dialog, printer, system);
    reachableByKeyboard(&dialog);
    if (auto *toolbar = dialog.findChild<QToolBar *>())
        sharpToolBarIcons(toolbar);
    auto *preview = dialog.findChild<QPrintPreviewWidget *>();
    auto *pages = dialog.findChild<QGraphicsView *>();
    if (preview && pages)
        pagesAtScreenResolution(preview, pages);
    // The dialog closes as accepted only once the pages went to the printer.
    return dialog.exec() == QDialog::Accepted;
}

void setHook(Hook h)
{
    hook() = std::move(h);
}

} // namespace PrintPreview
