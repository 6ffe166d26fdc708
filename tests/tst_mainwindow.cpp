/*
 * Checks the main window's layout, styling and editors, and how values pass through _set, _get and
 * _clear. The theme and a message hook that records titles are installed once, while init builds a
 * new window for each test and data row. That window is not shown, so tests that depend on
 * geometry, painting on screen or pop-ups show it themselves. Editors are found by object name,
 * which is the field's key in ALL_FIELDS. The _data functions hold the expected values as
 * literals, so a change to the form has to be repeated here.
 */
#include "platform.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"
#include "ui/theme.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

#include <memory>

// The window as a user meets it: layout, editors and the value conversions.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void header();
    void noPrintingLibrariesUntilPrinting();
    void gridPositions_data();
    void gridPositions();
    void editors_data();
    void editors();
    void asterisksOnRequiredLabelsOnly();
    void onlyTheGroupsScroll();
    void buttons();
    void calendarOpensStyled_data();
    void calendarOpensStyled();

    void getTrims_data();
    void getTrims();
    void setFollowsEditorKind_data();
    void setFollowsEditorKind();
    void setTextIsNeverMarkup_data();
    void setTextIsNeverMarkup();
    void unbreakableTextWrapsAnywhere_data();
    void unbreakableTextWrapsAnywhere();
    void clearResetsEveryField();

private:
    // Null when the field's editor is of another kind. Tests with rows for several kinds use this
    // to pick the checks that apply.
    template<typename T> T *editor(const QString &key) { return window->findChild<T *>(key); }

    // One folder for the whole run; only the window is rebuilt between tests.
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
    // Titles of messages caught since init, in place of boxes that would wait for an answer.
    QStringList shown;
};

void TestMainWindow::initTestCase()
{
    // The theme belongs to the application and not to a window, so once is enough for all the
    // windows that follow.
    applyTheme(*qApp);
    Prompts::setMessageHook([this](Prompts::Kind, const QString &title, const QString &) { shown << title; });
}

void TestMainWindow::init()
{
    shown.clear();
    window = std::make_unique<MainWindow>(dir.path());
}

void TestMainWindow::cleanup()
{
    // Done here and not left to the assignment in init, which would build the new window before
    // destroying the old one.
    window.reset();
}

void TestMainWindow::header()
{
    QCOMPARE(window->windowTitle(), QStringLiteral("Wendrel App"));
    QCOMPARE(window->size(), QSize(1280, 820));
    // menuWidget() only looks. menuBar() would create a menu bar when there is none, and
    // statusBar() a status bar, so neither can be used to show that they are absent.
    QVERIFY(window->menuWidget() == nullptr);
    QVERIFY(!window->findChild<QStatusBar *>());

    // Style sheets by label text. A label that is missing or worded differently yields an empty
    // style, so each lookup below checks the wording and the style together.
    QHash<QString, QString> styles;
    for (QLabel *label : window->findChildren<QLabel *>())
        styles.insert(label->text(), label->styleSheet());
    QCOMPARE(styles.value(QStringLiteral("香港求职招聘申请表")),
             QStringLiteral("font-size: 27px; font-weight: bold; color: #e6edf3;"));
    QCOMPARE(styles.value(QStringLiteral("Job Application Form \u2014 Hong Kong")),
             QStringLiteral("font-size: 11px; color: #8b949e; margin-top: -6px;"));
    QCOMPARE(styles.value(
                 QStringLiteral("提交后平台将为您24小时内匹配合适的公司，将会有专人与您取得联系，请留意电话或讯息。")),
             QStringLiteral("color: #e6edf3; font-size: 12px;"));
    QCOMPARE(
        styles.value(QStringLiteral("After submission, the platform will match suitable companies for you within 24 "
                                    "hours. Our staff will contact you personally \u2014 please keep an eye on "
                                    "calls or messages.")),
        QStringLiteral("color: #8b949e; font-size: 10px;"));
}

