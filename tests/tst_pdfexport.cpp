/*
 * Exports one filled-in form to a PDF in a temporary folder, then has poppler's command line tools
 * read that file and compares what they report with a layout computed afresh in memory.
 * initTestCase() must come first: it registers and loads the font, works out the ascent share and
 * writes m_pdf, which later tests only read. words() and baseline() turn poppler's boxes into
 * positions that can be set against the runs of layout(). Other tests hand the exporter unusable
 * fonts, failing devices and full disks, and check the reported error and that an earlier PDF at
 * the path keeps its bytes. Tests that need a tool, root or a certain system skip themselves where
 * it is lacking.
 */
#include "export/fontcollection.h"
#include "export/pdfdocument.h"
#include "export/pdffont.h"
#include "export/pdflayout.h"
#include "export/pdfwriter.h"
#include "faultshim.h"
#include "filesizelimit.h"
#include "form/schema.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QProcess>
#include <QRawFont>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// poppler boxes words from the glyph origins and the font's ascent and
// descent; what Qt writes puts them within a thousandth of a point.
constexpr double TOLERANCE = 0.05;

// A word as pdftotext -bbox reports it, in points, with y growing downwards from the top of the
// page. The runs of the layout have y growing upwards from the bottom, so pageHeight is carried
// along for baseline() to convert with.
struct Word
{
    // Counts from 0, so that it matches an index into PdfDocument::pages().
    int page = 0;
    QString text;
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
    double pageHeight = 0;
};

// Takes the first room bytes, then fails as a full disk does.
class FullDevice : public QIODevice
{
public:
    explicit FullDevice(qint64 room)
        : m_room(room)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        // failingDevice() looks for this text in the error of writePdf(), so the writer has to
        // pass on the device's own reason.
        setErrorString("No space left on device");
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // With room for 1000 bytes, a write of 1500 is taken short and returns 1000, and the next one
    // returns -1. With no room the first write already fails. A writer therefore meets both the
    // short count and the plain error.
    qint64 writeData(const char *, qint64 size) override
    {
        if (m_room == 0)
            return -1;
        const qint64 taken = qMin(size, m_room);
        m_room -= taken;
        return taken;
    }

private:
    qint64 m_room;
};

// A filled-in form: Chinese and English, combo and date values as the window
// gives them, and one value long enough to wrap over several lines.
QHash<QString, QString> filledForm()
{
    // The columns test looks up a value for each field of GROUPS and fails on an empty one, so a
    // field added to the form needs an entry here too.
    return {
        {"position", "高级软件工程师 Senior Software Engineer"},
        {"salary", "45000"},
        {"available", "2025-09-01"},
        {"name_cn", "陈大文"},
        {"name_en", "CHAN Tai Man"},
        {"gender", "男 Male"},
        {"dob", "1990-05-17"},
        {"hkid", "A123456(3)"},
        {"nationality", "中国香港 Hong Kong, China"},
        {"marital", "已婚 Married"},
        {"phone", "91234567"},
        {"email", "taiman.chan@example.com"},
        {"address", "九龙旺角弥敦道 688 号旺角中心 12 楼 B 室"},
        {"edu_level", "硕士 Master"},
        {"school", "香港科技大学 HKUST"},
        {"major", "计算机科学 Computer Science"},
        {"grad_year", "2014"},
        {"company", "汇丰科技服务有限公司"},
        {"job_title", "后端开发组长"},
        {"work_period", "2018-03 至 2025-06"},
        {"duties", "负责后端服务的设计与开发，维护公司内部的订单系统与仓储管理平台，带领三人小组完成支付模块重构，"
                   "并与产品及测试团队紧密合作，确保每季度版本按时上线。\n\n参与招聘面试及新同事培训。\n"
                   "Month-end closing, bank reconciliation and profits tax filing for three subsidiaries; "
                   "liaison with the auditors (PwC) on the annual audit, and the “Go Live” of a new ERP system."},
        {"lang_canto", "流利 Fluent"},
        {"lang_eng", "良好 Good"},
        {"lang_mandarin", "流利 Fluent"},
        {"skills", "Python、C++、PostgreSQL；AWS 认证解决方案架构师"},
        {"remarks", "可于一个月内到职。\t薪酬可议。"},
    };
}

} // namespace

// QtTest runs the private slots in the order they are declared, and calls the slot with the _data
// suffix before the test of that name to get its rows. The tests share m_dir, so each needs file
// names of its own there.
class TestPdfExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void firstFaceOfTheCollection();
    void documentInfo();
    void oneEmbeddedSubsetFont();
    void textComesBack();
    void runsStandWhereLaidOut();
    void columns();
    void valueLinesFitTheColumn();

    void wordsStayWhole();
    void chineseWrapsAsBefore_data();
    void chineseWrapsAsBefore();
    void mixedLinesFit_data();
    void mixedLinesFit();
    void measureMatchesTheWriter_data();
    void measureMatchesTheWriter();

    void unusableFontFile_data();
    void unusableFontFile();
    void fontIsReadOnFirstUse();
    void collectionThenSingleFont_data();
    void collectionThenSingleFont();
    void failedExportKeepsTheFile_data();
    void failedExportKeepsTheFile();
    void newPdfIsOwnerOnly();
    void failingDevice_data();
    void failingDevice();
    void fullDiskKeepsTheFile_data();
    void fullDiskKeepsTheFile();
    void missingCharactersFromAFallbackFont();

