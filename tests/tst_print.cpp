/*
 * Checks that printing a filled form gives the same pages as exporting it to PDF. The setup slot
 * exports the form once into a temporary folder and keeps the field values, the font family and
 * the path of that export, which the later tests share. Those tests lay the same values out again,
 * print or preview the result, and compare it with the export, either word by word through
 * pdftotext or pixel by pixel through pdftoppm. Qt Test runs the setup first and runs none of the
 * tests if it skips or fails.
 */
#include "export/pdffont.h"
#include "export/pdflayout.h"
#include "export/pdfwriter.h"
#include "print/formprinter.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A file that cannot be opened and one that does not parse both give an empty hash, which the
// count check in initTestCase turns into a failure. A value that is not a string becomes an empty
// string.
QHash<QString, QString> filledForm()
{
    QFile file(QStringLiteral(HK_TEST_DATA_DIR "/filled_form.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QHash<QString, QString> values;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        values.insert(it.key(), it.value().toString());
    return values;
}

// Reads one byte per pixel, so the image must be Format_Grayscale8. A pixel counts as ink when it
// is darker than 160, which takes in the darker part of smoothed glyph edges.
int inkPixels(const QImage &image)
{
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            ink += line[x] < 160;
    }
    return ink;
}

// Pixels of a (grey, like b) that differ by more than threshold from every
// pixel of b within one pixel around, or the other way round.
int pixelsApart(const QImage &a, const QImage &b, int threshold)
{
    // Smallest grey difference between one pixel of the first image and the 3 by 3 block around
    // the same place in the second.
    auto nearest = [](const QImage &from, const QImage &in, int x, int y) {
        int best = 255;
        const int value = from.constScanLine(y)[x];
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx)
                best = qMin(best, qAbs(value - in.constScanLine(y + dy)[x + dx]));
        }
        return best;
    };
    int apart = 0;
    // The outermost rows and columns are left out so that the block around a pixel stays inside
    // the image. Both images must have the same size, since b is read at positions taken from a.
    for (int y = 1; y + 1 < a.height(); ++y) {
        // The larger of the two directions counts. A lone black dot in a over white in b gives 255
        // one way but 0 the other, because the white pixel of b finds white beside the dot.
        for (int x = 1; x + 1 < a.width(); ++x)
            apart += qMax(nearest(a, b, x, y), nearest(b, a, x, y)) > threshold;
    }
    return apart;
}

// One word as pdftotext reports it, with its box in points measured from the top left corner of
// the page.
struct Word
{
    QString text;
    QRectF box;
};

} // namespace

// Printing draws the export's pages on a printer: the preview shows what the
// export writes, and other paper gets the page scaled to fit.
class TestPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void pageOnPaper_data();
    void pageOnPaper();

    void previewShowsTheExportedPages();
    void otherPaperGetsThePageScaled_data();
    void otherPaperGetsThePageScaled();
    void printerThatCannotStart();
    void pageRangeChoosesThePages_data();
    void pageRangeChoosesThePages();

private:
    QString poppler(const QString &tool, const QStringList &args);
    QVector<QVector<Word>> words(const QString &pdf);
    PdfDocument layout() const;

    // Holds the export and everything the tests print, and is deleted with the test object. Tests
    // share it, so each output needs a file name of its own.
    QTemporaryDir m_dir;
    QString m_family;
    QString m_export;
    QHash<QString, QString> m_values;
};

