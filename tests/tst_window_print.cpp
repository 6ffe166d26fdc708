/*
 * Drives the window's printing from _print to the finished pages. init hooks PrintPreview so that
 * no dialog opens: the hook counts the preview and passes the printer and the paint function to
 * user, which each test can replace and whose result says whether the user printed. Three tests
 * take the hook out and work in Qt's real preview. There a call blocks until the dialog closes, so
 * the answer has to be queued on a timer beforehand. Printed output goes to PDF files, which
 * pdftotext turns back into text for checking.
 */
#include "export/pdffont.h"
#include "modalwatchdog.h"
#include "platform.h"
#include "ui/mainwindow.h"
#include "ui/printpreview.h"
#include "ui/prompts.h"
#include "ui/theme.h"

#include <QAction>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Printing as the window offers it: validation first, then the preview, from
// which the user prints or cancels.
class TestWindowPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buttonAfterTheExport();
    void refusedBeforeThePreview();
    void cancelledPreviewSaysNothing();
    void previewPrintsTheExportedPages();
    void printerErrorIsReported();
    void fontTroubleBeforeThePreview();
    void printDialogOfThePreview_data();
    void printDialogOfThePreview();
    void printButtonWithoutAPrinter_data();
    void printButtonWithoutAPrinter();
    void previewShowsTheTitleInBlack();

private:
    void fillRequired();

    // Declared before window, so the window is destroyed before its folder.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainWindow> window;
    QStringList titles, texts;
    // Counts the previews that reach the hook; with the real preview it stays 0.
    int previews = 0;
    // Set by the test that registers another font, so that cleanup restores the usual one.
    bool fontReplaced = false;
    // What the stand-in for the user does in the preview.
    std::function<bool(QPrinter *, const PrintPreview::Paint &)> user;
};

void TestWindowPrint::initTestCase()
{
    registerPdfFont(pdfFontPath());
}

void TestWindowPrint::init()
{
    dir = std::make_unique<QTemporaryDir>();
    titles.clear();
    texts.clear();
    previews = 0;
    // Unless a test says otherwise, the user cancels without drawing anything.
    user = [](QPrinter *, const PrintPreview::Paint &) { return false; };
    Prompts::setMessageHook([this](Prompts::Kind, const QString &title, const QString &text) {
        titles << title;
        texts << text;
    });
    // Looks user up at the time of the call, so a test may assign it after the window is built.
    PrintPreview::setHook([this](QPrinter *printer, const PrintPreview::Paint &paint) {
        ++previews;
        return user(printer, paint);
    });
    window = std::make_unique<MainWindow>(dir->path());
}

void TestWindowPrint::cleanup()
{
    // The window goes first, while its messages still have a hook to go to. user may go on holding
    // references to the finished test's locals, but with the hook gone nothing calls it until init
    // replaces it.
    window.reset();
    Prompts::setMessageHook({});
    PrintPreview::setHook({});
    if (fontReplaced)
        registerPdfFont(pdfFontFiles());
    fontReplaced = false;
}

// The remark of 3000 characters is there for its length: it pushes the form onto a third page, and
// the page counts and ranges in the tests below rely on exactly three.
void TestWindowPrint::fillRequired()
{
    window->_set("position", "Clerk");
    window->_set("name_cn", QString::fromUtf8("陈大文"));
    window->_set("name_en", "Chan Tai Man");
    window->_set("hkid", "A123456(3)");
    window->_set("phone", "91234567");
    window->_set("email", "a@b.hk");
    window->_set("remarks", QString(3000, QChar(0x5b57)));
}

void TestWindowPrint::buttonAfterTheExport()
{
    // Collects the button texts in the order findChildren returns them; the print button must come
    // directly after the export button.
    QStringList row;
    QPushButton *print = nullptr;
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        row << button->text();
        if (button->text() == QStringLiteral("打印"))
            print = button;
    }
    QVERIFY(print);
    QCOMPARE(row.indexOf(QStringLiteral("打印")), row.indexOf(QStringLiteral("导出 PDF")) + 1);
    QCOMPARE(print->objectName(), QStringLiteral("ghost"));
    // The expected text is worked out from the platform's own print shortcut, as it differs
    // between systems.
    QCOMPARE(print->toolTip(), QKeySequence(QKeySequence::Print).toString(QKeySequence::NativeText));

    fillRequired();
    // Goes through the button, not _print, to prove that the two are connected.
    print->click();
    QCOMPARE(previews, 1);
}

