/*
 * Checks how form text is wrapped, drawn and paged, using a made-up glyph width in place of a real
 * font so that expected positions can be worked out by hand. The tests call wrapLines, drawWrapped
 * or layoutForm, then read back the text runs that PdfDocument stored for its pages. Helpers
 * flatten those runs into page and drawing order, pick one by its text, or leave out page numbers.
 * Coordinates are in points with y growing upwards, so each further line has a smaller y, and a
 * page turn sets y back to 60 below the top.
 */
#include "export/pdfdocument.h"
#include "export/pdflayout.h"
#include "form/schema.h"

#include <QtTest>

namespace {

// Every code point is as wide as the font size, but 'i' is half as wide and
// '宽' four times: enough to tell exact fits, overflows and lone wide glyphs apart.
double fakeWidth(const QString &text, double size)
{
    double width = 0;
    // Walking code points rather than UTF-16 units makes 😀 count once. At size 10, "ai宽" is 10 + 5
    // + 40 = 55 wide.
    for (uint c : text.toUcs4())
        width += c == 'i' ? size / 2 : c == U'宽' ? size * 4 : size;
    return width;
}

// The width stays A4, so wrapping and centring are the same in every test; pageChecks varies the
// height to move the page breaks.
PdfDocument fakeDocument(double height = PdfDocument::A4_HEIGHT)
{
    return PdfDocument(fakeWidth, PdfDocument::A4_WIDTH, height);
}

struct Placed
{
    // Stays -1 in a default-built value, which is how find() reports that no run matched.
    int page = -1;
    PdfTextRun run;
};

// Keeps page order, and drawing order within a page. The tests that step through neighbouring runs
// depend on both.
QVector<Placed> placedRuns(const PdfDocument &doc)
{
    QVector<Placed> all;
    for (int page = 0; page < doc.pages().size(); ++page) {
        for (const PdfTextRun &run : doc.pages().at(page))
            all.append({page, run});
    }
    return all;
}

// Matches the shape "第 1 页 / 共 2 页" by its two ends only, so form text of the same shape would
// also be taken for a page number.
bool isPageNumber(const PdfTextRun &run)
{
    return run.text.startsWith(QStringLiteral("第 ")) && run.text.endsWith(QStringLiteral(" 页"));
}

// The runs of the form itself, without the page numbers at the feet.
QVector<Placed> bodyRuns(const PdfDocument &doc)
{
    QVector<Placed> body;
    for (const Placed &placed : placedRuns(doc)) {
        if (!isPageNumber(placed.run))
            body.append(placed);
    }
    return body;
}

// Compares whole runs and returns the first match, so a wrapped text can't be found by its full
// wording. Callers that could miss check page >= 0 first.
Placed find(const PdfDocument &doc, const QString &text)
{
    for (const Placed &placed : placedRuns(doc)) {
        if (placed.run.text == text)
            return placed;
    }
    return {};
}

// Baselines come from repeated subtraction and pick up rounding errors. The tolerance absorbs
// these yet still tells apart the 0.01 pt steps used in pageChecks_data.
bool near(double a, double b)
{
    return qAbs(a - b) < 1e-6;
}

// These texts and colours are written out again here as expectations, so a deliberate change in
// the layout has to be repeated in them.
const QString TITLE = QStringLiteral("香港求职招聘申请表");
const QString SUBTITLE = QStringLiteral("Job Application Form \u2014 Hong Kong");
const QColor LABEL_COLOR("#57606a");
const QColor GROUP_TITLE_COLOR("#1f6feb");

} // namespace

// Qt Test runs each private slot as a test; one ending in _data fills the table first, and its
// partner then runs once per row. The two are paired by name alone, so rename them together.
class TestPdfLayout : public QObject
{
    Q_OBJECT

private slots:
    void wrapLines_data();
    void wrapLines();
    void wrapLinesMeasuresEachCodePointOnce();

    void drawWrapped_data();
    void drawWrapped();

    void titleBlockOnFirstPageOnly();
    void columnsFontsAndColours();
    void fieldHeight_data();
    void fieldHeight();
    void pageChecks_data();
    void pageChecks();
    void longValueContinuesOnNextPage();
    void pageNumbers_data();
    void pageNumbers();
};