private:
    // Returns what the tool printed, or an empty string with a warning if it failed, so that the
    // caller's comparison fails rather than the helper.
    QString poppler(const QString &tool, const QStringList &args);
    QVector<Word> words();
    PdfDocument layout() const;
    double baseline(const Word &word) const;

    QTemporaryDir m_dir;
    // The family name that loading the font gave. Measuring, layout and writing all take it, so
    // they work with the same font.
    QString m_family;
    QString m_pdf;
    // Ascent divided by ascent plus descent. As a ratio it holds for every font size on the page.
    double m_ascentShare = 0;
    // A key that is not in the hash gives an empty string, which the exporter sees as an empty
    // field.
    QHash<QString, QString> m_values;
    bool m_poppler = false;
};

// QSKIP returns from the function it stands in, so this has to be a macro used directly in a test:
// from a helper function it would leave only the helper and the test would go on.
#define NEEDS_POPPLER()                                                                                                \
    if (!m_poppler)                                                                                                    \
    QSKIP("The poppler tools are not installed.")

void TestPdfExport::initTestCase()
{
    // A skip in initTestCase() skips all the tests of the class, which is wanted here since none
    // can do without the font.
    if (!QFileInfo(pdfFontPath()).isFile())
        QSKIP("The PDF font is not installed.");
    // Without poppler (under Wine, say) the checks of the writer's own results still run.
    m_poppler = true;
    // One missing tool is enough to turn m_poppler off, since the tests behind NEEDS_POPPLER() do
    // not say which of the three they use.
    for (const char *tool : {"pdfinfo", "pdffonts", "pdftotext"})
        m_poppler = m_poppler && !QStandardPaths::findExecutable(tool).isEmpty();
    QVERIFY(m_dir.isValid());

    registerPdfFont(pdfFontPath());
    // Registering only ties the name to the path. The load by that name fills in m_family, which
    // the metrics below and every later measurement depend on.
    QString error;
    QVERIFY2(loadPdfFont(PDF_FONT_NAME, &m_family, &error), qPrintable(error));

    // Any size would do, since only the ratio of the two metrics is kept.
    const QFontMetricsF metrics(pdfFont(m_family, 10));
    m_ascentShare = metrics.ascent() / (metrics.ascent() + metrics.descent());

    m_values = filledForm();
    m_pdf = m_dir.filePath("form.pdf");
    QVERIFY2(exportFormPdf([this](const QString &key) { return m_values.value(key); }, m_pdf, &error),
             qPrintable(error));
    qInfo("%s: %lld bytes", "filled form", QFileInfo(m_pdf).size());
}