void TestMainWindow::noPrintingLibrariesUntilPrinting()
{
    if (hostSystem() == HostSystem::Windows)
        QSKIP("Windows prints through its own spooler, not CUPS");
    window->show();
    // Waits until the window is on the screen, so that libraries loaded only on showing it are
    // counted too.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // On Linux this lists every file mapped into the process, shared libraries with their paths.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        QSKIP("this system shows no map of a process's memory");
    const QByteArray mapped = maps.readAll();
    // Shows that the map does name loaded libraries; without this, the absence of CUPS would prove
    // nothing.
    QVERIFY(mapped.contains("libQt"));
    QVERIFY2(!mapped.contains("libcups"), "CUPS is loaded before anything was printed");
}

void TestMainWindow::gridPositions_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    // Group is the index into GROUPS; row and column count from 0 within that group's grid. Fields
    // fill two columns from left to right: dob is the fourth of its group, index 3, so row 3 / 2 =
    // 1 and column 3 % 2 = 1. The languages, group 5, fill three columns.
    struct Cell
    {
        const char *key;
        int group, row, column;
    };
    // clang-format off
    const Cell cells[] = {
        {"position", 0, 0, 0}, {"salary", 0, 0, 1}, {"available", 0, 1, 0},
        {"name_cn", 1, 0, 0}, {"name_en", 1, 0, 1}, {"gender", 1, 1, 0}, {"dob", 1, 1, 1},
        {"hkid", 1, 2, 0}, {"nationality", 1, 2, 1}, {"marital", 1, 3, 0},
        {"phone", 2, 0, 0}, {"email", 2, 0, 1}, {"address", 2, 1, 0},
        {"edu_level", 3, 0, 0}, {"school", 3, 0, 1}, {"major", 3, 1, 0}, {"grad_year", 3, 1, 1},
        {"company", 4, 0, 0}, {"job_title", 4, 0, 1}, {"work_period", 4, 1, 0}, {"duties", 4, 1, 1},
        {"lang_canto", 5, 0, 0}, {"lang_eng", 5, 0, 1}, {"lang_mandarin", 5, 0, 2},
        {"skills", 6, 0, 0}, {"remarks", 6, 0, 1},
    };
    // clang-format on
    for (const Cell &c : cells)
        QTest::newRow(c.key) << c.key << c.group << c.row << c.column;
}

void TestMainWindow::gridPositions()
{
    QFETCH(QString, key);
    QFETCH(int, group);
    QFETCH(int, row);
    QFETCH(int, column);

    const QList<QGroupBox *> boxes = window->findChildren<QGroupBox *>();
    QCOMPARE(boxes.size(), 7);
    // findChildren returns the boxes in the order they were added, which has to match GROUPS; the
    // title check below confirms it.
    QGroupBox *box = boxes[group];
    QCOMPARE(box->title(), GROUPS[group].title);
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    QVERIFY(grid);
    QCOMPARE(grid->horizontalSpacing(), 16);
    QCOMPARE(grid->verticalSpacing(), 10);

    // The grid does not hold the editor itself but the cell around it, which also contains the
    // label.
    QWidget *cell = window->findChild<QWidget *>(key)->parentWidget();
    const int index = grid->indexOf(cell);
    // indexOf gives -1 for a widget that is not in this grid, which means the field sits in
    // another group.
    QVERIFY(index >= 0);
    int r, c, rowSpan, columnSpan;
    grid->getItemPosition(index, &r, &c, &rowSpan, &columnSpan);
    QCOMPARE(r, row);
    QCOMPARE(c, column);
    QCOMPARE(grid->columnCount(), group == 5 ? 3 : 2);
}

