#include "form/hints.h"
#include "form/hkidcheck.h"
#include "form/validation.h"
#include "ui/fieldmarks.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"
#include "ui/speech.h"
#include "ui/theme.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Failing fields marked where they stand, through the real widgets.
class TestFieldMarks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void refusalMarksWhatValidationNames_data();
    void refusalMarksWhatValidationNames();
    void leavingAField_data();
    void leavingAField();
    void aMarkGoesWhenTheValuePasses();
    void clearAndImportRemoveMarks_data();
    void clearAndImportRemoveMarks();
    void checkDigitHintNeverBlocks();
    void hintBesideTheRefusal_data();
    void hintBesideTheRefusal();
    void plausibilityHintsNeverBlock();
    void marksMoveNoEditor_data();
    void marksMoveNoEditor();
    void marksAreDrawnInTheirColours();

private:
    QLineEdit *line(const QString &key) const { return window->findChild<QLineEdit *>(key); }
    QLabel *messageLine(const QString &key) const;
    QString mark(const QString &key) const;
    QStringList markedKeys() const;
    /// The hints field key shows unmarked, and its accessible description then.
    QString hintNow(const QString &key, bool settled = true) const;
    QString unmarkedDescription(const FieldSpec &field, bool settled = true) const;
    void fillValid();
    void typeAndLeave(const QString &key, const QString &text);

    // Declared before the window so that it is destroyed after it: the folder must outlive the
    // window that works in it.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainWindow> window;
    // Holds the texts of warning boxes only, while titles collects the title of each message and
    // question, whatever its kind.
    QStringList warnings;
    QStringList titles;
};