void TestWindowPrint::refusedBeforeThePreview()
{
    // Nothing is filled in. The expected lines come from _validate itself, so the message has to
    // hold all its complaints, in its order.
    window->_print();
    QCOMPARE(titles, QStringList{QStringLiteral("无法打印")});
    QCOMPARE(texts.first().split('\n'), window->_validate());
    QCOMPARE(previews, 0);
}

void TestWindowPrint::cancelledPreviewSaysNothing()
{
    if (!QFile::exists(pdfFontPath()))
        QSKIP("The PDF font is not installed.");
    fillRequired();
    bool painted = false;
    // Draws and then cancels, as with a real preview, where the pages are drawn before the user
    // decides.
    user = [&](QPrinter *printer, const PrintPreview::Paint &paint) {
        // The preview draws on a printer of its own; here on a file.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(dir->filePath("preview.pdf"));
        paint(printer);
        painted = true;
        return false;
    };
    window->_print();
    // Without this the empty list of messages could also mean that the preview was never reached.
    QVERIFY(painted);
    QCOMPARE(previews, 1);
    QVERIFY(titles.isEmpty());
}

void TestWindowPrint::previewPrintsTheExportedPages()
{
    if (!QFile::exists(pdfFontPath()))
        QSKIP("The PDF font is not installed.");
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("The poppler tools are not installed.");
    fillRequired();
    const QString path = dir->filePath("printed.pdf");
    user = [&](QPrinter *printer, const PrintPreview::Paint &paint) {
        // The page as the export sets it, drawn from the paper's corner.
        [&] {
            // The checks leave with a bare return, which a lambda returning bool cannot have,
            // hence the inner one. A failure here is recorded, but the printing goes on.
            QCOMPARE(printer->pageLayout().pageSize().id(), QPageSize::A4);
            QCOMPARE(printer->pageLayout().orientation(), QPageLayout::Portrait);
            QVERIFY(printer->fullPage());
            QCOMPARE(printer->docName(), QStringLiteral("香港求职招聘申请表"));
        }();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        paint(printer);
        // Reports the pages as printed. The window then says nothing, unlike after an export.
        return true;
    };
    window->_print();
    QCOMPARE(titles, QStringList());

    // pdftotext ends each page with a form feed, so counting them gives the number of pages.
    QProcess text;
    text.start("pdftotext", {"-enc", "UTF-8", path, "-"});
    QVERIFY(text.waitForFinished(30000));
    // pdftotext drops the spaces between Chinese and other characters.
    const QString printed = QString::fromUtf8(text.readAllStandardOutput()).remove(QLatin1Char(' '));
    // The remark runs over onto a third page and says so there.
    QCOMPARE(printed.count('\f'), 3);
    // Spaces were taken out of the text, so the expected strings are written without them.
    QVERIFY(printed.contains(QStringLiteral("第3页/共3页")));
    QVERIFY(printed.contains(QStringLiteral("备注（续）")));
    QVERIFY(printed.contains(QStringLiteral("陈大文")));
    QVERIFY(!QFile::exists(window->DATA_FILE));
}

void TestWindowPrint::printerErrorIsReported()
{
    if (!QFile::exists(pdfFontPath()))
        QSKIP("The PDF font is not installed.");
    fillRequired();
    // No such folder exists, so the printer cannot open its file.
    const QString path = dir->filePath("no/such/folder/printed.pdf");
    user = [&](QPrinter *printer, const PrintPreview::Paint &paint) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        paint(printer);
        // Still claims that the user printed: the failure has to be noticed from the drawing
        // itself.
        return true;
    };
    // Has to be announced before the warning comes. It also makes the test fail if the warning
    // never does.
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    window->_print();
    QCOMPARE(titles, QStringList{QStringLiteral("打印失败")});
    QVERIFY2(texts.first().contains(QDir::toNativeSeparators(path)), qPrintable(texts.first()));
}