void TestPdfExport::firstFaceOfTheCollection()
{
    // Windows' font engine opens no collection itself, so read face 0 out of it.
    QFile file(pdfFontPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QRawFont firstFace;
    // The size and the hinting do not matter here, as only the family name is read from this font.
    firstFace.loadFromData(collectionFace(file.readAll()), 10, QFont::PreferNoHinting);
    QVERIFY(firstFace.isValid());
    QCOMPARE(m_family, firstFace.familyName());
}

void TestPdfExport::documentInfo()
{
    NEEDS_POPPLER();
    QHash<QString, QString> info;
    for (const QString &line : poppler("pdfinfo", {m_pdf}).split('\n')) {
        // Cut at the first colon only: a value may hold colons itself, as a time of day does, and
        // keeps them this way.
        const int colon = line.indexOf(':');
        if (colon > 0)
            info.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    QCOMPARE(info.value("Page size"), QString("595 x 842 pts (A4)"));
    QCOMPARE(info.value("Title"), QString("香港求职招聘申请表"));
    // The page count is not fixed here but taken from the layout, so a longer form does not break
    // the test.
    QCOMPARE(info.value("Pages").toInt(), layout().pages().size());
}

void TestPdfExport::oneEmbeddedSubsetFont()
{
    NEEDS_POPPLER();
    // The first two lines are the column heads and a row of dashes.
    QStringList fonts = poppler("pdffonts", {m_pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
    QCOMPARE(fonts.size(), 1);
    // name, "CID", "TrueType", encoding, emb, sub, uni, object, generation
    const QStringList columns = fonts.first().split(' ', Qt::SkipEmptyParts);
    QCOMPARE(columns.size(), 9);
    QCOMPARE(columns.mid(1, 2).join(' '), QString("CID TrueType"));
    QCOMPARE(columns[4], QString("yes"));
    // The map from glyphs back to characters. Without it the text could be seen but not reliably
    // searched or copied.
    QCOMPARE(columns[6], QString("yes"));

    // Qt 5 puts the subset tag on the font descriptor only, not on the font's
    // BaseFont, which is where pdffonts looks; so check the tag and the size.
    QFile pdf(m_pdf);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    // Latin-1 turns each byte into one character, so the binary streams in the file neither stop
    // nor shift the search.
    const QString text = QString::fromLatin1(bytes.constData(), bytes.size());
    QVERIFY(QRegularExpression("/FontName /[A-Z]{6}\\+").match(text).hasMatch());
    // Multiplied out to avoid a division: for a font file of 20 MB the PDF has to stay below 1 MB,
    // which tells a subset from a whole embedded font.
    QVERIFY2(bytes.size() * 20 < QFileInfo(pdfFontPath()).size(), qPrintable(QString::number(bytes.size())));
}

// Rebuilds from the runs the text that pdftotext should print. With -raw it keeps the order in
// which the text was drawn, so the order of the runs is tested along with their characters.
void TestPdfExport::textComesBack()
{
    NEEDS_POPPLER();
    const PdfDocument doc = layout();
    QStringList expected;
    for (const PdfPage &page : doc.pages()) {
        QStringList lines;
        double baseline = -1;
        for (const PdfTextRun &run : page) {
            // An empty value has a run but draws nothing, so poppler has no line for it.
            if (run.text.isEmpty())
                continue;
            const QString text = pdfDisplayText(run.text);
            // Runs that follow each other on one baseline, such as a label and the value beside
            // it, come back as one line with a space between them. The check for an empty list
            // comes first because last() needs an element.
            if (!lines.isEmpty() && qFuzzyCompare(run.y, baseline))
                lines.last() += ' ' + text;
            else
                lines << text;
            baseline = run.y;
        }
        expected << lines.join('\n');
    }
    // A form feed ends every page, so two pages "a\fb\f" split into "a", "b" and an empty rest,
    // which is taken off next. Had the tool failed, its empty output would leave no pages at all
    // and the last comparison would fail.
    QStringList pages = poppler("pdftotext", {"-raw", "-enc", "UTF-8", m_pdf, "-"}).split('\f');
    QCOMPARE(pages.takeLast(), QString());
    for (QString &page : pages)
        page = page.trimmed();
    QCOMPARE(pages, expected);
}

// Checks both ways: every laid-out word is found where it should be, and the count at the end
// shows that the pages hold no further words.
void TestPdfExport::runsStandWhereLaidOut()
{
    NEEDS_POPPLER();
    const PdfDocument::Measure measure = pdfTextMeasure(m_family);
    const QVector<Word> found = words();
    const PdfDocument doc = layout();
    const QRegularExpression wordPattern("\\S+");
    int expectedWords = 0;
    for (int page = 0; page < doc.pages().size(); ++page) {
        for (const PdfTextRun &run : doc.pages().at(page)) {
            const QString text = pdfDisplayText(run.text);
            for (QRegularExpressionMatchIterator it = wordPattern.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch match = it.next();
                ++expectedWords;
                // A run is placed as a whole, while poppler reports single words, so the width of
                // the text before the word is added. In a run "Hong Kong" starting at 200, "Kong"
                // is expected at 200 plus the width of "Hong " with its space.
                const double x = run.x + measure(text.left(match.capturedStart()), run.size);
                // The same word can stand in several places, so page, text and both coordinates
                // must agree in one and the same box.
                const bool placed = std::any_of(found.begin(), found.end(), [&](const Word &w) {
                    return w.page == page && w.text == match.captured() && qAbs(w.xMin - x) <= TOLERANCE
                           && qAbs(baseline(w) - run.y) <= TOLERANCE;
                });
                QVERIFY2(placed, qPrintable(QString("%1 at %2, %3").arg(match.captured()).arg(x).arg(run.y)));
            }
        }
    }
    // Catches stray or doubled words, which the search above would not notice.
    QCOMPARE(found.size(), expectedWords);
}

void TestPdfExport::columns()
{
    NEEDS_POPPLER();
    const QVector<Word> found = words();
    // A label or title is found by its first word, a value, which may wrap, by its first line.
    auto at = [&](double x, const std::function<bool(const QString &)> &matches, const Word *line = nullptr) {
        const auto it = std::find_if(found.begin(), found.end(), [&](const Word &w) {
            return matches(w.text) && qAbs(w.xMin - x) <= TOLERANCE
                   && (!line || (w.page == line->page && qAbs(baseline(w) - baseline(*line)) <= TOLERANCE));
        });
        return it == found.end() ? nullptr : &*it;
    };
    auto firstWordOf = [](const QString &text) {
        // The first word is copied into the returned lambda, which is still used after the
        // argument text may be gone.
        return [first = text.section(' ', 0, 0)](const QString &word) { return word == first; };
    };

    for (const FieldGroup &group : GROUPS) {
        // Titles start at 50, labels at 60 and values at 200 points from the left edge. The
        // distinct columns keep a title from being mistaken for a label with the same words.
        const Word *title = at(50, firstWordOf(group.title));
        QVERIFY2(title, qPrintable(group.title));
        for (int i = 0; i < group.fields.size(); ++i) {
            const FieldSpec &field = group.fields[i];
            const Word *label = at(60, firstWordOf(field.zh));
            QVERIFY2(label, qPrintable(field.zh));
            const QString value = m_values.value(field.key);
            // Asked this way round because poppler may see only the first line, or the first word,
            // of a longer value.
            const auto beginsValue = [&](const QString &word) { return value.startsWith(word); };
            QVERIFY2(at(200, beginsValue, label), qPrintable(field.key));
            // The first label stands 24 points below its group title. The title's baseline is the
            // larger number, since y grows upwards. If a page break falls between the two, there
            // is no distance to check.
            if (i == 0 && label->page == title->page)
                QVERIFY(qAbs(baseline(*title) - baseline(*label) - 24) <= TOLERANCE);
        }
    }
}

void TestPdfExport::valueLinesFitTheColumn()
{
    NEEDS_POPPLER();
    const PdfDocument::Measure measure = pdfTextMeasure(m_family);
    const PdfDocument doc = layout();
    const QVector<Word> found = words();
    for (const Word &w : found)
        QVERIFY2(w.xMax <= PdfDocument::A4_WIDTH - 60 + TOLERANCE, qPrintable(w.text));

    // Where a run is one word, the width drawn is the width measured.
    int compared = 0;
    for (int page = 0; page < doc.pages().size(); ++page) {
        for (const PdfTextRun &run : doc.pages().at(page)) {
            // A run with a space comes back as several words, whose boxes cannot be compared with
            // the width of the whole run.
            if (run.text.isEmpty() || run.text.contains(' '))
                continue;
            for (const Word &w : found) {
                if (w.page == page && w.text == run.text && qAbs(baseline(w) - run.y) <= TOLERANCE) {
                    QVERIFY2(qAbs(w.xMax - w.xMin - measure(run.text, run.size)) <= TOLERANCE, qPrintable(run.text));
                    ++compared;
                }
            }
        }
    }
    // A word that is not found is passed over above, so without this count the test could succeed
    // without having compared anything.
    QVERIFY(compared > 20);
    // The value column starts at 200 and ends 60 short of the right edge, which leaves the page
    // width less 260. Three lines or more show that the form really makes a value wrap.
    QVERIFY(wrapLines(m_values.value("duties"), PdfDocument::A4_WIDTH - 260,
                      [&](const QString &s) { return measure(s, 10); })
                .size()
            >= 3);
}

void TestPdfExport::wordsStayWhole()
{
    NEEDS_POPPLER();
    QSet<QString> tokens; // every word of every text on the pages, as poppler splits them
    const PdfDocument doc = layout();
    // The tokens come from the values and titles before wrapping, so a word cut by the wrapping
    // cannot be among them.
    QStringList texts = m_values.values();
    texts << QStringLiteral("Job Application Form \u2014 Hong Kong");
    for (const FieldGroup &group : GROUPS)
        texts << group.title;
    for (const QString &value : texts)
        for (const QString &token : value.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
            tokens.insert(token);
    // Punctuation that must not begin a line, and below it the opening marks that must not end
    // one.
    const QString noLineStart = QStringLiteral("，。、；：？！）」』》】…”");
    const QString noLineEnd = QStringLiteral("（「『《【“");
    int englishWords = 0;
    for (const Word &w : words()) {
        QVERIFY2(w.xMax <= PdfDocument::A4_WIDTH - 60 + TOLERANCE, qPrintable(w.text));
        // A word cut at a line's end would come back as two words that the value lacks.
        if (w.text.contains(QRegularExpression("^[A-Za-z]{2,}"))) {
            QVERIFY2(tokens.contains(w.text), qPrintable(w.text));
            ++englishWords;
        }
        // The first word of a value's line: Chinese lines are one word to poppler.
        if (qAbs(w.xMin - 200) <= TOLERANCE)
            QVERIFY2(!noLineStart.contains(w.text.front()), qPrintable(w.text));
    }
    // Guards against a pass in which hardly any English word was looked at.
    QVERIFY(englishWords >= 20);
    // A line's last word, from the runs themselves: poppler may join a line's end to the next word.
    for (const PdfPage &page : doc.pages()) {
        for (const PdfTextRun &run : page) {
            // Only the value column may hold an empty run. A label or title without text would be
            // a fault in the form.
            QVERIFY2(!run.text.isEmpty() || run.x == 200, qPrintable(run.text));
            if (!run.text.isEmpty())
                QVERIFY2(!noLineEnd.contains(run.text.back()), qPrintable(run.text));
        }
    }
    // The English paragraph breaks only at its spaces: no word is cut.
    const QString english = m_values.value("duties").section('\n', -1);
    QStringList lines = wrapLines(english, PdfDocument::A4_WIDTH - 260,
                                  [&](const QString &s) { return pdfTextMeasure(m_family)(s, 10); });
    QVERIFY(lines.size() >= 2);
    // Each break drops exactly one space, so joining with one space gives the paragraph back. Were
    // "reconciliation" cut after "recon", the result would read "recon ciliation" and differ.
    QCOMPARE(lines.join(' '), english);
}

void TestPdfExport::chineseWrapsAsBefore_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("maxWidth");

    // Chinese alone, no punctuation: every break falls where breaking by
    // characters put it, measured afresh on each candidate line.
    const QString pool = QStringLiteral("中文港的求职申请表陈大文九龙旺角弥敦道号楼室负责后端服务设计与开发");
    // A fixed seed gives the same text on every run, so a failure can be repeated.
    QRandomGenerator random(20250901);
    QString chinese;
    for (int i = 0; i < 3000; ++i) {
        chinese += pool[random.bounded(pool.size())];
        // About one character in 200 is followed by a line break, which makes some fifteen
        // paragraphs out of the 3000 characters.
        if (random.bounded(200) == 0)
            chinese += '\n';
    }
    QTest::newRow("value column") << chinese << PdfDocument::A4_WIDTH - 260;
    QTest::newRow("narrow column") << chinese << 37.5;
    // Not even one glyph fits here, so the wrapping must put one on each line all the same, rather
    // than loop or drop it.
    QTest::newRow("narrower than a glyph") << chinese << 4.0;
    QTest::newRow("fractional column") << chinese << 123.45;
}

// Wraps the text a second time in the simplest way, growing the line by one character and
// measuring it whole each time, and demands the very same lines from wrapLines(). A quicker way of
// measuring there must not move a single break.
void TestPdfExport::chineseWrapsAsBefore()
{
    QFETCH(QString, text);
    QFETCH(double, maxWidth);

    const PdfDocument::Measure measure = pdfTextMeasure(m_family);
    const WidthMeasure width = [&](const QString &s) { return measure(s, 10); };
    QStringList afresh;
    for (const QString &paragraph : text.split('\n')) {
        QString line;
        // Goes by code points, not by QChar, so that a surrogate pair is never split.
        for (uint codePoint : paragraph.toUcs4()) {
            const QString c = QString::fromUcs4(&codePoint, 1);
            if (width(line + c) > maxWidth) {
                // The line is empty when the first glyph alone is wider than the column. That
                // glyph then becomes a line of its own, with no empty line before it.
                if (!line.isEmpty())
                    afresh << line;
                line = c;
            } else {
                line += c;
            }
        }
        // What is left at the end of a paragraph is a line too, however short.
        if (!line.isEmpty())
            afresh << line;
    }
    QVERIFY(afresh.size() > 10);
    QCOMPARE(wrapLines(text, maxWidth, width), afresh);
}

void TestPdfExport::mixedLinesFit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("maxWidth");

    // The space is listed twice to come up twice as often. The emoji is the one entry made of two
    // UTF-16 units, and it shows whether a break can cut through a pair.
    const QStringList pool = {"中", "文", "港", "的", "，", "。", "（", "）", "·", "—", "a",  "W", "i",
                              "l",  "M",  "1",  "0",  " ",  " ",  ".",  "-",  "@", "é", "\t", "😀", "\n"};
    QRandomGenerator random(20250901);
    QString mixed;
    for (int i = 0; i < 3000; ++i)
        mixed += pool[random.bounded(pool.size())];
    QStringList form;
    // The hash hands out its values in no fixed order, so the test may only check what holds for
    // any order.
    for (const QString &value : filledForm())
        form << value;

    QTest::newRow("mixed text, value column") << mixed << PdfDocument::A4_WIDTH - 260;
    QTest::newRow("mixed text, narrow column") << mixed << 37.5;
    QTest::newRow("mixed text, narrower than a glyph") << mixed << 4.0;
    QTest::newRow("form values, value column") << form.join('\n') << PdfDocument::A4_WIDTH - 260;
    // Joined with spaces the values run into one another, so Chinese and Latin text meet within a
    // line. Joined with line breaks, as in the row above, each value starts a paragraph.
    QTest::newRow("form values, fractional column") << form.join(' ') << 123.45;
}

// Whatever the breaks, each line measured afresh fits (or is one code point),
// spaces go only at the breaks, and nothing else is lost.
void TestPdfExport::mixedLinesFit()
{
    QFETCH(QString, text);
    QFETCH(double, maxWidth);

    const PdfDocument::Measure measure = pdfTextMeasure(m_family);
    const QRegularExpression spaces(QStringLiteral("\\s"));
    QString drawn;
    const QStringList lines = wrapLines(text, maxWidth, [&](const QString &s) { return measure(s, 10); });
    QVERIFY(lines.size() > 10);
    for (const QString &line : lines) {
        QString ink = line;
        // Spaces at the end of a line leave no ink and may hang over the edge, so they do not
        // count towards its width.
        while (!ink.isEmpty() && ink.back().isSpace())
            ink.chop(1);
        // A single code point is let through however wide it is, since it cannot be broken
        // further. This is the normal case in the row with a width of 4.
        QVERIFY2(measure(ink, 10) <= maxWidth || ink.trimmed().toUcs4().size() == 1, qPrintable(line));
        drawn += line;
    }
    // Joining the lines in order must give the text back once whitespace is taken out of both.
    // This catches lost, doubled and swapped characters, and the fit alone would not. The text is
    // copied because remove() changes the string it is called on.
    QCOMPARE(drawn.remove(spaces), QString(text).remove(spaces));
}

void TestPdfExport::measureMatchesTheWriter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("size");

    QTest::newRow("title") << "香港求职招聘申请表" << 20.0;
    QTest::newRow("subtitle") << "Job Application Form \u2014 Hong Kong" << 11.0;
    QTest::newRow("group title") << "其他 · Others" << 13.0;
    QTest::newRow("value with a tab") << "A123456(3)\tWAVE ill" << 10.0;
    QTest::newRow("fractional size") << "期望月薪 (HKD)" << 10.5;
}

// The layout measures without a PDF writer at hand, so its widths have to agree with those the
// writer itself works with. If they drifted apart, lines that fit in the layout could overrun the
// column in the file.
void TestPdfExport::measureMatchesTheWriter()
{
    QFETCH(QString, text);
    QFETCH(double, size);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Makes one device unit of the writer a fraction of a point, and the advance is divided by the
    // same number below. With 100 units to a point, say, an advance of 2500 would mean 25 points.
    writer.setResolution(72 * PDF_UNITS_PER_POINT);
    const QFontMetricsF onWriter(pdfFont(m_family, size), &writer);
    const double expected = onWriter.horizontalAdvance(pdfDisplayText(text)) / PDF_UNITS_PER_POINT;
    QCOMPARE(pdfTextMeasure(m_family)(text, size), expected);
    // Two widths of zero would also compare equal.
    QVERIFY(expected > 0);
}

void TestPdfExport::unusableFontFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("contents");

    QFile font(pdfFontPath());
    QVERIFY(font.open(QIODevice::ReadOnly));
    // The real beginning of the font, so the loader gets past the first check of the header and
    // has to notice that what follows is cut off.
    const QByteArray head = font.read(4096);

    QTest::newRow("plain text") << "file" << QByteArray("not a font\n");
    QTest::newRow("empty file") << "file" << QByteArray();
    QTest::newRow("font header only") << "file" << head.left(12);
    QTest::newRow("truncated font") << "file" << head;
    QFile overlapping(QStringLiteral(HK_TEST_DATA_DIR "/overlapping_tables.ttc"));
    QVERIFY(overlapping.open(QIODevice::ReadOnly));
    QTest::newRow("tables overlapping past 4 GiB") << "file" << overlapping.readAll();
    QTest::newRow("folder") << "folder" << QByteArray();
    QTest::newRow("no file") << "none" << QByteArray();
}

void TestPdfExport::unusableFontFile()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, contents);

    // The row's name serves as file name and as font name, so no row meets a font that an earlier
    // one registered or loaded.
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    const QString path = m_dir.filePath(name + ".ttc");
    if (kind == "file") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    } else if (kind == "folder") {
        // A folder bearing the name of the font file exists as a path, yet cannot be read as a
        // file.
        QVERIFY(QDir(m_dir.path()).mkdir(name + ".ttc"));
    }
    // Registered in every row, also where no file exists: the failure is expected from the load,
    // not from here.
    registerPdfFont(path, name);

    QString family;
    QString error;
    QVERIFY(!loadPdfFont(name, &family, &error));
    // On failure the caller's family stays empty, so that no half-loaded font can be used by
    // mistake.
    QVERIFY(family.isEmpty());
    // A file that is there is named with its path; one that is not, by its name and the folder looked in.
    const QString mentions = kind == "file" ? QDir::toNativeSeparators(path) : QFileInfo(path).fileName();
    QVERIFY2(error.contains(mentions), qPrintable(error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(m_dir.path())), qPrintable(error));
}