namespace {

// The accessible description of a required field starts with these words; a message or hint
// follows after " · ".
const QString REQUIRED = QStringLiteral("必填 Required");

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

void TestFieldMarks::initTestCase()
{
    // The marks' colours and the message line's height come from the theme.
    applyTheme(*qApp);
}

void TestFieldMarks::init()
{
    dir = std::make_unique<QTemporaryDir>();
    warnings.clear();
    titles.clear();
    // The hooks go in before the window is made, so that a box raised during its construction is
    // recorded as well.
    Prompts::setMessageHook([this](Prompts::Kind kind, const QString &title, const QString &text) {
        titles << title;
        if (kind == Prompts::Kind::Warning)
            warnings << text;
    });
    // An empty name is what a cancelled save dialog returns, so an export that gets this far has
    // no file to write.
    Prompts::setSaveFileHook([](const QString &, const QString &, const QString &) { return QString(); });
    Prompts::setAskHook([this](const QString &title, const QString &, const QList<Prompts::Choice> &) {
        titles << title;
        return 0;
    });
    window = std::make_unique<MainWindow>(dir->path());
    window->show();
    window->activateWindow();
    // Keyboard focus is given only inside an active window, and the tests that type and leave a
    // field depend on it.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void TestFieldMarks::cleanup()
{
    // The window goes first, while the hooks are still set. They are then emptied because two of
    // them capture this test object.
    window.reset();
    Prompts::setMessageHook({});
    Prompts::setSaveFileHook({});
    Prompts::setAskHook({});
}

// The message labels share one object name, so a search from the window could return another
// field's label. Starting at the editor's parent keeps it to that field's own cell. The key must
// belong to an existing editor, since the result of the first lookup is used unchecked.
QLabel *TestFieldMarks::messageLine(const QString &key) const
{
    return window->findChild<QWidget *>(key)->parentWidget()->findChild<QLabel *>(
        QLatin1String(FieldMarks::MESSAGE_NAME));
}

QString TestFieldMarks::mark(const QString &key) const
{
    // A property that was never set reads as an invalid QVariant, which turns into an empty
    // string: unmarked.
    return window->findChild<QWidget *>(key)->property(FieldMarks::MARK_PROPERTY).toString();
}

// The keys come in the order of ALL_FIELDS, so comparing them with an expected list checks the
// order too.
QStringList TestFieldMarks::markedKeys() const
{
    QStringList keys;
    for (const FieldSpec &f : ALL_FIELDS) {
        if (!mark(f.key).isEmpty())
            keys << f.key;
    }
    return keys;
}

QString TestFieldMarks::hintNow(const QString &key, bool settled) const
{
    return hintOf(key, window->_get(key), QDate::currentDate(), settled);
}

QString TestFieldMarks::unmarkedDescription(const FieldSpec &field, bool settled) const
{
    // A drop-down describes itself by its value, for screen readers.
    if (field.ftype == FieldKind::Combo)
        return window->_get(field.key);
    QStringList parts;
    if (field.req)
        parts << REQUIRED;
    if (const QString hint = hintNow(field.key, settled); !hint.isEmpty())
        parts << hint;
    return spokenForm(parts.join(u8(" · ")));
}

void TestFieldMarks::fillValid()
{
    window->_set("position", "Clerk");
    window->_set("name_cn", u8("陈大文"));
    window->_set("name_en", "Chan Tai Man");
    window->_set("hkid", "A123456(3)");
    window->_set("phone", "91234567");
    window->_set("email", "tm.chan@example.com");
    window->_set("dob", "1990-02-28");
}

// Types into a field and tabs out, because marking happens on leaving the field. Focus by Tab
// selects the old text, so typed text replaces it, while an empty text leaves the value as it is.
// The keys are sent only once focus has arrived.
void TestFieldMarks::typeAndLeave(const QString &key, const QString &text)
{
    QLineEdit *editor = line(key);
    editor->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Tab);
    QVERIFY(!editor->hasFocus());
}

void TestFieldMarks::refusalMarksWhatValidationNames_data()
{
    QTest::addColumn<bool>("viaExport");
    QTest::addColumn<QStringList>("changes"); // key, value, key, value ... over a valid form

    // The key "*" means an untouched new form: both fillValid and the loop over the changes are
    // skipped.
    QTest::newRow("new form, submit") << false << QStringList{"*", ""};
    QTest::newRow("new form, export") << true << QStringList{"*", ""};
    QTest::newRow("formats, submit") << false << QStringList{"email", "a@b", "phone", "1234", "hkid", "A1234563"};
    // Two spaces count as a missing name, while the number with its +852 prefix is present but
    // badly formed.
    QTest::newRow("one missing, one bad, export") << true << QStringList{"name_en", "  ", "phone", "+85212345678"};
}

void TestFieldMarks::refusalMarksWhatValidationNames()
{
    QFETCH(bool, viaExport);
    QFETCH(QStringList, changes);
    if (changes.first() != "*")
        fillValid();
    for (int i = 0; i + 1 < changes.size() && changes[i] != "*"; i += 2)
        window->_set(changes[i], changes[i + 1]);
    const QList<FieldProblem> problems = findProblems([&](const QString &key) { return window->_get(key); });
    QVERIFY(!problems.isEmpty());

    viaExport ? window->_export_pdf() : window->_save();

    QStringList keys, messages;
    for (const FieldProblem &p : problems) {
        keys << p.key;
        messages << p.message;
    }
    QCOMPARE(markedKeys(), keys);
    QCOMPARE(warnings, QStringList(messages.join('\n'))); // the box is still shown, as before
    for (const FieldProblem &p : problems) {
        QCOMPARE(messageLine(p.key)->text(), p.message);
        QCOMPARE(window->findChild<QWidget *>(p.key)->accessibleDescription(),
                 spokenForm(REQUIRED + u8(" · ") + p.message));
        QCOMPARE(mark(p.key), p.key == keys.first() ? u8("first") : u8("error"));
    }
    for (const FieldSpec &f : ALL_FIELDS) {
        if (keys.contains(f.key))
            continue;
        QWidget *editor = window->findChild<QWidget *>(f.key);
        QCOMPARE(editor->accessibleDescription(), unmarkedDescription(f));
        if (QLabel *message = messageLine(f.key))
            QCOMPARE(message->text(), hintNow(f.key));
    }
}

void TestFieldMarks::leavingAField_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // empty: not marked