// wrapLines() measures at size 10, so a limit of 40 holds four ordinary glyphs or eight 'i'.
void TestPdfLayout::wrapLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("maxWidth");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("line exactly as wide as the limit") << "abcd" << 40.0 << QStringList{"abcd"};
    QTest::newRow("one code point over the limit") << "abcde" << 40.0 << QStringList{"abcd", "e"};
    QTest::newRow("narrow glyphs fill the line") << "iiiiiiiia" << 40.0 << QStringList{"iiiiiiii", "a"};
    // "hello" fills the 50 exactly. The space after it would make 60, but it is dropped at the
    // break and doesn't push the word over.
    QTest::newRow("words whole, the space at the break dropped")
        << "hello world" << 50.0 << QStringList{"hello", "world"};
    // The first line has 16 full glyphs and three 'i', 175 in all, so it fits within 180 but the
    // next word does not.
    QTest::newRow("as many words as fit")
        << "bank reconciliation and tax" << 180.0 << QStringList{"bank reconciliation", "and tax"};
    QTest::newRow("a space may hang past the edge") << "abc de" << 30.0 << QStringList{"abc", "de"};
    QTest::newRow("several spaces at the break") << "ab   cd" << 30.0 << QStringList{"ab", "cd"};
    QTest::newRow("tab at the break") << "ab\tcd" << 30.0 << QStringList{"ab", "cd"};
    QTest::newRow("spaces inside a line stay") << "a  b c" << 60.0 << QStringList{"a  b c"};
    QTest::newRow("leading spaces stay") << "  ab cd" << 50.0 << QStringList{"  ab", "cd"};
    QTest::newRow("word longer than the line") << "abcdefgh" << 30.0 << QStringList{"abc", "def", "gh"};
    // After "ab " only 20 is left for a word 70 wide, so the word moves down before it is cut. Its
    // tail "fg" then shares a line with "hi": 45 of 50.
    QTest::newRow("long word starts its own line, the rest takes the next word")
        << "ab abcdefg hi" << 50.0 << QStringList{"ab", "abcde", "fg hi"};
    QTest::newRow("hyphen is a break") << "well-known" << 60.0 << QStringList{"well-", "known"};
    QTest::newRow("Chinese breaks between characters") << "中文字符串" << 30.0 << QStringList{"中文字", "符串"};
    // Three characters would fit, but the comma may not start a line, so 字 moves down with it.
    QTest::newRow("comma kept off the line's start") << "中文字，好" << 30.0 << QStringList{"中文", "字，好"};
    QTest::newRow("full stop kept off the line's start") << "中文字。" << 30.0 << QStringList{"中文", "字。"};
    // "中文字）" is exactly 40 wide, yet breaking there would put 。 first on the next line. The
    // character and both marks move as one piece.
    QTest::newRow("two closing marks in a row") << "中文字）。好" << 40.0 << QStringList{"中文", "字）。好"};
    QTest::newRow("closing quote and bracket") << "中文字」』好" << 30.0 << QStringList{"中文", "字」』", "好"};
    QTest::newRow("ellipsis kept off the line's start") << "中文字…" << 30.0 << QStringList{"中文", "字…"};
    QTest::newRow("opening bracket kept off the line's end") << "中文（字）" << 30.0 << QStringList{"中文", "（字）"};
    QTest::newRow("opening quote kept off the line's end") << "中文“字”" << 30.0 << QStringList{"中文", "“字”"};
    // The opening quote binds to 文 and the closing one to 字, while the break between those two
    // stays open: 30 on the first line, where adding 字” would make 50.
    QTest::newRow("closing quote kept off the line's start") << "中“文字”好" << 40.0 << QStringList{"中“文", "字”好"};
    QTest::newRow("curly quotes glue English words") << "say “hi” now" << 50.0 << QStringList{"say", "“hi”", "now"};
    QTest::newRow("Chinese after English") << "ab中文字" << 40.0 << QStringList{"ab中文", "字"};
    QTest::newRow("English word after Chinese stays whole") << "中文abc" << 40.0 << QStringList{"中文", "abc"};
    // "我会 Python" would need 90, while "Python 和" takes exactly 80.
    QTest::newRow("mixed with spaces") << "我会 Python 和 C++" << 80.0 << QStringList{"我会", "Python 和", "C++"};
    // A glyph of 40 can't fit in 30. It gets a line to itself, running over the limit, instead of
    // being lost or holding up the loop.
    QTest::newRow("wide glyph stands alone") << "ab宽cd" << 30.0 << QStringList{"ab", "宽", "cd"};
    QTest::newRow("wide glyph first") << "宽a" << 30.0 << QStringList{"宽", "a"};
    // Even with no width at all, each line must take one code point, otherwise wrapping would
    // never end.
    QTest::newRow("nothing fits") << "abc" << 0.0 << QStringList{"a", "b", "c"};
    QTest::newRow("paragraphs") << "ab\ncd" << 100.0 << QStringList{"ab", "cd"};
    QTest::newRow("wrapped paragraphs") << "abcde\nfg" << 30.0 << QStringList{"abc", "de", "fg"};
    QTest::newRow("paragraphs of words") << "ab cd ef\ngh ij" << 50.0 << QStringList{"ab cd", "ef", "gh ij"};
    // Spaces are dropped only where wrapping breaks the line; in front of a line feed they belong
    // to the text.
    QTest::newRow("space before a line feed is no break") << "ab \ncd" << 100.0 << QStringList{"ab ", "cd"};
    QTest::newRow("blank lines vanish") << "ab\n\n\ncd\n" << 100.0 << QStringList{"ab", "cd"};
    QTest::newRow("spaces are no blank line") << "ab\n  \ncd" << 100.0 << QStringList{"ab", "  ", "cd"};
    // The result always has at least one line here, even for no text, so that an empty value still
    // takes up a line when drawn.
    QTest::newRow("empty text") << "" << 100.0 << QStringList{""};
    QTest::newRow("only line feeds") << "\n\n" << 100.0 << QStringList{""};
    QTest::newRow("surrogate pair is one code point") << "a😀b" << 20.0 << QStringList{"a😀", "b"};
    QTest::newRow("surrogate pairs never split") << "😀😀😀" << 25.0 << QStringList{"😀😀", "😀"};
    // Half a pair on its own counts as one glyph and must come out unchanged, not turned into a
    // replacement character.
    QTest::newRow("lone surrogate kept") << QString("a") + QChar(0xd83d) + "b" << 20.0
                                         << QStringList{QString("a") + QChar(0xd83d), "b"};
}