void TestMainWindow::editors_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("height");
    // What _get returns on a new window: nothing for text, the first option for a combo box, today
    // for a date.
    QTest::addColumn<QString>("initial");
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    QTest::newRow("line") << "position"
                          << "QLineEdit" << 40 << "";
    QTest::newRow("short text") << "duties"
                                << "QTextEdit" << 40 << "";
    QTest::newRow("tall text skills") << "skills"
                                      << "QTextEdit" << 56 << "";
    QTest::newRow("tall text remarks") << "remarks"
                                       << "QTextEdit" << 56 << "";
    QTest::newRow("gender") << "gender"
                            << "QComboBox" << 40 << QString::fromUtf8("男 Male");
    QTest::newRow("marital") << "marital"
                             << "QComboBox" << 40 << QString::fromUtf8("单身 Single");
    QTest::newRow("education") << "edu_level"
                               << "QComboBox" << 40 << QString::fromUtf8("中学 Secondary");
    QTest::newRow("language") << "lang_eng"
                              << "QComboBox" << 40 << QString::fromUtf8("流利 Fluent");
    QTest::newRow("date available") << "available"
                                    << "QDateEdit" << 40 << today;
    QTest::newRow("date of birth") << "dob"
                                   << "QDateEdit" << 40 << today;
}

void TestMainWindow::editors()
{
    QFETCH(QString, key);
    QFETCH(QString, type);
    QFETCH(int, height);
    QFETCH(QString, initial);
    QWidget *w = window->findChild<QWidget *>(key);
    QVERIFY(w);
    // The class name is compared exactly; a qobject_cast would accept a subclass as well.
    QCOMPARE(QString(w->metaObject()->className()), type);
    // Equal minimum and maximum mean a fixed height, which the layout can neither stretch nor
    // squeeze.
    QCOMPARE(w->minimumHeight(), height);
    QCOMPARE(w->maximumHeight(), height);
    QCOMPARE(window->_get(key), initial);
    if (auto *line = qobject_cast<QLineEdit *>(w))
        QCOMPARE(line->placeholderText(), QStringLiteral("请输入"));
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        QVERIFY(!combo->isEditable());
        // The options come from the field's entry in ALL_FIELDS, so a dropped or doubled one shows
        // in the count.
        QCOMPARE(combo->count(), std::find_if(ALL_FIELDS.begin(), ALL_FIELDS.end(), [&](const FieldSpec &f) {
                                     return f.key == key;
                                 })->opts.size());
    }
    if (auto *date = qobject_cast<QDateEdit *>(w)) {
        QVERIFY(date->calendarPopup());
        QCOMPARE(date->displayFormat(), QStringLiteral("yyyy-MM-dd"));
    }
}

void TestMainWindow::asterisksOnRequiredLabelsOnly()
{
    // The markup put before a required label, with its trailing space. The labels are compared
    // with it character by character.
    const QString star = QStringLiteral("<span style=\"color:#f85149\">*</span> ");
    QStringList starred;
    int labels = 0;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        // Only field labels have a buddy, the editor they belong to; headings and notes are passed
        // over.
        if (label->buddy() == nullptr)
            continue;
        ++labels;
        QCOMPARE(label->styleSheet(), QStringLiteral("color: #e6edf3; font-size: 13px; font-weight: 600;"));
        // The buddy's object name leads back to the field, so each label is checked against the
        // text of its own editor.
        const FieldSpec &field = *std::find_if(ALL_FIELDS.begin(), ALL_FIELDS.end(), [&](const FieldSpec &f) {
            return f.key == label->buddy()->objectName();
        });
        // Only the asterisk needs markup; where the platform draws it alike, every other label is plain text.
        if (label->text().startsWith(star)) {
            QCOMPARE(label->textFormat(), Qt::RichText);
            // In rich text the label's own words have to be escaped, or a < or & in them would be
            // read as markup.
            QCOMPARE(label->text(), star + field.zh.toHtmlEscaped());
            starred << field.key;
        } else if (plainFieldLabels()) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->text(), field.zh);
        } else {
            QCOMPARE(label->textFormat(), Qt::RichText);
            QCOMPARE(label->text(), field.zh.toHtmlEscaped());
        }
    }
    // One label for each field in gridPositions_data: 3 + 7 + 3 + 4 + 4 + 3 + 2 = 26.
    QCOMPARE(labels, 26);
    // In form order. These are the six fields that clearResetsEveryField expects _validate to
    // report on an empty form.
    QCOMPARE(starred, QStringList({"position", "name_cn", "name_en", "hkid", "phone", "email"}));
    QCOMPARE(editor<QLineEdit>("position")->parentWidget()->findChildren<QLabel *>().first()->text(),
             star + QStringLiteral("申请职位"));
}