// Registers an empty file and puts the real font in its place before the first load. If the
// contents were read at registration, the load would see the empty file and fail.
void TestPdfExport::fontIsReadOnFirstUse()
{
    const QString path = m_dir.filePath("later.ttc");
    QFile placeholder(path);
    QVERIFY(placeholder.open(QIODevice::WriteOnly));
    placeholder.close();
    registerPdfFont(path, "LATER");

    // QFile::copy() does not overwrite, so the placeholder has to go first.
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::copy(pdfFontPath(), path));
    QString family;
    QString error;
    QVERIFY2(loadPdfFont("LATER", &family, &error), qPrintable(error));
    QCOMPARE(family, m_family);
}

void TestPdfExport::collectionThenSingleFont_data()
{
    QTest::addColumn<bool>("collection");
    QTest::addColumn<bool>("single");
    QTest::addColumn<bool>("loads");
    QTest::newRow("the single font of Windows 7 alone") << false << true << true;
    QTest::newRow("the collection first") << true << false << true;
    QTest::newRow("neither") << false << false << false;
}

// msyh.ttc is looked for first, then msyh.ttf, which is used as it is.
void TestPdfExport::collectionThenSingleFont()
{
    QFETCH(bool, collection);
    QFETCH(bool, single);
    QFETCH(bool, loads);
    QFile system(pdfFontPath());
    QVERIFY(system.open(QIODevice::ReadOnly));
    const QByteArray bytes = system.readAll();
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    QDir folder(m_dir.path());
    QVERIFY(folder.mkdir(name) && folder.cd(name));
    const QString ttc = folder.filePath("msyh.ttc");
    const QString ttf = folder.filePath("msyh.ttf");
    QList<QPair<QString, QByteArray>> files;
    if (collection)
        files.append({ttc, bytes});
    // Beside the collection the single font is never read: junk there shows it.
    if (single || collection)
        files.append({ttf, single ? collectionFace(bytes) : QByteArray("junk")});
    for (const auto &[path, contents] : files) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(contents), qint64(contents.size()));
    }
    // The order of the list is the order of preference.
    registerPdfFont(QStringList{ttc, ttf}, name);

    QString family;
    QString error;
    QCOMPARE(loadPdfFont(name, &family, &error), loads);
    if (loads) {
        QCOMPARE(family, m_family);
    } else {
        // With neither file there, the message has to name both, so that the user knows what was
        // looked for and in which folder.
        QVERIFY2(error.contains("msyh.ttc") && error.contains("msyh.ttf"), qPrintable(error));
        QVERIFY2(error.contains(QDir::toNativeSeparators(folder.path())), qPrintable(error));
    }
}