void TestPdfLayout::wrapLines()
{
    QFETCH(QString, text);
    QFETCH(double, maxWidth);
    QFETCH(QStringList, lines);
    // The leading :: is needed because the test method of the same name hides the free function.
    QCOMPARE(::wrapLines(text, maxWidth, [](const QString &s) { return fakeWidth(s, 10); }), lines);
}

void TestPdfLayout::wrapLinesMeasuresEachCodePointOnce()
{
    // Four code points but five UTF-16 units, with repeats throughout, so measuring by unit or
    // measuring again would show up in the recorded list.
    const QString unit = QStringLiteral("中a 😀");
    QStringList measured;
    const QStringList lines = ::wrapLines(unit.repeated(2000), 100, [&](const QString &s) {
        measured << s;
        return fakeWidth(s, 10);
    });
    measured.sort();
    QCOMPARE(measured, QStringList({" ", "a", "中", "😀"}));
    // The first line uses up eleven code points, ten drawn and one space dropped at the break. The
    // other 7989 go ten to a line, which takes 799 more lines.
    QCOMPARE(lines.size(), 800);
    // left(2) counts UTF-16 units, which is right here because 中 and a take one each.
    QCOMPARE(lines.first(), unit.repeated(2) + unit.left(2));
}

// The rows fix three rules: the line step is size + 4, a baseline may stand at 50 but not lower,
// and the returned cursor is the baseline for whatever comes next.
void TestPdfLayout::drawWrapped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("size");
    QTest::addColumn<QVector<int>>("pages");
    QTest::addColumn<QVector<double>>("baselines");
    QTest::addColumn<double>("cursor");

    // First baseline of a page that was started by running over the foot.
    const double top = PdfDocument::A4_HEIGHT - 60;
    QTest::newRow("one line") << "abc" << 700.0 << 10.0 << QVector<int>{0} << QVector<double>{700} << 686.0;
    QTest::newRow("empty text takes a line") << "" << 700.0 << 10.0 << QVector<int>{0} << QVector<double>{700} << 686.0;
    QTest::newRow("blank lines take no height")
        << "a\n\n\nb" << 700.0 << 10.0 << QVector<int>{0, 0} << QVector<double>{700, 686} << 672.0;
    QTest::newRow("step follows the size")
        << "a\nb" << 700.0 << 20.0 << QVector<int>{0, 0} << QVector<double>{700, 676} << 652.0;
    // At 10 each, 33 glyphs fit in 335.28, so 40 make a line of 33 and one of 7.
    QTest::newRow("wrapped lines step down")
        << QString(40, 'x') << 700.0 << 10.0 << QVector<int>{0, 0} << QVector<double>{700, 686} << 672.0;
    // 64 - 14 = 50 is still allowed. The cursor comes back as 36, below the foot: the page turns
    // only when a further line is drawn.
    QTest::newRow("baseline on the foot stays")
        << "a\nb" << 64.0 << 10.0 << QVector<int>{0, 0} << QVector<double>{64, 50} << 36.0;
    QTest::newRow("below the foot goes over") << "a\nb\nc\nd" << 64.0 << 10.0 << QVector<int>{0, 0, 1, 1}
                                              << QVector<double>{64, 50, top, top - 14} << top - 28;
    // The check comes before drawing, so page 0 stays empty and the only run lands on page 1.
    QTest::newRow("first line below the foot")
        << "a" << 49.0 << 10.0 << QVector<int>{1} << QVector<double>{top} << top - 14;
}