void TestWindowPrint::fontTroubleBeforeThePreview()
{
    fillRequired();
    // The folder exists but the font file in it does not. The message must name that folder, and
    // no preview may open.
    const QString missing = dir->filePath("msyh.ttc");
    registerPdfFont(missing);
    fontReplaced = true;
    window->_print();
    QCOMPARE(previews, 0);
    QCOMPARE(titles.size(), 1);
    QVERIFY2(titles.first().contains(QStringLiteral("PDF 字体")), qPrintable(titles.first()));
    QVERIFY2(texts.first().contains(QDir::toNativeSeparators(dir->path())), qPrintable(texts.first()));
}

namespace {

// Lets user act in the real print preview once it shows; closes it if user left it open.
void inPreview(QObject *context, const std::function<void(QPrintPreviewDialog *)> &user)
{
    // Call this before opening the preview; the timer fires in its event loop. user is copied into
    // the lambda because the caller's temporary std::function is gone by then.
    QTimer::singleShot(0, context, [user] {
        auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // Runs however the lambda is left, also after user returned early on a failed check. A
        // preview left open would keep the blocked call from returning.
        const auto closeDialog = qScopeGuard([dialog] {
            if (dialog->isVisible())
                dialog->reject();
        });
        user(dialog);
    });
}

// Finds the action by its text in Qt's own translation, so it works in whichever language the
// dialog is shown. Triggering it returns only once the print dialog has closed.
void pressPrint(QPrintPreviewDialog *dialog)
{
    for (QAction *action : dialog->findChildren<QAction *>())
        if (action->text() == QCoreApplication::translate("QPrintPreviewDialog", "Print"))
            action->trigger();
}

} // namespace

void TestWindowPrint::printDialogOfThePreview_data()
{
    // The choice is the object name of its button in Qt's print dialog.
    QTest::addColumn<QString>("choice");
    // from and to are 0 where the choice needs no range; the page fields are then left alone.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // The page the preview stands on when print is pressed. Only the last row should depend on it:
    // the first shows page 2 and still prints all three.
    QTest::addColumn<int>("shown");
    QTest::addColumn<QList<int>>("pages");
    QTest::newRow("all pages") << "printAll" << 0 << 0 << 2 << QList<int>{1, 2, 3};
    QTest::newRow("pages 2 to 2") << "printRange" << 2 << 2 << 1 << QList<int>{2};
    QTest::newRow("pages 2 to 3") << "printRange" << 2 << 3 << 1 << QList<int>{2, 3};
    QTest::newRow("the page on show") << "printCurrentPage" << 0 << 0 << 3 << QList<int>{3};
}