void TestPdfExport::failedExportKeepsTheFile_data()
{
    QTest::addColumn<QString>("fontName");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("mentions");

    const QString broken = m_dir.filePath("broken.ttc");
    // The file closes at the end of this function, before any row runs. The bytes are thus on disk
    // when the export first reads the font.
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a font");
    registerPdfFont(broken, "BROKEN");

    const QString existing = m_dir.filePath("existing.pdf");
    const QString missingFolder = m_dir.filePath("missing/form.pdf");
    QTest::newRow("unusable font") << "BROKEN" << existing << QDir::toNativeSeparators(broken);
    QTest::newRow("unregistered font") << "NOWHERE" << existing << "NOWHERE";
    QTest::newRow("missing folder") << PDF_FONT_NAME << missingFolder << QDir::toNativeSeparators(missingFolder);
}

void TestPdfExport::failedExportKeepsTheFile()
{
    QFETCH(QString, fontName);
    QFETCH(QString, path);
    QFETCH(QString, mentions);

    // Written afresh for each row, so that damage done by one row cannot hide in the next.
    const QByteArray before("an earlier export");
    QFile existing(m_dir.filePath("existing.pdf"));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write(before);
    existing.close();
    // Taken after the earlier PDF is in place and compared at the end: an export that fails must
    // not leave a temporary file behind either.
    const QStringList entries = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    QString error;
    QVERIFY(!exportFormPdf([this](const QString &key) { return m_values.value(key); }, path, &error, fontName));
    QVERIFY2(error.contains(mentions), qPrintable(error));
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), before);
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entries);
}