void TestPdfLayout::drawWrapped()
{
    QFETCH(QString, text);
    QFETCH(double, y);
    QFETCH(double, size);
    QFETCH(QVector<int>, pages);
    QFETCH(QVector<double>, baselines);
    QFETCH(double, cursor);

    PdfDocument doc = fakeDocument();
    const QColor color("#123456");
    doc.setFontSize(size);
    // Set once before the call, so the colour check on runs after a page turn shows that the new
    // page keeps it.
    doc.setFillColor(color);
    QVERIFY(near(::drawWrapped(doc, text, 200, y, 335.28, size), cursor));

    const QVector<Placed> runs = placedRuns(doc);
    // QCOMPARE leaves the test on a mismatch, which keeps the indexing into the expected lists
    // below within bounds.
    QCOMPARE(runs.size(), baselines.size());
    for (int i = 0; i < runs.size(); ++i) {
        QCOMPARE(runs[i].page, pages[i]);
        QVERIFY2(near(runs[i].run.y, baselines[i]), qPrintable(QString::number(runs[i].run.y)));
        QCOMPARE(runs[i].run.x, 200.0);
        QCOMPARE(runs[i].run.size, size);
        QCOMPARE(runs[i].run.color, color);
    }
}

void TestPdfLayout::titleBlockOnFirstPageOnly()
{
    PdfDocument doc = fakeDocument();
    // 2000 glyphs at 33 a line make 61 lines, or 854 pt, enough to push the form onto a third
    // page.
    layoutForm(doc, [](const QString &key) { return key == "duties" ? QString(2000, 'x') : QString(); });
    QVERIFY(doc.pages().size() >= 3);

    QCOMPARE(doc.title(), TITLE);

    const PdfPage &first = doc.pages().first();
    QVERIFY(first.size() >= 2);
    QCOMPARE(first[0].text, TITLE);
    QCOMPARE(first[0].size, 20.0);
    QCOMPARE(first[0].color, QColor(Qt::black));
    QVERIFY(near(first[0].y, doc.height() - 60));
    // The title is centred if its left edge plus half its measured width falls on the middle of
    // the page.
    QVERIFY(near(first[0].x + fakeWidth(TITLE, 20) / 2, doc.width() / 2));
    QCOMPARE(first[1].text, SUBTITLE);
    QCOMPARE(first[1].size, 11.0);
    QCOMPARE(first[1].color, QColor("#8b949e"));
    QVERIFY(near(first[1].y, doc.height() - 80));
    QVERIFY(near(first[1].x + fakeWidth(SUBTITLE, 11) / 2, doc.width() / 2));

    for (const Placed &placed : placedRuns(doc)) {
        if (placed.page > 0) {
            QVERIFY(placed.run.text != TITLE && placed.run.text != SUBTITLE);
            QVERIFY(placed.run.y <= doc.height() - 60 + 1e-6);
        }
    }
}

