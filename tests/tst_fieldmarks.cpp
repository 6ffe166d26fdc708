#include "form/hkidcheck.h"
#include "form/validation.h"
#include "ui/fieldmarks.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"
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
    void fullWidthHintBesideTheRefusal();
    void marksMoveNoEditor_data();
    void marksMoveNoEditor();
    void marksAreDrawnInTheirColours();

private:
    QLineEdit *line(const QString &key) const { return window->findChild<QLineEdit *>(key); }
    QLabel *messageLine(const QString &key) const;
    QString mark(const QString &key) const;
    /// A drop-down describes itself by its value (for screen readers); others carry only "required".
    QString unmarkedDescription(const FieldSpec &f) const;
    QStringList markedKeys() const;
    void fillValid();
    void typeAndLeave(const QString &key, const QString &text);

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainWindow> window;
    QStringList warnings;
    QStringList titles;
};

namespace {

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
    Prompts::setMessageHook([this](Prompts::Kind kind, const QString &title, const QString &text) {
        titles << title;
        if (kind == Prompts::Kind::Warning)
            warnings << text;
    });
    Prompts::setSaveFileHook([](const QString &, const QString &, const QString &) { return QString(); });
    Prompts::setAskHook([this](const QString &title, const QString &, const QList<Prompts::Choice> &) {
        titles << title;
        return 0;
    });
    window = std::make_unique<MainWindow>(dir->path());
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void TestFieldMarks::cleanup()
{
    window.reset();
    Prompts::setMessageHook({});
    Prompts::setSaveFileHook({});
    Prompts::setAskHook({});
}

QLabel *TestFieldMarks::messageLine(const QString &key) const
{
    return window->findChild<QWidget *>(key)->parentWidget()->findChild<QLabel *>(
        QLatin1String(FieldMarks::MESSAGE_NAME));
}

QString TestFieldMarks::unmarkedDescription(const FieldSpec &f) const
{
    if (f.ftype == FieldKind::Combo)
        return window->_get(f.key);
    return f.req ? REQUIRED : QString();
}

QString TestFieldMarks::mark(const QString &key) const
{
    return window->findChild<QWidget *>(key)->property(FieldMarks::MARK_PROPERTY).toString();
}

QStringList TestFieldMarks::markedKeys() const
{
    QStringList keys;
    for (const FieldSpec &f : ALL_FIELDS) {
        if (!mark(f.key).isEmpty())
            keys << f.key;
    }
    return keys;
}

void TestFieldMarks::fillValid()
{
    window->_set("position", "Clerk");
    window->_set("name_cn", u8("陈大文"));
    window->_set("name_en", "Chan Tai Man");
    window->_set("hkid", "A123456(3)");
    window->_set("phone", "91234567");
    window->_set("email", "tm.chan@example.com");
}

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

    QTest::newRow("new form, submit") << false << QStringList{"*", ""};
    QTest::newRow("new form, export") << true << QStringList{"*", ""};
    QTest::newRow("formats, submit") << false << QStringList{"email", "a@b", "phone", "1234", "hkid", "A1234563"};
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
        QCOMPARE(window->findChild<QWidget *>(p.key)->accessibleDescription(), REQUIRED + u8(" · ") + p.message);
        QCOMPARE(mark(p.key), p.key == keys.first() ? u8("first") : u8("error"));
    }
    for (const FieldSpec &f : ALL_FIELDS) {
        if (keys.contains(f.key))
            continue;
        QWidget *editor = window->findChild<QWidget *>(f.key);
        QCOMPARE(editor->accessibleDescription(), unmarkedDescription(f));
        if (QLabel *message = messageLine(f.key))
            QCOMPARE(message->text(), QString());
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
    QCOMPARE(editor->accessibleDescription(), message.isEmpty() ? REQUIRED : REQUIRED + u8(" · ") + message);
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
        if (QLabel *message = messageLine(f.key))
            QCOMPARE(message->text(), QString());
        QCOMPARE(window->findChild<QWidget *>(f.key)->accessibleDescription(), unmarkedDescription(f));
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
    QCOMPARE(line("hkid")->accessibleDescription(), REQUIRED + u8(" · ") + hint);

    window->_save();
    QCOMPARE(titles, QStringList(u8("已提交")));
    QCOMPARE(markedKeys(), QStringList());

    window->_set("hkid", "A123456(3)");
    QCOMPARE(messageLine("hkid")->text(), QString());
    QCOMPARE(line("hkid")->accessibleDescription(), REQUIRED);
}