void TestPdfExport::fullDiskKeepsTheFile_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<qint64>("shortBy");
    QTest::addColumn<QString>("reason");
    // The export of the same form made in initTestCase() serves as the measure of how much room is
    // needed.
    const qint64 size = QFileInfo(m_pdf).size();
    // The reason is the Chinese wording followed by the system's own text for the error number,
    // built at run time because that text depends on the system.
    const QString full = QString::fromUtf8("磁盘空间不足（") + qt_error_string(ENOSPC) + QString::fromUtf8("）");
    const QString tooLarge = QString::fromUtf8("文件太大（") + qt_error_string(EFBIG) + QString::fromUtf8("）");
    const QString ioError = QString::fromUtf8("磁盘读写出错（") + qt_error_string(EIO) + QString::fromUtf8("）");
    // shortBy is what is lacking, not what is there: for a PDF of 40000 bytes it is 30000, which
    // leaves room for 10000.
    QTest::newRow("full disk, room for a quarter") << "full" << size * 3 / 4 << full;
    // Were the file written buffered, its end would still sit in the buffer when the disk runs out.
    QTest::newRow("full disk, room for all but the last few kilobytes") << "full" << qint64(4096) << full;
    // The same without root: the file may not grow beyond the room.
    QTest::newRow("file size limit, room for a quarter") << "size limit" << size * 3 / 4 << tooLarge;
    QTest::newRow("file size limit, room for all but the last few kilobytes")
        << "size limit" << qint64(4096) << tooLarge;
    // A failing disk, through the fault shim: it refuses the bytes, or takes
    // them and says at the sync or the close that they are lost.
    QTest::newRow("the disk fails the write") << "write" << qint64(0) << ioError;
    QTest::newRow("the disk fails the sync") << "fsync" << qint64(0) << ioError;
    QTest::newRow("the disk fails the close") << "close" << qint64(0) << ioError;
}