void TestPdfLayout::columnsFontsAndColours()
{
    PdfDocument doc = fakeDocument();
    // The angle brackets keep a value from equalling a label or title, so that find() can't return
    // the wrong run.
    layoutForm(doc, [](const QString &key) { return "<" + key + ">"; });

    for (const FieldGroup &group : GROUPS) {
        const Placed title = find(doc, group.title);
        QVERIFY2(title.page >= 0, qPrintable(group.title));
        QCOMPARE(title.run.x, 50.0);
        QCOMPARE(title.run.size, 13.0);
        QCOMPARE(title.run.color, GROUP_TITLE_COLOR);

        for (const FieldSpec &field : group.fields) {
            const Placed label = find(doc, field.zh);
            const Placed value = find(doc, "<" + field.key + ">");
            QVERIFY2(label.page >= 0 && value.page >= 0, qPrintable(field.key));
            QCOMPARE(label.run.x, 60.0);
            QCOMPARE(label.run.size, 10.0);
            QCOMPARE(label.run.color, LABEL_COLOR);
            QCOMPARE(value.run.x, 200.0);
            QCOMPARE(value.run.size, 10.0);
            QCOMPARE(value.run.color, QColor(Qt::black));
            // A label and the first line of its value share page and baseline, even where the
            // field has been moved to a new page.
            QCOMPARE(value.page, label.page);
            QCOMPARE(value.run.y, label.run.y);
        }
    }
    // Labels and values in form order, each value right after its label.
    QStringList order;
    for (const Placed &placed : bodyRuns(doc))
        order << placed.run.text;
    QStringList expected = {TITLE, SUBTITLE};
    for (const FieldGroup &group : GROUPS) {
        expected << group.title;
        for (const FieldSpec &field : group.fields)
            expected << field.zh << "<" + field.key + ">";
    }
    QCOMPARE(order, expected);
}

// A field takes 14 for each line plus a gap of 4: one line gives 18, two give 32. The 80 glyphs
// wrap to 33 + 33 + 14, so three lines give 46.
void TestPdfLayout::fieldHeight_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("height");

    QTest::newRow("empty value") << "" << 18.0;
    QTest::newRow("one line") << "12000" << 18.0;
    QTest::newRow("two paragraphs") << "a\nb" << 32.0;
    QTest::newRow("blank lines between") << "a\n\n\nb" << 32.0;
    QTest::newRow("wrapped to three lines") << QString(80, 'x') << 46.0;
}

void TestPdfLayout::fieldHeight()
{
    QFETCH(QString, value);
    QFETCH(double, height);

    PdfDocument doc = fakeDocument();
    layoutForm(doc, [&](const QString &key) { return key == "salary" ? value : QString(); });
    const Placed salary = find(doc, QStringLiteral("期望月薪 (HKD)"));
    // The label of the field right after salary; the distance between the two baselines is the
    // height taken up by salary. It only means something if both are on one page, hence the check
    // below.
    const Placed next = find(doc, QStringLiteral("可到职日期"));
    QCOMPARE(next.page, salary.page);
    QVERIFY2(near(salary.run.y - next.run.y, height), qPrintable(QString::number(salary.run.y - next.run.y)));
}