void TestMainWindow::onlyTheGroupsScroll()
{
    // Much too short for seven groups, so something has to scroll.
    window->resize(900, 300);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *scroll = window->findChild<QScrollArea *>();
    QVERIFY(scroll->widgetResizable());
    QCOMPARE(scroll->frameShape(), QFrame::NoFrame);
    QCOMPARE(scroll->widget()->findChildren<QGroupBox *>().size(), 7);
    QVERIFY(scroll->widget()->findChildren<QPushButton *>().isEmpty());
    // The content is taller than the part in view, so the form really is scrolled here and the
    // checks below mean something.
    QVERIFY(scroll->widget()->height() > scroll->viewport()->height());

    // Header, buttons and notes all stay inside the short window; the storage
    // notice shows only for a folder that cannot be written.
    for (QWidget *w : window->centralWidget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w == scroll || w->objectName() == "storageNotice")
            continue;
        // A direct child's geometry is in the central widget's coordinates. QRect's bottom is the
        // last row inside, so in a widget 300 high a child that ends flush has bottom 299 and
        // passes.
        QVERIFY2(w->geometry().bottom() < window->centralWidget()->height(), w->metaObject()->className());
        QVERIFY(w->isVisible());
    }
}

void TestMainWindow::buttons()
{
    QStringList texts, names;
    for (QPushButton *b : window->findChildren<QPushButton *>()) {
        texts << b->text();
        names << b->objectName();
    }
    // Only the first three buttons in creation order are fixed here; others may follow them.
    QCOMPARE(texts.mid(0, 3), QStringList({"提交", "导入简历", "清空"}));
    QCOMPARE(names.mid(0, 3), QStringList({"", "ghost", "ghost"}));
}

void TestMainWindow::calendarOpensStyled_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("date available") << "available";
    QTest::newRow("date of birth") << "dob";
}

// The pop-up calendar is built only when it is first opened, and must be
// styled by the time it shows.
void TestMainWindow::calendarOpensStyled()
{
    QFETCH(QString, key);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *date = editor<QDateEdit>(key);
    // The pop-up's button is the editor's right end.
    QTest::mouseClick(date, Qt::LeftButton, Qt::NoModifier, QPoint(date->width() - 6, date->height() / 2));

    // Asked for only after the click: calendarWidget() builds the calendar itself when there is
    // none yet, and the test would then not see the way a user opens it.
    QCalendarWidget *calendar = date->calendarWidget();
    QTRY_VERIFY(calendar->isVisible());
    QCOMPARE(calendar->headerTextFormat().background().color(), QColor(PANEL));
    QCOMPARE(calendar->headerTextFormat().foreground().color(), QColor(MUTED));
    QCOMPARE(calendar->weekdayTextFormat(Qt::Monday).foreground().color(), QColor(TEXT));
    // Sunday has a colour of its own, apart from the ordinary weekdays.
    QCOMPARE(calendar->weekdayTextFormat(Qt::Sunday).foreground().color(), QColor("#ff7b72"));
    // Closes the pop-up window around the calendar; closing the calendar alone would leave that
    // window open over the next test.
    calendar->window()->close();
}