void TestPdfExport::fullDiskKeepsTheFile()
{
    QFETCH(QString, trouble);
    QFETCH(qint64, shortBy);
    QFETCH(QString, reason);
    // Starts from a word that is no error text, so a successful export returns "exported" and
    // fails the check of the message below.
    const auto exportTo = [this](const QString &path) {
        QString error = QStringLiteral("exported");
        exportFormPdf([this](const QString &key) { return m_values.value(key); }, path, &error);
        return error;
    };
    // In the child process the test only exports into the given folder and reports the outcome.
    // The preparation and the checks are left to the parent, which started it through
    // runWithFault().
    if (!faultChildResult().isEmpty()) {
        reportToParent(exportTo(faultFolder() + "/form.pdf"));
        return;
    }
#ifdef Q_OS_UNIX
#ifndef Q_OS_LINUX
    if (trouble != "full" && trouble != "size limit")
        QSKIP("the fault shim needs LD_PRELOAD, which only Linux has here");
#endif
    const qint64 room = QFileInfo(m_pdf).size() - shortBy;
    QString folder = m_dir.filePath(QString(QTest::currentDataTag()).replace(' ', '_'));
    // QVERIFY and QSKIP return at once, so the unmounting hangs on a scope guard. A disk left
    // mounted would also keep the temporary folder from being removed.
    const auto unmount = qScopeGuard([&] {
        if (trouble == "full")
            QProcess::execute("umount", {folder});
    });
    QVERIFY(QDir().mkpath(folder));
    if (trouble == "full") {
        if (geteuid() != 0)
            QSKIP("needs root to mount a small tmpfs as a full disk");
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", folder}) != 0)
            QSKIP("mount -t tmpfs failed here, so there is no small disk to fill");
    }

    const QString path = folder + "/form.pdf";
    // Written before the disk is filled, while there is still space for it.
    const QByteArray before("an earlier export");
    QFile existing(path);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write(before);
    existing.close();
    if (trouble == "full") {
        QFile filler(folder + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1024, 'x');
        // Each block is flushed, and the storage information read anew, so that the free space
        // seen is the current one. The loop ends when no more than the room is left, or when the
        // disk takes no further block.
        while (QStorageInfo(folder).bytesAvailable() > room && filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
    }
    // Hidden files are listed too, since a temporary file may have a name that starts with a dot.
    // The filler is already in the list.
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);

    QString error;
    if (trouble == "full")
        error = exportTo(path);
    else if (trouble == "size limit")
        error = runWithFileSizeLimit(rlim_t(room), [&] { return exportTo(path); });
#ifdef Q_OS_LINUX
    else
        error = runWithFault(trouble, folder);
#endif
    // The message has to name the PDF and to end with the reason, so an error with the right path
    // but another cause does not pass.
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)) && error.endsWith(reason), qPrintable(error));
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), before);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), entries);
#else
    Q_UNUSED(shortBy);
    Q_UNUSED(reason);
    QSKIP("needs a small tmpfs, a file size limit or the fault shim, which only Unix has");
#endif
}