    QTest::newRow("bad e-mail") << "email"
                                << "tm.chan@" << u8("电邮地址格式不正确");
    QTest::newRow("bad phone") << "phone"
                               << "1234" << u8("联络电话格式不正确（香港 8 位号码，如 91234567）");
    QTest::newRow("bad identity card") << "hkid"
                                       << "A123" << u8("香港身份证格式不正确（如 A123456(3)）");
    QTest::newRow("good e-mail") << "email"
                                 << "tm.chan@example.com" << QString();
    // Leaving an empty required field is no error yet; it is first reported when a submit or
    // export is refused.
    QTest::newRow("empty required field") << "position" << QString() << QString();
    QTest::newRow("spaces in the e-mail count as empty") << "email"
                                                         << "   " << QString();
}

void TestFieldMarks::leavingAField()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QLineEdit *editor = line(key);
    editor->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClicks(editor, typed);
    QCOMPARE(markedKeys(), QStringList()); // no red while typing
    QTest::keyClick(editor, Qt::Key_Tab);

    QCOMPARE(markedKeys(), message.isEmpty() ? QStringList() : QStringList(key));
    QCOMPARE(messageLine(key)->text(), message);
    QCOMPARE(editor->accessibleDescription(),
             message.isEmpty() ? REQUIRED : spokenForm(REQUIRED + u8(" · ") + message));
    QVERIFY(titles.isEmpty()); // leaving a field shows no box
}

void TestFieldMarks::aMarkGoesWhenTheValuePasses()
{
    typeAndLeave("email", "tm.chan@example");
    QCOMPARE(markedKeys(), QStringList("email"));

    QLineEdit *email = line("email");
    email->setFocus(Qt::TabFocusReason);
    QTest::keyClick(email, Qt::Key_End); // Tab focus selects the whole text
    QTest::keyClicks(email, ".h");
    QCOMPARE(markedKeys(), QStringList()); // at once, without leaving the field
    QCOMPARE(messageLine("email")->text(), QString());
    QCOMPARE(email->accessibleDescription(), REQUIRED);

    // Broken again while typing: no new mark until the field is left.
    QTest::keyClick(email, Qt::Key_Backspace);
    QTest::keyClick(email, Qt::Key_Backspace);
    QCOMPARE(markedKeys(), QStringList());
    QTest::keyClick(email, Qt::Key_Tab);
    QCOMPARE(markedKeys(), QStringList("email"));

    // A required field marked by a refusal: its message follows the value.
    window->_save();
    // Position stands before the e-mail in the form, so it takes the "first" mark even though the
    // e-mail was marked earlier.
    QCOMPARE(mark("position"), u8("first"));
    QCOMPARE(mark("email"), u8("error"));
    QLineEdit *position = line("position");
    position->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(position, "C");
    QCOMPARE(mark("position"), QString());
    QCOMPARE(mark("name_cn"), u8("first")); // the strongest mark moves on to the next fix
    // After a refusal, emptying a required field and leaving it marks it again.
    QTest::keyClick(position, Qt::Key_Backspace);
    QTest::keyClick(position, Qt::Key_Tab);
    QCOMPARE(messageLine("position")->text(), u8("申请职位（Position Applied）为必填项"));
}

void TestFieldMarks::clearAndImportRemoveMarks_data()
{
    QTest::addColumn<bool>("import");
    QTest::newRow("clear") << false;
    QTest::newRow("import") << true;
}