// The real preview and the print dialog its print button opens, answered
// through the dialog's own widgets, printing to a file.
void TestWindowPrint::printDialogOfThePreview()
{
#ifdef Q_OS_WIN
    QSKIP("Windows' own print dialog cannot be answered from here.");
#endif
    if (!QFile::exists(pdfFontPath()))
        QSKIP("The PDF font is not installed.");
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("The poppler tools are not installed.");
    QFETCH(QString, choice);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, shown);
    QFETCH(QList<int>, pages);
    fillRequired();
    PrintPreview::setHook({});
    const QString path = dir->filePath("printed.pdf");
    // These three start with values the checks below reject, so a print dialog that was never
    // answered cannot pass.
    QList<int> offered;
    bool selection = true;
    bool current = false;
    const auto answerPrintDialog = [&] {
        auto *ask = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        QVERIFY(ask);
        // Closes the print dialog also when a check below fails, or the print action would never
        // return.
        const auto closeAsk = qScopeGuard([ask] {
            if (ask->isVisible())
                ask->reject();
        });
        // Read before anything is changed, so these are the page limits and the range the dialog
        // itself proposes.
        offered = {ask->minPage(), ask->maxPage(), ask->fromPage(), ask->toPage()};
        selection = ask->testOption(QAbstractPrintDialog::PrintSelection);
        current = ask->testOption(QAbstractPrintDialog::PrintCurrentPage);
        // This and the names below are the object names of the widgets in Qt's own print dialog.
        auto *printers = ask->findChild<QComboBox *>("printers");
        QVERIFY(printers);
        // The entry that prints to a PDF file is found by its translated text, as its place in the
        // list depends on the printers installed.
        printers->setCurrentIndex(
            printers->findText(QCoreApplication::translate("QPrintDialog", "Print to File (PDF)")));
        ask->findChild<QLineEdit *>("filename")->setText(path);
        ask->findChild<QRadioButton *>(choice)->setChecked(true);
        if (from > 0) {
            ask->findChild<QSpinBox *>("from")->setValue(from);
            ask->findChild<QSpinBox *>("to")->setValue(to);
        }
        ask->accept();
    };
    inPreview(this, [&](QPrintPreviewDialog *dialog) {
        dialog->findChild<QPrintPreviewWidget *>()->setCurrentPage(shown);
        // Queued before the button is pressed: the print dialog blocks inside pressPrint, and its
        // event loop is what runs the answer.
        QTimer::singleShot(0, this, answerPrintDialog);
        pressPrint(dialog);
    });
    const ModalWatchdog watchdog;
    window->_print();
    QVERIFY(watchdog.active());
    QCOMPARE(titles, QStringList());
    // The form's real pages, all of them proposed.
    QCOMPARE(offered, QList<int>({1, 3, 1, 3}));
    // There is nothing to select in the form, so the dialog must not offer a selection, while the
    // current page must be on offer.
    QVERIFY(!selection);
    QVERIFY(current);

    QProcess text;
    text.start("pdftotext", {"-enc", "UTF-8", path, "-"});
    QVERIFY(text.waitForFinished(30000));
    QStringList printed = QString::fromUtf8(text.readAllStandardOutput()).remove(QLatin1Char(' ')).split('\f');
    // Splitting after the last form feed leaves an empty piece: pages 2 and 3 give three pieces,
    // of which two are pages.
    printed.removeLast();
    QCOMPARE(printed.size(), pages.size());
    // A page keeps its number in the whole form: printing only page 2 gives one sheet that says
    // page 2 of 3.
    for (int i = 0; i < pages.size(); ++i)
        QVERIFY2(printed[i].contains(QStringLiteral("第%1页/共3页").arg(pages[i])), qPrintable(printed[i]));
}

// Lets HostSystem be the type of a test data column. It has to stand at global scope and before
// the first addColumn that uses it.
Q_DECLARE_METATYPE(HostSystem)

void TestWindowPrint::printButtonWithoutAPrinter_data()
{
    // system is handed to the preview in place of the real one, so the Windows behaviour can be
    // tested elsewhere. told means a message is expected instead of a dialog.
    QTest::addColumn<QString>("button");
    QTest::addColumn<HostSystem>("system");
    QTest::addColumn<bool>("told");
    QTest::newRow("Windows: its dialog has nothing to print on") << "Print" << HostSystem::Windows << true;
    QTest::newRow("elsewhere: Qt's dialog prints to a file") << "Print" << HostSystem::Other << false;
    QTest::newRow("Windows: page set-up, as its print dialog") << "Page setup" << HostSystem::Windows << true;
    QTest::newRow("elsewhere: Qt's page set-up") << "Page setup" << HostSystem::Other << false;
}