// The PDF holds the identity card number.
void TestPdfExport::newPdfIsOwnerOnly()
{
    // The child process only makes the export and reports, as in fullDiskKeepsTheFile(). The
    // parent watches the files as they are created.
    if (!faultChildResult().isEmpty()) {
        QString error = QStringLiteral("exported");
        exportFormPdf([this](const QString &key) { return m_values.value(key); }, faultFolder() + "/new.pdf", &error);
        reportToParent(error);
        return;
    }
#ifdef Q_OS_LINUX
    const QString folder = m_dir.filePath("owner only");
    QVERIFY(QDir().mkpath(folder));
    QStringList created;
    QCOMPARE(runWatchingCreation(folder, &created), QStringLiteral("exported"));
    QVERIFY2(!created.isEmpty(), "the export created no file in the folder");
    // Looks at the mode at the moment of creation, not only at the end: a file that starts out
    // readable by others and is narrowed later could be opened in between.
    for (const QString &file : created)
        QVERIFY2(file.startsWith("600 "), qPrintable(file));
    // Qt also reports what the current user may do, in flags apart from those of the owner. These
    // are masked out, and exactly owner read and write must remain, with nothing for group or
    // others.
    QCOMPARE(QFileInfo(folder + "/new.pdf").permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#else
    QSKIP("the permission bits at creation are seen through the fault shim, which needs Linux");
#endif
}

void TestPdfExport::failingDevice_data()
{
    QTest::addColumn<qint64>("room");
    QTest::newRow("full from the start") << qint64(0);
    QTest::newRow("full part way") << qint64(1000);
}

void TestPdfExport::failingDevice()
{
    QFETCH(qint64, room);

    // One document is written twice, first to the failing device and then to a good buffer, so a
    // failed write must not leave it unusable.
    PdfDocument doc(pdfTextMeasure(m_family));
    layoutForm(doc, [this](const QString &key) { return m_values.value(key); });
    FullDevice full(room);
    QString error;
    QVERIFY(!writePdf(doc, m_family, &full, &error));
    QVERIFY2(error.contains(full.errorString()), qPrintable(error));

    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY2(writePdf(doc, m_family, &buffer, &error), qPrintable(error));
    QVERIFY(buffer.data().startsWith("%PDF-"));
}

void TestPdfExport::missingCharactersFromAFallbackFont()
{
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    // The fallback is only tried for a character the PDF font lacks.
    if (QRawFont::fromFont(pdfFont(m_family, 10)).supportsCharacter(0x1F600))
        QSKIP("The PDF font has the emoji itself.");
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
        QSKIP("pdftoppm is not installed.");
    // The first position is empty, so that the emoji's ink is told from the box
    // the font would draw for a character it lacks.
    QHash<QString, QString> values = m_values;
    // The position is the first value on page 1, so its place is known for the look at the pixels
    // below.
    values.insert("position", emoji);
    const QString path = m_dir.filePath("emoji.pdf");
    QString error;
    QVERIFY2(exportFormPdf([&](const QString &key) { return values.value(key); }, path, &error), qPrintable(error));

    const QStringList fonts = poppler("pdffonts", {path}).split('\n', Qt::SkipEmptyParts).mid(2);
    // One font for the form and one for the emoji. A single font would mean that the missing glyph
    // was drawn from the main one.
    QCOMPARE(fonts.size(), 2);
    for (const QString &font : fonts)
        QCOMPARE(font.split(' ', Qt::SkipEmptyParts).value(4), QString("yes")); // embedded
    QVERIFY2(fonts.join('\n').contains("Symbola"), qPrintable(fonts.join('\n')));

    // The value's place on page 1 at four pixels a point: the emoji's eyes
    // and mouth leave ink in the middle of its outline, where the empty box
    // of a missing glyph has none.
    const QString prefix = m_dir.filePath("emoji");
    // 288 dots per inch over 72 points per inch give four pixels a point. The tool adds the page
    // number to the prefix, hence the name ending in "-1.pgm" below.
    QCOMPARE(QProcess::execute("pdftoppm", {"-gray", "-r", "288", "-f", "1", "-l", "1", path, prefix}), 0);
    const QImage page = QImage(prefix + "-1.pgm").convertToFormat(QImage::Format_Grayscale8);
    QVERIFY(!page.isNull());
    // The value's baseline lies 144 points below the top edge, at about row 576. It is counted
    // from the bottom of the image because PDF heights are, while image rows run downwards.
    const int baseline = page.height() - 4 * qRound(PdfDocument::A4_HEIGHT - 144);
    // Pixels from the left edge: the value starts at 200 points, which is 800, and the width of
    // the emoji and a margin of 4 are added.
    const int right = 4 * (200 + qCeil(pdfTextMeasure(m_family)(emoji, 10))) + 4;
    auto inked = [&](int x, int y) { return page.constScanLine(y)[x] < 128; };
    QRect glyph;
    // Searches from 12 points above the baseline to 4 below it, enough for a glyph of size 10 and
    // not so far as to take in other rows.
    for (int y = baseline - 48; y < baseline + 16; ++y) {
        for (int x = 4 * 200 - 4; x < right; ++x) {
            // Uniting the inked pixels one by one gives the smallest rectangle around the glyph.
            if (inked(x, y))
                glyph |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY(glyph.width() > 12 && glyph.height() > 12);
    // A quarter is taken off each side, which leaves the middle half: of 40 by 40 pixels, 20 by
    // 20. The outline falls outside it.
    const QRect middle = glyph.adjusted(glyph.width() / 4, glyph.height() / 4, -glyph.width() / 4, -glyph.height() / 4);
    int ink = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y) {
        for (int x = middle.left(); x <= middle.right(); ++x)
            ink += inked(x, y);
    }
    // At least a twentieth of the middle must be inked, so for 400 pixels 20 are enough. Stray
    // pixels alone do not pass.
    QVERIFY2(ink * 20 >= middle.width() * middle.height(), qPrintable(QString::number(ink)));
}

QString TestPdfExport::poppler(const QString &tool, const QStringList &args)
{
    QProcess process;
    process.start(tool, args);
    // A tool that cannot be started, runs longer than 30 seconds, crashes or returns an error code
    // is treated alike.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(tool), process.readAllStandardError().constData());
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Reads the boxes from the XHTML that pdftotext prints, in the order given there. If the tool
// failed, the reader stops at its empty input and the list is empty, so callers that expect words
// fail.
QVector<Word> TestPdfExport::words()
{
    QVector<Word> all;
    QXmlStreamReader xml(poppler("pdftotext", {"-bbox", "-enc", "UTF-8", m_pdf, "-"}));
    // Raised at each page element, so the first page becomes 0.
    int page = -1;
    double pageHeight = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("page")) {
            ++page;
            pageHeight = a.value("height").toDouble();
        } else if (xml.name() == QLatin1String("word")) {
            Word word;
            word.page = page;
            word.xMin = a.value("xMin").toDouble();
            word.yMin = a.value("yMin").toDouble();
            word.xMax = a.value("xMax").toDouble();
            word.yMax = a.value("yMax").toDouble();
            word.pageHeight = pageHeight;
            // Comes last because it moves the reader on to the end of the element. The attributes
            // were fetched before that.
            word.text = xml.readElementText();
            all.append(word);
        }
    }
    return all;
}

// Lays the form out again from the same values as the exported file, without reading the PDF, so
// the tests compare two independent results.
PdfDocument TestPdfExport::layout() const
{
    PdfDocument doc(pdfTextMeasure(m_family));
    layoutForm(doc, [this](const QString &key) { return m_values.value(key); });
    return doc;
}

// The baseline of a word in PDF space. poppler boxes a word from the font's
// ascent above the baseline to its descent below, measured from the top.
double TestPdfExport::baseline(const Word &word) const
{
    // For a page 842 high, a box from 100 to 110 and a share of 0.8, the baseline is 108 below the
    // top, which gives 734.
    return word.pageHeight - (word.yMin + (word.yMax - word.yMin) * m_ascentShare);
}

// Fonts and painting need a running application object, which this macro creates along with
// main(). The class is declared in this source file, so the code that moc generates for it has to
// be included here as well.
QTEST_MAIN(TestPdfExport)
#include "tst_pdfexport.moc"