void TestFieldMarks::clearAndImportRemoveMarks()
{
    QFETCH(bool, import);
    if (import) {
        fillValid();
        window->_save();
        QCOMPARE(titles, QStringList(u8("已提交")));
        window->_set("email", "");
        window->_set("phone", "1");
    }
    window->_save();
    QVERIFY(!markedKeys().isEmpty());

    import ? window->_load() : window->_clear();
    QCOMPARE(markedKeys(), QStringList());
    for (const FieldSpec &f : ALL_FIELDS) {
        // Cleared, the form is new again: its dates' hints wait for a change.
        if (QLabel *message = messageLine(f.key))
            QCOMPARE(message->text(), hintNow(f.key, import));
        QCOMPARE(window->findChild<QWidget *>(f.key)->accessibleDescription(), unmarkedDescription(f, import));
    }
    // A fresh start: an empty required field left behind is not marked again.
    line("name_en")->clear();
    typeAndLeave("name_en", QString());
    QCOMPARE(markedKeys(), QStringList());
}

void TestFieldMarks::checkDigitHintNeverBlocks()
{
    fillValid();
    line("hkid")->clear();
    typeAndLeave("hkid", "A123456(4)");
    const QString hint = u8(HKID_CHECK_DIGIT_HINT);
    QCOMPARE(messageLine("hkid")->text(), hint);
    QCOMPARE(messageLine("hkid")->property("tone").toString(), u8("hint"));
    QCOMPARE(mark("hkid"), QString());
    QCOMPARE(line("hkid")->accessibleDescription(), spokenForm(REQUIRED + u8(" · ") + hint));

    window->_save();
    QCOMPARE(titles, QStringList(u8("已提交")));
    QCOMPARE(markedKeys(), QStringList());

    window->_set("hkid", "A123456(3)");
    QCOMPARE(messageLine("hkid")->text(), QString());
    QCOMPARE(line("hkid")->accessibleDescription(), REQUIRED);
}

void TestFieldMarks::hintBesideTheRefusal_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("problem");

    const QString badHkid = u8("香港身份证格式不正确（如 A123456(3)）");
    const QString badPhone = u8("联络电话格式不正确（香港 8 位号码，如 91234567）");
    QTest::newRow("identity card, full-width brackets")
        << "hkid" << u8("A123456（3）") << u8("请使用半角字符：（ ） → ( ) · Please use half-width characters")
        << badHkid;
    QTest::newRow("phone, a space inside")
        << "phone"
        << "9123 4567" << u8("请去掉空格和连字符：9123 4567 → 91234567 · Please remove spaces and hyphens") << badPhone;
    // Both faults are named in one hint: the digits are made half-width and the space dropped,
    // which gives the eight digits 91234567.
    QTest::newRow("phone, full-width digits and a space")
        << "phone" << u8("９１２３ ４５６７")
        << u8("请使用半角字符，并去掉空格和连字符：９１２３ ４５６７ → 91234567 · Please use half-width characters and "
              "remove spaces and hyphens")
        << badPhone;
}

// The hint shows while the value is typed; once refused, the message stays
// as it was and the hint follows it. The value is never changed for the user.
void TestFieldMarks::hintBesideTheRefusal()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, hint);
    QFETCH(QString, problem);
    fillValid();
    QLineEdit *editor = line(key);
    editor->clear();
    editor->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(editor->hasFocus());
    // As a Chinese input method hands its text over.
    QInputMethodEvent commit;
    commit.setCommitString(typed);
    QApplication::sendEvent(editor, &commit);
    QCOMPARE(messageLine(key)->text(), hint);
    QCOMPARE(messageLine(key)->property("tone").toString(), u8("hint"));
    QCOMPARE(mark(key), QString());

    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(mark(key), u8("first"));
    QCOMPARE(messageLine(key)->text(), problem + u8(" · ") + hint);
    QCOMPARE(editor->accessibleDescription(), spokenForm(REQUIRED + u8(" · ") + problem + u8(" · ") + hint));

    window->_save();
    QCOMPARE(warnings, QStringList{problem});
    QCOMPARE(window->_get(key), typed);
}