// The hint shows while the value is typed; once refused, the message stays
// as it was and the hint follows it. The value is never changed for the user.
void TestFieldMarks::fullWidthHintBesideTheRefusal()
{
    fillValid();
    line("hkid")->clear();
    const QString typed = u8("A123456（3）");
    const QString hint = u8("请使用半角字符：（ ） → ( ) · Please use half-width characters");
    const QString problem = u8("香港身份证格式不正确（如 A123456(3)）");
    QLineEdit *hkid = line("hkid");
    hkid->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(hkid->hasFocus());
    // As a Chinese input method hands its text over.
    QInputMethodEvent commit;
    commit.setCommitString(typed);
    QApplication::sendEvent(hkid, &commit);
    QCOMPARE(messageLine("hkid")->text(), hint);
    QCOMPARE(messageLine("hkid")->property("tone").toString(), u8("hint"));
    QCOMPARE(mark("hkid"), QString());

    QTest::keyClick(hkid, Qt::Key_Tab);
    QCOMPARE(mark("hkid"), u8("first"));
    QCOMPARE(messageLine("hkid")->text(), problem + u8(" · ") + hint);
    QCOMPARE(hkid->accessibleDescription(), REQUIRED + u8(" · ") + problem + u8(" · ") + hint);

    window->_save();
    QCOMPARE(warnings, QStringList{problem});
    QCOMPARE(window->_get("hkid"), typed);
}

void TestFieldMarks::marksMoveNoEditor_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("full width") << 1280;
    // Narrow columns: a message longer than its cell must not wrap into a second line.
    QTest::newRow("narrow") << 560;
}

void TestFieldMarks::marksMoveNoEditor()
{
    QFETCH(int, width);
    window->resize(width, 820);
    QWidget *body = window->findChild<QScrollArea *>("formScroll")->widget();
    const auto geometries = [&] {
        QApplication::processEvents(); // let the layouts settle
        QList<QRect> all;
        for (const FieldSpec &f : ALL_FIELDS) {
            QWidget *editor = window->findChild<QWidget *>(f.key);
            all << QRect(editor->mapTo(body, QPoint(0, 0)), editor->size());
        }
        return all;
    };
    const QList<QRect> before = geometries();
    // A neighbour in the row of a message line keeps its editor level with the others.
    QCOMPARE(line("nationality")->mapTo(body, QPoint()).y(), line("hkid")->mapTo(body, QPoint()).y());

    window->_save();
    QCOMPARE(markedKeys().size(), 6);
    QCOMPARE(geometries(), before);

    window->_set("hkid", "A123456(4)");
    QCOMPARE(messageLine("hkid")->text(), u8(HKID_CHECK_DIGIT_HINT));
    QCOMPARE(geometries(), before);

    fillValid();
    QCOMPARE(markedKeys(), QStringList());
    QCOMPARE(geometries(), before);
}

void TestFieldMarks::marksAreDrawnInTheirColours()
{
    window->_set("position", "Clerk");
    window->_save();
    QCOMPARE(mark("name_cn"), u8("first"));
    QCOMPARE(mark("name_en"), u8("error"));
    const QColor red(0xf8, 0x51, 0x49);
    // The strongest mark is a bar at the left edge; a plain one a 1 px border.
    const QImage first = line("name_cn")->grab().toImage();
    const QImage plain = line("name_en")->grab().toImage();
    const qreal dpr = first.devicePixelRatio();
    QCOMPARE(first.pixelColor(int(3 * dpr), first.height() / 2), red);
    QCOMPARE(plain.pixelColor(0, plain.height() / 2), red);
    QVERIFY(plain.pixelColor(int(3 * dpr), plain.height() / 2) != red);
    const QImage unmarked = line("position")->grab().toImage();
    QVERIFY(unmarked.pixelColor(0, unmarked.height() / 2) != red);

    QLabel *message = messageLine("name_cn");
    QCOMPARE(message->palette().color(message->foregroundRole()), red);
    window->_set("hkid", "A123456(4)");
    QLabel *hint = messageLine("hkid");
    QCOMPARE(hint->palette().color(hint->foregroundRole()), QColor(0xd2, 0x99, 0x22));
}

QTEST_MAIN(TestFieldMarks)
#include "tst_fieldmarks.moc"