void TestPrint::initTestCase()
{
    // A skip here skips the whole class, as every comparison needs the font and the poppler tools.
    if (!QFileInfo(pdfFontPath()).isFile())
        QSKIP("The PDF font is not installed.");
    for (const char *tool : {"pdfinfo", "pdftotext", "pdftoppm"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP("The poppler tools are not installed.");
    }
    QVERIFY(m_dir.isValid());
    registerPdfFont(pdfFontPath());
    QString error;
    QVERIFY2(loadPdfFont(PDF_FONT_NAME, &m_family, &error), qPrintable(error));
    m_values = filledForm();
    QCOMPARE(m_values.size(), 26);
    m_export = m_dir.filePath("export.pdf");
    QVERIFY2(exportFormPdf([this](const QString &key) { return m_values.value(key); }, m_export, &error),
             qPrintable(error));
}

QString TestPrint::poppler(const QString &tool, const QStringList &args)
{
    QProcess process;
    process.start(tool, args);
    // An empty result stands for a tool that did not start, took longer than 30 seconds or
    // reported failure. words() then returns no pages.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QVector<QVector<Word>> TestPrint::words(const QString &pdf)
{
    QVector<QVector<Word>> pages;
    const QString html = poppler("pdftotext", {"-bbox", pdf, "-"});
    // Matches either the start of a page or a whole word with its four coordinates, so one pass
    // over the output yields the words grouped by page. Escaped characters stay escaped in the
    // text, which does not matter while both sides of a comparison are read this way.
    static const QRegularExpression word(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith("<page")) {
            pages.append(QVector<Word>());
            continue;
        }
        // Calling last() needs a page to exist, so a word ahead of the first page tag is dropped.
        if (pages.isEmpty())
            continue;
        pages.last().append({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                                   QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return pages;
}

// Uses the same values as the export made in initTestCase, so differences found later come from
// printing and not from the content. Needs m_family to be set.
PdfDocument TestPrint::layout() const
{
    PdfDocument doc(pdfTextMeasure(m_family));
    layoutForm(doc, [this](const QString &key) { return m_values.value(key); });
    return doc;
}

void TestPrint::pageOnPaper_data()
{
    QTest::addColumn<QSizeF>("paper");
    QTest::addColumn<QRectF>("placed");

    const QSizeF a4(595, 842);
    QTest::newRow("A4 fills A4") << a4 << QRectF(QPointF(0, 0), a4);
    // Letter is wider but shorter: the height decides, and the page is centred across.
    const double letter = 792.0 / 842;
    // The scale is 792 / 842, about 0.9406, so the page becomes about 559.67 points wide and
    // leaves about 26.17 on either side.
    QTest::newRow("Letter: scaled to its height, centred")
        << QSizeF(612, 792) << QRectF((612 - 595 * letter) / 2, 0, 595 * letter, 792);
    // The scale is 500 / 595, about 0.8403, so the page becomes about 707.56 points high and
    // leaves about 67.22 above and below.
    QTest::newRow("narrower paper: scaled to its width")
        << QSizeF(500, 842) << QRectF(0, (842 - 842 * 500.0 / 595) / 2, 500, 842 * 500.0 / 595);
    // The scale stops at 1, and the spare room is halved: (842 - 595) / 2 = 123.5 across and (1191
    // - 842) / 2 = 174.5 down.
    QTest::newRow("A3: not enlarged, centred") << QSizeF(842, 1191) << QRectF(123.5, 174.5, 595, 842);
}

void TestPrint::pageOnPaper()
{
    QFETCH(QSizeF, paper);
    QFETCH(QRectF, placed);
    // The leading colons reach the function under test, since this slot has the same name and
    // would hide it.
    const QRectF actual = ::pageOnPaper(QSizeF(595, 842), paper);
    QVERIFY2(qAbs(actual.left() - placed.left()) < 1e-9 && qAbs(actual.top() - placed.top()) < 1e-9
                 && qAbs(actual.width() - placed.width()) < 1e-9 && qAbs(actual.height() - placed.height()) < 1e-9,
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(actual.left())
                            .arg(actual.top())
                            .arg(actual.width())
                            .arg(actual.height())));
}

void TestPrint::previewShowsTheExportedPages()
{
    const PdfDocument doc = layout();
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(&printer, doc);
    QPrintPreviewWidget preview(&printer);
    QString error;
    // updatePreview() emits this signal, and the pages are drawn inside the handler. A failed
    // check in the lambda leaves only the lambda, but the test is still recorded as failed.
    connect(&preview, &QPrintPreviewWidget::paintRequested, this,
            [&](QPrinter *target) { QVERIFY2(printPages(doc, m_family, target, &error), qPrintable(error)); });
    preview.updatePreview();
    QCOMPARE(preview.pageCount(), doc.pages().size());

    // The scene's items are the pages, in device pixels of the printer from
    // the paper's corner; each is rendered as pdftoppm renders the export.
    auto *view = preview.findChild<QGraphicsView *>();
    QVERIFY(view && view->scene());
    QList<QGraphicsItem *> pages = view->scene()->items(Qt::AscendingOrder);
    // Sorted from top to bottom, so that index i is page i + 1 and matches the number in the name
    // of pdftoppm's image.
    std::sort(pages.begin(), pages.end(),
              [](QGraphicsItem *a, QGraphicsItem *b) { return a->scenePos().y() < b->scenePos().y(); });
    QCOMPARE(pages.size(), doc.pages().size());
    const QRectF paper(QPointF(), printer.pageLayout().fullRectPixels(printer.resolution()).size());

    const int dpi = 120;
    const QString prefix = m_dir.filePath("export");
    QCOMPARE(QProcess::execute("pdftoppm", {"-png", "-r", QString::number(dpi), m_export, prefix}), 0);
    for (int i = 0; i < pages.size(); ++i) {
        // pdftoppm pads page numbers with zeros once a document has ten pages or more, so this
        // name fits only shorter ones.
        const QImage exported
            = QImage(QStringLiteral("%1-%2.png").arg(prefix).arg(i + 1)).convertToFormat(QImage::Format_Grayscale8);
        QVERIFY(!exported.isNull());
        // Takes its size from the exported image, because pixelsApart needs both to be equally
        // large.
        QImage shown(exported.size(), QImage::Format_RGB32);
        shown.fill(Qt::white);
        {
            QPainter painter(&shown);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                                   | QPainter::SmoothPixmapTransform);
            // Stretches the paper over the whole image. Keeping the aspect ratio could leave a
            // thin margin, as the image size is rounded to whole pixels, and shift everything
            // against the export.
            view->scene()->render(&painter, QRectF(shown.rect()), pages[i]->mapRectToScene(paper),
                                  Qt::IgnoreAspectRatio);
        }
        shown = shown.convertToFormat(QImage::Format_Grayscale8);

        // Qt and poppler smooth glyph edges differently and put them up to
        // a pixel apart; a run that is missing, moved or set otherwise
        // leaves pixels with nothing like them within a pixel around.
        const int ink = inkPixels(exported);
        const int apart = pixelsApart(shown, exported, 80);
        qInfo("page %d: %d ink pixels, %d apart", i + 1, ink, apart);
        // Two blank pages would agree perfectly, so the export must show real content. This also
        // keeps the limit below from being zero.
        QVERIFY(ink > 1000);
        // Allows one stray pixel per full thousand of ink: 5999 ink pixels permit 5.
        QVERIFY2(apart <= ink / 1000, qPrintable(QString::number(apart)));
    }
}

void TestPrint::otherPaperGetsThePageScaled_data()
{
    QTest::addColumn<int>("paper");
    QTest::newRow("A4") << int(QPageSize::A4);
    QTest::newRow("Letter") << int(QPageSize::Letter);
}

void TestPrint::otherPaperGetsThePageScaled()
{
    QFETCH(int, paper);
    const PdfDocument doc = layout();
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(&printer, doc);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = m_dir.filePath(QStringLiteral("printed-%1.pdf").arg(paper));
    printer.setOutputFileName(path);
    // Set after preparePrinter, so that the paper of this row is the one in force when the pages
    // are printed.
    printer.setPageSize(QPageSize(QPageSize::PageSizeId(paper)));
    QString error;
    QVERIFY2(printPages(doc, m_family, &printer, &error), qPrintable(error));

    // Every word of the export comes back where the page, scaled to fit and
    // centred, puts it.
    const QSizeF paperSize = QPageSize(QPageSize::PageSizeId(paper)).size(QPageSize::Point);
    const QRectF placed = ::pageOnPaper(QSizeF(595, 842), paperSize);
    // One factor serves both directions. On Letter it is about 0.9406, so a word 100 points from
    // the left in the export is expected at about 26.17 + 94.06 = 120.23.
    const double scale = placed.width() / 595;
    const QVector<QVector<Word>> exported = words(m_export);
    const QVector<QVector<Word>> printed = words(path);
    QCOMPARE(printed.size(), exported.size());
    for (int page = 0; page < printed.size(); ++page) {
        QCOMPARE(printed[page].size(), exported[page].size());
        for (int i = 0; i < printed[page].size(); ++i) {
            const Word &a = printed[page][i];
            const Word &b = exported[page][i];
            QCOMPARE(a.text, b.text);
            const QRectF expected(placed.topLeft() + b.box.topLeft() * scale, b.box.size() * scale);
            QVERIFY2(qAbs(a.box.left() - expected.left()) < 0.1 && qAbs(a.box.top() - expected.top()) < 0.1
                         && qAbs(a.box.right() - expected.right()) < 0.1,
                     qPrintable(QStringLiteral("%1 at %2,%3").arg(a.text).arg(a.box.left()).arg(a.box.top())));
            // The bottom edge is not compared above, but the whole box must still lie on the
            // paper.
            QVERIFY(QRectF(QPointF(), paperSize).contains(a.box));
        }
    }
}

void TestPrint::printerThatCannotStart()
{
    QPrinter printer(QPrinter::HighResolution);
    const PdfDocument doc = layout();
    preparePrinter(&printer, doc);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // Neither folder exists, so the PDF cannot be created. printPages must report this, name the
    // path in the error and leave no file behind.
    const QString path = m_dir.filePath("missing/folder/printed.pdf");
    printer.setOutputFileName(path);
    QString error;
    QVERIFY(!printPages(doc, m_family, &printer, &error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    QVERIFY(!QFile::exists(path));
}

void TestPrint::pageRangeChoosesThePages_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // Page numbers count from 1. An empty list means that printing must fail with a message.
    QTest::addColumn<QList<int>>("pages");
    const int all = QPrinter::AllPages;
    const int range = QPrinter::PageRange;
    QTest::newRow("all pages") << all << 0 << 0 << QList<int>{1, 2};
    QTest::newRow("all pages, whatever the range says") << all << 2 << 2 << QList<int>{1, 2};
    QTest::newRow("pages 2 to 2") << range << 2 << 2 << QList<int>{2};
    QTest::newRow("pages 1 to 1") << range << 1 << 1 << QList<int>{1};
    QTest::newRow("pages 1 to 2") << range << 1 << 2 << QList<int>{1, 2};
    QTest::newRow("a range beyond the last page ends there") << range << 2 << 9 << QList<int>{2};
    QTest::newRow("a range after the last page prints nothing") << range << 3 << 4 << QList<int>{};
}

// Each printed page is the export's page of that number, word for word.
void TestPrint::pageRangeChoosesThePages()
{
    QFETCH(int, range);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<int>, pages);
    const PdfDocument doc = layout();
    QCOMPARE(doc.pages().size(), 2);
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(&printer, doc);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The row's values make the name unique, so a file from an earlier row cannot upset the check
    // that nothing was written.
    const QString path = m_dir.filePath(QStringLiteral("range-%1-%2-%3.pdf").arg(range).arg(from).arg(to));
    printer.setOutputFileName(path);
    printer.setPrintRange(QPrinter::PrintRange(range));
    printer.setFromTo(from, to);
    QString error;
    const bool printed = printPages(doc, m_family, &printer, &error);
    if (pages.isEmpty()) {
        QVERIFY(!printed);
        // The message has to tell the user that the form has only 2 pages.
        QVERIFY2(error.contains(QStringLiteral("只有 2 页")), qPrintable(error));
        QVERIFY(!QFile::exists(path));
        return;
    }
    QVERIFY2(printed, qPrintable(error));
    const auto texts = [](const QVector<Word> &page) {
        QStringList list;
        for (const Word &word : page)
            list << word.text;
        return list;
    };
    const QVector<QVector<Word>> exported = words(m_export);
    const QVector<QVector<Word>> got = words(path);
    QCOMPARE(got.size(), pages.size());
    // Page numbers start at 1 and the vector at 0, so page 2 is read from index 1.
    for (int i = 0; i < pages.size(); ++i)
        QCOMPARE(texts(got[i]), texts(exported[pages[i] - 1]));
}

QTEST_MAIN(TestPrint)
#include "tst_print.moc"