// Unlikely dates and years get their hint once the field has changed, as of
// the day the marks are told; they never stop a submit and change no value.
void TestFieldMarks::plausibilityHintsNeverBlock()
{
    // A new form's date of birth is today's, which nobody has given yet.
    QCOMPARE(messageLine("dob")->text(), QString());
    QCOMPARE(messageLine("dob")->property("tone").toString(), QString());

    window->findChild<FieldMarks *>()->setToday([] { return QDate(2026, 12, 21); });
    fillValid();
    window->_set("dob", "1234-05-06");
    window->_set("available", "2026-12-20");
    window->_set("grad_year", "1900");
    const QString old
        = u8("按此出生日期已超过 100 岁，请核对 · By this date of birth you are over 100; please check it");
    QCOMPARE(messageLine("dob")->text(), old);
    QCOMPARE(window->findChild<QWidget *>("dob")->accessibleDescription(), spokenForm(old));
    QCOMPARE(messageLine("available")->text(),
             u8("可到职日期早于今天，请核对 · The date available is before today; please check it"));
    QCOMPARE(messageLine("grad_year")->text(), u8("毕业年份应为 1950 至 2032 年之间的四位数字 · The year of graduation "
                                                  "should be a four-digit year from 1950 to 2032"));

    // Asked about the date of birth once; the fixture's answer, the first, goes back to it.
    window->_save();
    QCOMPARE(titles, QStringList(u8("请核对出生日期")));
    QVERIFY(window->findChild<QWidget *>("dob")->hasFocus());
    Prompts::setAskHook([this](const QString &title, const QString &, const QList<Prompts::Choice> &) {
        titles << title;
        return 1;
    });
    titles.clear();
    window->_save();
    QCOMPARE(titles, QStringList(u8("请核对出生日期")) << u8("已提交"));
    QCOMPARE(markedKeys(), QStringList());
    QCOMPARE(messageLine("dob")->text(), old);
    QCOMPARE(window->_get("dob"), u8("1234-05-06"));
    QCOMPARE(window->_get("grad_year"), u8("1900"));

    window->_set("dob", "1990-05-17");
    window->_set("grad_year", "2014");
    QCOMPARE(messageLine("dob")->text(), QString());
    QCOMPARE(messageLine("grad_year")->text(), QString());
    QCOMPARE(messageLine("grad_year")->property("tone").toString(), QString());
}

void TestFieldMarks::marksMoveNoEditor_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("mustWrap"); // the hints are longer than a column
    QTest::newRow("full width") << 1280 << false;
    QTest::newRow("1366 x 768") << 1366 << false;
    // Narrow columns: a message longer than its cell wraps, read whole.
    QTest::newRow("narrow") << 560 << true;
    QTest::newRow("narrower than the form, which scrolls sideways") << 400 << true;
}