// The real preview's print and page set-up buttons on a machine without printers.
void TestWindowPrint::printButtonWithoutAPrinter()
{
    QFETCH(QString, button);
    QFETCH(HostSystem, system);
    QFETCH(bool, told);
    QPrinter printer;
    // With no printer set up, QPrinter falls back to PDF output, so the native format shows that
    // this machine has one.
    if (printer.outputFormat() == QPrinter::NativeFormat)
        QSKIP("A printer is set up here.");
    // On Windows only the Windows rows can run; on other systems all four do.
    if (system != hostSystem() && hostSystem() == HostSystem::Windows)
        QSKIP("Windows has only its own print dialog.");
    PrintPreview::setHook({});
    bool printDialogShown = false;
    bool previewStaysOpen = false;
    inPreview(this, [&](QPrintPreviewDialog *dialog) {
        QTimer::singleShot(0, this, [&] {
            auto *ask = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (ask && ask != dialog) {
                printDialogShown = true;
                ask->reject();
            }
        });
        // The column holds Qt's untranslated text, which is translated here to match the button on
        // show.
        for (QAction *action : dialog->findChildren<QAction *>())
            if (action->text() == QCoreApplication::translate("QPrintPreviewDialog", qPrintable(button)))
                action->trigger();
        // Taken before inPreview closes the dialog, to show that the button alone did not.
        previewStaysOpen = dialog->isVisible();
    });
    const ModalWatchdog watchdog;
    // Opens the preview directly, as _print has no argument for the system. The paint function
    // draws nothing, and the result is false because the preview is closed without printing.
    QVERIFY(!PrintPreview::exec(
        window.get(), &printer, [](QPrinter *) {}, system));
    QVERIFY(watchdog.active());
    QVERIFY(previewStaysOpen);
    QCOMPARE(printDialogShown, !told);
    QCOMPARE(titles, told ? QStringList{QStringLiteral("没有打印机")} : QStringList());
    if (told) {
        QVERIFY2(texts.first().contains(QStringLiteral("没有设置打印机")), qPrintable(texts.first()));
        // The message also has to point to the PDF export, which needs no printer.
        QVERIFY2(texts.first().contains(QStringLiteral("「导出 PDF」")), qPrintable(texts.first()));
    }
}

// The preview draws its pages on the window's own painter, which holds the
// theme's light text colour.
void TestWindowPrint::previewShowsTheTitleInBlack()
{
    if (!QFile::exists(pdfFontPath()))
        QSKIP("The PDF font is not installed.");
    // Without the theme the window's text colour would not be the light one this test is about.
    applyTheme(*qApp);
    fillRequired();
    PrintPreview::setHook({});
    QImage shot;
    inPreview(this, [&](QPrintPreviewDialog *dialog) {
        auto *pages = dialog->findChild<QGraphicsView *>();
        QVERIFY(pages);
        // Waits with the event loop running, since the pages may be laid out only after the
        // preview shows.
        QTRY_VERIFY(!pages->scene()->items().isEmpty());
        // In this format each pixel is opaque, so white can be compared with qRgb directly.
        shot = pages->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    });
    const ModalWatchdog watchdog;
    window->_print();
    QVERIFY(watchdog.active());
    // Stays null if a check inside the preview failed before the picture was taken.
    QVERIFY(!shot.isNull());
    // The first row of the white page that holds anything is the title's top.
    int top = -1, left = shot.width(), right = -1;
    // White pixels widen left and right to the page's edges. Any other pixel counts only between
    // them, so the grey around the page is passed over. With a page from 100 to 500, a dark pixel
    // at 300 is the title, one at 50 is not. In the first white row right is never ahead of x, so
    // a hit can come only in a later row.
    for (int y = 0; y < shot.height() && top < 0; ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) == qRgb(255, 255, 255)) {
                left = qMin(left, x);
                right = qMax(right, x);
            } else if (right >= 0 && x > left && x < right && qGray(shot.pixel(x, y)) < 250 && y > 0) {
                top = y;
                break;
            }
    // Still -1 if no page, or nothing on it, was found.
    QVERIFY(top > 0);
    // The first row of a letter may hold only smoothed, greyish edges, so the darkest of up to
    // eight rows is taken. Black text comes out well under 100, light text does not.
    int darkest = 255;
    for (int y = top; y < qMin(shot.height(), top + 8); ++y)
        for (int x = left; x <= right; ++x)
            darkest = qMin(darkest, qGray(shot.pixel(x, y)));
    QVERIFY2(darkest < 100, qPrintable(QString::number(darkest)));
}

QTEST_MAIN(TestWindowPrint)
#include "tst_window_print.moc"