// Page heights are chosen to put the last group on either side of a limit: a field needs its
// baseline at 80 or higher, and a group title goes over together with its first field.
void TestPdfLayout::pageChecks_data()
{
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("titlePage");
    QTest::addColumn<double>("titleY");
    QTest::addColumn<int>("skillsPage");
    QTest::addColumn<double>("skillsY");
    QTest::addColumn<int>("remarksPage");
    QTest::addColumn<double>("remarksY");

    // With every value on one line, the last group title stands 744 pt below
    // the top of page 1 (h - 120 less six groups and 24 fields); its first
    // field 24 pt lower.
    const double a4 = PdfDocument::A4_HEIGHT;
    // The title would stand at about 98, but its first field at about 74, below 80, so both go
    // over.
    QTest::newRow("A4: group title goes over with its first field")
        << a4 << 1 << a4 - 60 << 1 << a4 - 84 << 1 << a4 - 102;
    QTest::newRow("group title exactly at 90 goes over with its field")
        << 834.0 << 1 << 774.0 << 1 << 750.0 << 1 << 732.0;
    QTest::newRow("group title below 90 goes over")
        << 833.99 << 1 << 833.99 - 60 << 1 << 833.99 - 84 << 1 << 833.99 - 102;
    // 848 - 744 = 104 for the title and 80 for the field, just enough. The second field would be
    // at 62 and starts page 2 at 848 - 60 = 788.
    QTest::newRow("first field exactly at 80 stays, and its title") << 848.0 << 0 << 104.0 << 0 << 80.0 << 1 << 788.0;
    QTest::newRow("first field below 80 takes its title over") << 847.99 << 1 << 787.99 << 1 << 763.99 << 1 << 745.99;
    // The first field stands at 97.99 and the second, 18 lower, at 79.99: only the second one
    // moves.
    QTest::newRow("second field below 80 goes over alone") << 865.99 << 0 << 121.99 << 0 << 97.99 << 1 << 865.99 - 60;
}

void TestPdfLayout::pageChecks()
{
    QFETCH(double, height);
    QFETCH(int, titlePage);
    QFETCH(double, titleY);
    QFETCH(int, skillsPage);
    QFETCH(double, skillsY);
    QFETCH(int, remarksPage);
    QFETCH(double, remarksY);

    PdfDocument doc = fakeDocument(height);
    layoutForm(doc, [](const QString &key) { return key; });
    QCOMPARE(doc.pages().size(), 2);

    const Placed title = find(doc, QStringLiteral("其他 · Others"));
    const Placed skills = find(doc, QStringLiteral("技能 / 证书"));
    const Placed remarks = find(doc, QStringLiteral("备注"));
    QCOMPARE(title.page, titlePage);
    QVERIFY2(near(title.run.y, titleY), qPrintable(QString::number(title.run.y)));
    QCOMPARE(skills.page, skillsPage);
    QVERIFY2(near(skills.run.y, skillsY), qPrintable(QString::number(skills.run.y)));
    QCOMPARE(remarks.page, remarksPage);
    QVERIFY2(near(remarks.run.y, remarksY), qPrintable(QString::number(remarks.run.y)));
    // No page ends with a group title: only the page number follows one.
    for (const PdfPage &page : doc.pages()) {
        // The page number is the last run of each page, so the last run of the form is the one
        // before it; the size check keeps that index valid.
        QVERIFY(page.size() >= 2);
        QVERIFY2(page.at(page.size() - 2).color != GROUP_TITLE_COLOR, qPrintable(page.at(page.size() - 2).text));
    }
}