void TestFieldMarks::marksMoveNoEditor()
{
    QFETCH(int, width);
    QFETCH(bool, mustWrap);
    window->resize(width, 768);
    QWidget *body = window->findChild<QScrollArea *>("formScroll")->widget();
    const auto geometries = [&] {
        QTest::qWait(50); // let the layouts settle: a wrapped message passes its height up in steps
        QList<QRect> all;
        for (const FieldSpec &f : ALL_FIELDS) {
            QWidget *editor = window->findChild<QWidget *>(f.key);
            all << QRect(editor->mapTo(body, QPoint(0, 0)), editor->size());
        }
        return all;
    };
    // Every message and hint whole inside its cell, nothing cut at the column's
    // edge; one that fits on a line takes only the line kept for it.
    int wrapped = 0;
    const auto readWhole = [&] {
        wrapped = 0;
        for (const FieldSpec &f : ALL_FIELDS) {
            QLabel *message = messageLine(f.key);
            if (!message || message->text().isEmpty())
                continue;
            QWidget *editor = window->findChild<QWidget *>(f.key);
            const QRect inside = message->contentsRect();
            const QRect text = message->fontMetrics().boundingRect(QRect(0, 0, inside.width(), 100000),
                                                                   Qt::TextWordWrap, message->text());
            QVERIFY2(inside.height() >= text.height(), qPrintable(f.key));
            QVERIFY2(message->geometry().right() <= editor->geometry().right(), qPrintable(f.key));
            QVERIFY2(message->geometry().bottom() < message->parentWidget()->height(), qPrintable(f.key));
            // On one line as the label wraps it, or on several: as high as in an unbounded width, or higher.
            const int oneLine = message->fontMetrics()
                                    .boundingRect(QRect(0, 0, 100000, 100000), Qt::TextWordWrap, message->text())
                                    .height();
            if (text.height() <= oneLine && !message->text().contains('\n'))
                QVERIFY2(message->height() < 2 * oneLine, qPrintable(f.key));
            else
                ++wrapped;
        }
    };
    // A date of birth given, so that only the marks and the hints of the fill come and go.
    window->_set("dob", "1990-02-28");
    const QList<QRect> before = geometries();
    // A neighbour in the row of a message line keeps its editor level with the others.
    const auto level = [&](const char *a, const char *b) {
        QCOMPARE(line(a)->mapTo(body, QPoint()).y(), line(b)->mapTo(body, QPoint()).y());
    };
    level("nationality", "hkid");

    window->_save();
    QCOMPARE(markedKeys().size(), 6);
    const QList<QRect> marked = geometries();
    readWhole();
    if (QTest::currentTestFailed())
        return;
    if (wrapped == 0)
        QCOMPARE(marked, before);
    level("nationality", "hkid");

    fillValid();
    window->_set("hkid", "A123456(4)");
    window->_set("phone", "9123 4567");
    QCOMPARE(markedKeys(), QStringList());
    QCOMPARE(messageLine("hkid")->text(), u8(HKID_CHECK_DIGIT_HINT));
    const QList<QRect> hinted = geometries();
    readWhole();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!mustWrap || wrapped > 0);
    if (wrapped == 0)
        QCOMPARE(hinted, before);
    level("email", "phone");
    level("nationality", "hkid");

    // The message and the hint together may take two lines even in a wide column.
    window->_save();
    QCOMPARE(markedKeys(), QStringList("phone"));
    geometries();
    readWhole();
    if (QTest::currentTestFailed())
        return;
    level("email", "phone");

    fillValid();
    QCOMPARE(markedKeys(), QStringList());
    QCOMPARE(geometries(), before);
}

void TestFieldMarks::marksAreDrawnInTheirColours()
{
    // With this field filled, the "first" mark falls on name_cn, and position serves below as the
    // unmarked field to compare with.
    window->_set("position", "Clerk");
    window->_save();
    QCOMPARE(mark("name_cn"), u8("first"));
    QCOMPARE(mark("name_en"), u8("error"));
    const QColor red(0xf8, 0x51, 0x49);
    // The strongest mark is a bar at the left edge; a plain one a 1 px border.
    const QImage first = line("name_cn")->grab().toImage();
    const QImage plain = line("name_en")->grab().toImage();
    // The grabbed image is in device pixels. At a ratio of 2, the point 3 px from the left edge is
    // column 6; it lies within the bar of the first field but past the 1 px border of a plain one.
    const qreal dpr = first.devicePixelRatio();
    QCOMPARE(first.pixelColor(int(3 * dpr), first.height() / 2), red);
    QCOMPARE(plain.pixelColor(0, plain.height() / 2), red);
    QVERIFY(plain.pixelColor(int(3 * dpr), plain.height() / 2) != red);
    const QImage unmarked = line("position")->grab().toImage();
    QVERIFY(unmarked.pixelColor(0, unmarked.height() / 2) != red);

    QLabel *message = messageLine("name_cn");
    // Asks for the palette entry the label uses for its text, which avoids searching a grabbed
    // image for pixels of thin, smoothed letters.
    QCOMPARE(message->palette().color(message->foregroundRole()), red);
    window->_set("hkid", "A123456(4)");
    QLabel *hint = messageLine("hkid");
    QCOMPARE(hint->palette().color(hint->foregroundRole()), QColor(0xd2, 0x99, 0x22));
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestFieldMarks)
#include "tst_fieldmarks.moc"