void TestMainWindow::getTrims_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("value");
    QTest::newRow("spaces around a word") << "position"
                                          << "  Clerk  "
                                          << "Clerk";
    // An ideographic space in front, a no-break space and an em space behind: all count as white
    // space for Qt.
    QTest::newRow("ideographic and other Unicode spaces")
        << "name_cn" << QString::fromUtf8("\u3000陈大文\u00a0\u2003") << QString::fromUtf8("陈大文");
    // Only the ends are trimmed. The three line breaks between a and b stay, while the spaces and
    // breaks outside them go.
    QTest::newRow("blank lines inside text stay") << "duties"
                                                  << "\n  a\n\n\nb  \n\n"
                                                  << "a\n\n\nb";
    QTest::newRow("only white space") << "remarks" << QString::fromUtf8(" \t\u3000\n") << "";
}

void TestMainWindow::getTrims()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, value);
    window->_set(key, typed);
    QCOMPARE(window->_get(key), value);
    // The line editor still holds the text as typed: trimming happens on reading, so spaces do not
    // vanish under the user's cursor.
    if (auto *line = editor<QLineEdit>(key))
        QCOMPARE(line->text(), typed);
}

void TestMainWindow::setFollowsEditorKind_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("val");
    QTest::addColumn<QString>("expected");
    // A marker and not a value: the test replaces it with what the field held before the call.
    const QString before = "kept"; // marks "the previous value stays"
    QTest::newRow("combo exact option") << "gender" << QString::fromUtf8("女 Female") << QString::fromUtf8("女 Female");
    // A combo box takes only the full text of an option, so neither half of the label nor another
    // letter case selects anything.
    QTest::newRow("combo English word alone") << "gender"
                                              << "Female" << before;
    QTest::newRow("combo other case") << "gender" << QString::fromUtf8("女 female") << before;
    QTest::newRow("combo empty (null)") << "lang_eng"
                                        << "" << before;
    QTest::newRow("combo None is an ordinary option")
        << "lang_eng" << QString::fromUtf8("不懂 None") << QString::fromUtf8("不懂 None");
    QTest::newRow("date valid") << "dob"
                                << "1990-02-28"
                                << "1990-02-28";
    // The format is right but the day does not exist, so the date already there stays.
    QTest::newRow("date 30 February") << "dob"
                                      << "1990-02-30" << before;
    QTest::newRow("date other format") << "dob"
                                       << "28/02/1990" << before;
    QTest::newRow("date empty (null)") << "available"
                                       << "" << before;
    // Empty input differs by kind: text editors are emptied, while combo boxes and dates, which
    // have no empty state, keep their value.
    QTest::newRow("line empty (null) empties") << "school"
                                               << ""
                                               << "";
    QTest::newRow("text empty (null) empties") << "duties"
                                               << ""
                                               << "";
    // Both a CR LF pair and a lone CR come back as one line feed, so "a\r\nb\rc" is three lines.
    QTest::newRow("text CR LF lines") << "duties"
                                      << "a\r\nb\rc"
                                      << "a\nb\nc";
}

void TestMainWindow::setFollowsEditorKind()
{
    QFETCH(QString, key);
    QFETCH(QString, val);
    QFETCH(QString, expected);
    // Start every field from a known non-default value.
    window->_set("gender", QString::fromUtf8("男 Male"));
    window->_set("lang_eng", QString::fromUtf8("良好 Good"));
    window->_set("dob", "2000-01-31");
    window->_set("available", "2027-03-01");
    window->_set("school", "HKU");
    window->_set("duties", "typing");
    // Read back through _get, so that it compares in the same form as the result.
    const QString previous = window->_get(key);

    window->_set(key, val);
    QCOMPARE(window->_get(key), expected == "kept" ? previous : expected);
}