void TestPdfLayout::longValueContinuesOnNextPage()
{
    QStringList paragraphs;
    // A full A4 page holds 53 lines, from 60 below the top down to 50. Two pages take 106 at most,
    // so 120 lines turn the page at least twice.
    for (int i = 0; i < 120; ++i)
        paragraphs << QString::number(i);
    PdfDocument doc = fakeDocument();
    layoutForm(doc, [&](const QString &key) { return key == "duties" ? paragraphs.join('\n') : QString(); });

    // Page numbers are left out because they would otherwise come between the last line of a page
    // and the repeated label on the next.
    const QVector<Placed> runs = bodyRuns(doc);
    int at = 0;
    while (at < runs.size() && runs[at].run.text != QStringLiteral("工作职责"))
        ++at;
    QVERIFY(at < runs.size());

    int pageChanges = 0;
    // Starts one step above the label, so that the first line, which shares the label's baseline,
    // passes the same 14 pt check as the others.
    double previousY = runs[at].run.y + 14;
    int previousPage = runs[at].page;
    ++at;
    for (int i = 0; i < paragraphs.size(); ++i, ++at) {
        QVERIFY(at < runs.size());
        if (runs[at].page != previousPage) {
            // The label comes back on the new page, on the line's baseline.
            const Placed &label = runs[at++];
            QCOMPARE(label.page, previousPage + 1);
            QCOMPARE(label.run.text, QStringLiteral("工作职责（续）"));
            QCOMPARE(label.run.x, 60.0);
            QCOMPARE(label.run.size, 10.0);
            QCOMPARE(label.run.color, LABEL_COLOR);
            // The page may turn only when the next line would have fallen below 50.
            QVERIFY(previousY - 14 < 50);
            QVERIFY(near(label.run.y, doc.height() - 60));
            QVERIFY(at < runs.size());
            QCOMPARE(runs[at].run.y, label.run.y);
            ++pageChanges;
        } else {
            QVERIFY(near(previousY - runs[at].run.y, 14));
        }
        const Placed &line = runs[at];
        QCOMPARE(line.page, runs[at - 1].page);
        QCOMPARE(line.run.text, paragraphs[i]);
        QCOMPARE(line.run.x, 200.0);
        QCOMPARE(line.run.size, 10.0);
        QCOMPARE(line.run.color, QColor(Qt::black));
        QVERIFY(line.run.y >= 50);
        previousY = line.run.y;
        previousPage = line.page;
    }
    QVERIFY(pageChanges >= 2);

    // The next field follows the last line.
    const Placed &next = runs[at];
    QCOMPARE(next.run.text, GROUPS[5].title);
    QCOMPARE(next.page, previousPage);
    // One line step of 14, the gap of 4 after a field and 8 more between groups; duties is the
    // last field of its group.
    QVERIFY(near(previousY - next.run.y, 14 + 4 + 8));
}

void TestPdfLayout::pageNumbers_data()
{
    QTest::addColumn<QString>("duties");
    QTest::addColumn<int>("minPages");

    // Even with empty values, the last group doesn't fit on the first A4 page, so the short form
    // has two pages.
    QTest::newRow("short form") << QString() << 2;
    // 12000 glyphs make 364 lines, nearly seven full pages, so the total printed in each number
    // must take in pages added late.
    QTest::newRow("long value over several pages") << QString(12000, 'x') << 5;
}

void TestPdfLayout::pageNumbers()
{
    QFETCH(QString, duties);
    QFETCH(int, minPages);

    PdfDocument doc = fakeDocument();
    layoutForm(doc, [&](const QString &key) { return key == "duties" ? duties : QString(); });
    const int pages = doc.pages().size();
    QVERIFY(pages >= minPages);
    for (int i = 0; i < pages; ++i) {
        QVector<PdfTextRun> numbers;
        // Starts at the page height, above the text, so the first form run on the page replaces
        // it.
        double lowestText = doc.height();
        for (const PdfTextRun &run : doc.pages().at(i)) {
            if (isPageNumber(run))
                numbers << run;
            else
                lowestText = qMin(lowestText, run.y);
        }
        QCOMPARE(numbers.size(), 1);
        const PdfTextRun &number = numbers.first();
        // The total must be the final page count on every page, including the first.
        QCOMPARE(number.text, QStringLiteral("第 %1 页 / 共 %2 页").arg(i + 1).arg(pages));
        QCOMPARE(number.size, 8.0);
        QCOMPARE(number.color, QColor("#8b949e"));
        QVERIFY(near(number.x + fakeWidth(number.text, 8) / 2, doc.width() / 2));
        // Below the lowest line with room for the line's descent and the number's height.
        QVERIFY(number.y + 8 < 50 - 3);
        QVERIFY(lowestText >= 50);
    }
}

// No GUI application is needed, since widths come from fakeWidth and not from a loaded font.
QTEST_GUILESS_MAIN(TestPdfLayout)
#include "tst_pdflayout.moc"