void TestMainWindow::setTextIsNeverMarkup_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    const QString markup = "<b>bold</b> <img src=\"/etc/passwd\"> &amp;";
    const QString image = "<img src=\"file:///etc/passwd\">";
    const QString document
        = "<!DOCTYPE html><html><body><img src=\"file:///etc/passwd\"><a href=\"x\">a</a></body></html>";
    // One multi-line and one single-line field, since the two kinds of editor take text in
    // different ways.
    for (const char *key : {"duties", "position"}) {
        QTest::addRow("%s, tags and entities", key) << key << markup;
        QTest::addRow("%s, a file image", key) << key << image;
        QTest::addRow("%s, a whole HTML document", key) << key << document;
        QTest::addRow("%s, a path", key) << key << "file:///etc/passwd";
    }
}

void TestMainWindow::setTextIsNeverMarkup()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    window->_set(key, value);
    QCOMPARE(window->_get(key), value);
    if (auto *line = editor<QLineEdit>(key))
        QCOMPARE(line->text(), value);
    if (auto *text = editor<QTextEdit>(key)) {
        // Text pasted by hand must come in plain too, not only text given to _set.
        QVERIFY(!text->acceptRichText());
        QCOMPARE(text->toPlainText(), value);
        // Painted, as a user would see it; an image would have been loaded by now.
        text->grab();
        QTextDocument *document = text->document();
        // None of the values has a line break, so plain text makes one block, and the loop below,
        // which walks the first block, sees all of it.
        QCOMPARE(document->blockCount(), 1);
        for (auto fragment = document->begin().begin(); !fragment.atEnd(); ++fragment) {
            QVERIFY(!fragment.fragment().charFormat().isImageFormat());
            QVERIFY(!fragment.fragment().charFormat().isAnchor());
        }
        // toHtml writes a typed < as &lt;, so a bare "<img" could come only from a real image in
        // the document.
        QVERIFY(!document->toHtml().contains("<img"));
    }
}

void TestMainWindow::unbreakableTextWrapsAnywhere_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("anywhere");
    QTest::newRow("ordinary words") << QString("word ").repeated(20000) << false;
    // 15,000 characters without a space, yet not unbreakable: a line may break between Chinese
    // characters, so the ordinary mode stays.
    QTest::newRow("long Chinese paragraph") << QString::fromUtf8("陈大文").repeated(5000) << false;
    QTest::newRow("one 200,000-character word") << QString(200000, 'x') << true;
    // The longest word decides, not the start of the text or its total length.
    QTest::newRow("a long word among short ones") << "short " + QString(5000, 'x') + " words" << true;
}

// Qt takes quadratic time to lay out such a word, which a file can hold.
void TestMainWindow::unbreakableTextWrapsAnywhere()
{
    QFETCH(QString, value);
    QFETCH(bool, anywhere);
    auto *remarks = editor<QTextEdit>("remarks");
    window->_set("remarks", value);
    // The first row ends in a space, which _get trims.
    QCOMPARE(window->_get("remarks"), value.trimmed());
    QCOMPARE(remarks->wordWrapMode(), anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    window->_clear();
    // The mode follows the current text: once the long word has gone, lines break between words
    // again.
    QCOMPARE(remarks->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void TestMainWindow::clearResetsEveryField()
{
    // Every field first gets a value that clearing has to change: the last option, a date long
    // past, or an x.
    for (const FieldSpec &f : ALL_FIELDS)
        window->_set(f.key, f.ftype == FieldKind::Combo  ? f.opts.last()
                            : f.ftype == FieldKind::Date ? QStringLiteral("1999-12-31")
                                                         : QStringLiteral("x"));
    window->_clear();
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    for (const FieldSpec &f : ALL_FIELDS) {
        const QString expected = f.ftype == FieldKind::Combo ? f.opts.first() : f.ftype == FieldKind::Date ? today : "";
        QCOMPARE(window->_get(f.key), expected);
    }
    // One entry for each required field, all of them empty after clearing.
    QCOMPARE(window->_validate().size(), 6);
    // Neither clearing nor validating shows a message by itself.
    QVERIFY(shown.isEmpty());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
