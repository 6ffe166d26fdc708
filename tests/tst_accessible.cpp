/*
 * Drives a real MainWindow with key presses and slot calls, then checks two outlets: the name,
 * description, value and relations that its widgets expose through QAccessible, and the sentences
 * that its Speech object announces. Qt Test runs init before each test row, so a row starts with a
 * fresh window on an empty folder, with hooks in place of message and question boxes. Tests that
 * type focus the editor first, act, and then read the result through of() and told(), or count
 * Speech::announced where silence or a single announcement matters.
 */
#include "ui/fieldmarks.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"
#include "ui/speech.h"

#include <QAccessible>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// What the window tells assistive technology through Qt's accessible
// interfaces, which AT-SPI on Linux and UI Automation on Windows both serve.
class TestAccessible : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void editorsNamedDescribedAndValued_data();
    void editorsNamedDescribedAndValued();
    void fieldTextsBelongToTheirEditor_data();
    void fieldTextsBelongToTheirEditor();
    void windowSaysWhatItIs();
    void separatorsAreSpoken_data();
    void separatorsAreSpoken();
    void aMarkIsDescribedAndTold();
    void undoIsToldWithTheNewValue_data();
    void undoIsToldWithTheNewValue();
    void clearAndChoicesAreTold();
    void marksWaitForTheMomentsThatMatter_data();
    void marksWaitForTheMomentsThatMatter();
    void aRunOfDateChangesIsToldOnce();
    void aRestoredDraftIsConfirmed();

private:
    // Looks an editor up by its field key, which is also its object name. Qt keeps the returned
    // interface in its own cache, so callers must not delete it, nor hold it after the window is
    // gone.
    QAccessibleInterface *of(const QString &key) const
    {
        return QAccessible::queryAccessibleInterface(window->findChild<QWidget *>(key));
    }
    QString told() const;
    void leave(QWidget *editor);

    // Declared before window, so that even without cleanup the window is destroyed first, while
    // its folder still exists.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainWindow> window;
};

namespace {

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// A date as it is told: with its weekday in both languages.
QString toldDate(const QDate &date)
{
    // The trailing space in the format parts date and weekday: 1990-02-28 gives "1990-02-28 星期三,
    // Wednesday". Both locales are named outright, so the system's language does not change the
    // expected text.
    return date.toString(QStringLiteral("yyyy-MM-dd ")) + QLocale(QLocale::Chinese).dayName(date.dayOfWeek())
           + QStringLiteral(", ") + QLocale::c().dayName(date.dayOfWeek());
}

} // namespace

void TestAccessible::init()
{
    dir = std::make_unique<QTemporaryDir>();
    Prompts::setMessageHook([](Prompts::Kind, const QString &, const QString &) {});
    // Answers each question with 0. Both hooks have to be set before the window is made, because
    // its constructor can already ask whether to restore a draft.
    Prompts::setAskHook([](const QString &, const QString &, const QList<Prompts::Choice> &) { return 0; });
    window = std::make_unique<MainWindow>(dir->path());
    window->show();
    window->activateWindow();
    // Key clicks and focus checks depend on an active window. If this fails, Qt Test skips the
    // test function for this row.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void TestAccessible::cleanup()
{
    // The window goes while the hooks are still set, so a box raised during its destruction would
    // not wait for a person.
    window.reset();
    Prompts::setMessageHook({});
    Prompts::setAskHook({});
}

// Lets pending events run, then returns the latest announcement. It cannot prove that nothing new
// was said, since an earlier sentence may be what it returns; tests of silence count signals
// instead.
QString TestAccessible::told() const
{
    // Announcements go out once the event loop turns.
    QCoreApplication::processEvents();
    return window->findChild<Speech *>()->lastAnnouncement();
}

// Moves on as a keyboard user does, which is what makes a field check its content. A failed
// QVERIFY here records the failure but returns only from this helper, so the calling test runs on.
void TestAccessible::leave(QWidget *editor)
{
    QTest::keyClick(editor, Qt::Key_Tab);
    QVERIFY(!editor->hasFocus());
}

void TestAccessible::editorsNamedDescribedAndValued_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // put in through _set
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("spokenValue"); // the interface's value text

    QTest::newRow("line, required") << "hkid"
                                    << "A123456(3)" << u8("香港身份证号码 HKID No.") << u8("必填 Required")
                                    << "A123456(3)";
    // Qt describes an optional line by its placeholder.
    QTest::newRow("line, optional") << "nationality" << u8("中国") << u8("国籍 Nationality") << u8("请输入")
                                    << u8("中国");
    // The expected description is already in spoken form: the arrow of the visible hint reads as
    // 改为, the run of full-width digits is announced once by 全角, and the halves are joined by a
    // comma.
    QTest::newRow("line with a full-width hint")
        << "phone" << u8("９１２３４５６７") << u8("联络电话 Contact No.")
        << u8("必填 Required, 请使用半角字符：全角 ９ １ ２ ３ ４ ５ ６ ７ 改为 9 1 2 3 4 5 6 7, Please use half-width "
              "characters")
        << u8("９１２３４５６７");
    QTest::newRow("text box") << "duties" << u8("文书") << u8("工作职责 Duties") << "" << u8("文书");
    // A drop-down describes itself by its value: Orca reads the description with the name.
    QTest::newRow("drop-down") << "gender" << u8("女 Female") << u8("性别 Gender") << u8("女 Female")
                               << u8("女 Female");
    QTest::newRow("date") << "dob"
                          << "1990-02-28" << u8("出生日期 Date of Birth") << ""
                          << "1990-02-28";
}

void TestAccessible::editorsNamedDescribedAndValued()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, spokenValue);

    window->_set(key, value);
    QAccessibleInterface *editor = of(key);
    QVERIFY(editor);
    // Screen readers take the name from the label; Qt 5 names a drop-down after its value.
    const auto labels = editor->relations(QAccessible::Label);
    // Exactly one label may name an editor; with a second one the spoken name would depend on
    // which a screen reader picks.
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->text(QAccessible::Name), name);
    if (editor->role() != QAccessible::ComboBox)
        QCOMPARE(editor->text(QAccessible::Name), name);
    QCOMPARE(editor->text(QAccessible::Description), description);
    // Editors with a text interface are read character by character range, as a screen reader
    // does; the others, such as the drop-down, give their value text.
    const QString shown = editor->textInterface()
                              ? editor->textInterface()->text(0, editor->textInterface()->characterCount())
                              : editor->text(QAccessible::Value);
    QCOMPARE(shown, spokenValue);
    // Orca reads a text's value up to the end of its last attribute run (a
    // date it reads from the spin button's value text).
    if (QAccessibleTextInterface *text
        = editor->role() == QAccessible::EditableText ? editor->textInterface() : nullptr) {
        // Asks for the attribute run that holds the last character. For "A123456(3)", 10
        // characters long, the offset is 9 and the run must end at 10; a smaller end would cut the
        // spoken value short. The offset is valid because every row sets a value that is not
        // empty.
        int start = -1, end = -1;
        text->attributes(text->characterCount() - 1, &start, &end);
        QCOMPARE(end, text->characterCount());
    }
}

void TestAccessible::fieldTextsBelongToTheirEditor_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("objectName"); // of the field's text; empty for the English label
    QTest::addColumn<int>("relation");       // how the editor stands to the text

    QTest::newRow("English label") << "name_en"
                                   << "" << int(QAccessible::Labelled);
    QTest::newRow("English label of a drop-down") << "gender"
                                                  << "" << int(QAccessible::Labelled);
    QTest::newRow("message line") << "email"
                                  << "fieldMessage" << int(QAccessible::Controlled);
}

void TestAccessible::fieldTextsBelongToTheirEditor()
{
    QFETCH(QString, key);
    QFETCH(QString, objectName);
    QFETCH(int, relation);

    QWidget *editor = window->findChild<QWidget *>(key);
    QLabel *text = nullptr;
    // Searches only the editor's own surroundings, since other fields have notes with the same
    // object names. An empty objectName in the row matches the note that was given none.
    for (auto *note : editor->parentWidget()->findChildren<FieldNote *>()) {
        if (note->objectName() == objectName)
            text = note;
    }
    QVERIFY(text);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(text);
    const auto relations = iface->relations();
    QCOMPARE(relations.size(), 1);
    // Comparing pointers is enough, because Qt hands out one cached interface per widget.
    QCOMPARE(relations.first().first, QAccessible::queryAccessibleInterface(editor));
    QCOMPARE(int(relations.first().second), relation);

    // The editor's own name comes from its Chinese label alone, which holds both languages.
    const auto labels = QAccessible::queryAccessibleInterface(editor)->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->text(QAccessible::Name), editor->accessibleName());
}

void TestAccessible::windowSaysWhatItIs()
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(window.get());
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Wendrel App"));
    QCOMPARE(iface->text(QAccessible::Description), u8("香港求职招聘申请表, Job Application Form — Hong Kong"));
    // Starts at a field known to lie in the section and climbs until a group box turns up.
    // Reaching the top without one leaves group null, which the check after the loop reports.
    auto *group = window->findChild<QWidget *>(QStringLiteral("name_cn"))->parentWidget();
    while (group && !qobject_cast<QGroupBox *>(group))
        group = group->parentWidget();
    QVERIFY(group);
    QCOMPARE(QAccessible::queryAccessibleInterface(group)->text(QAccessible::Name),
             u8("个人资料, Personal Particulars"));
}

void TestAccessible::separatorsAreSpoken_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("spoken");

    QTest::newRow("between the halves a pause")
        << u8("个人资料 · Personal Particulars") << u8("个人资料, Personal Particulars");
    // The word for the arrow follows the language of its half: 改为 where the half holds Chinese,
    // "becomes" where it does not, as the next row shows.
    QTest::newRow("arrow in Chinese")
        << u8("请去掉空格和连字符：9123-4567 → 91234567 · Please remove spaces and hyphens")
        << u8("请去掉空格和连字符：9123-4567 改为 91234567, Please remove spaces and hyphens");
    QTest::newRow("arrow in English") << u8("9123-4567 → 91234567") << u8("9123-4567 becomes 91234567");
    // Single spaces do not end a run, so ９ １ ＠ gets one 全角 in front instead of three.
    QTest::newRow("full-width forms named once a run")
        << u8("请使用半角字符：９ １ ＠ → 9 1 @ · Please use half-width characters")
        << u8("请使用半角字符：全角 ９ １ ＠ 改为 9 1 @, Please use half-width characters");
    // The half-width 3 ends the first run, so １２ and ａ are each announced.
    QTest::newRow("full-width inside a value") << u8("A１２3 ａ") << u8("A全角 １２3 全角 ａ");
    QTest::newRow("Chinese punctuation as it is") << u8("申请职位（Position Applied）为必填项，请核对：是否？")
                                                  << u8("申请职位（Position Applied）为必填项，请核对：是否？");
    // Full-width brackets inside a run neither end it nor start another: the ３ within them gets no
    // second 全角. Brackets among plain Chinese, as in the row above, get none at all.
    QTest::newRow("full-width in brackets") << u8("Ａ１２３４５６（３）") << u8("全角 Ａ１２３４５６（３）");
}

void TestAccessible::separatorsAreSpoken()
{
    QFETCH(QString, shown);
    QFETCH(QString, spoken);
    QCOMPARE(spokenForm(shown), spoken);
}

void TestAccessible::aMarkIsDescribedAndTold()
{
    auto *email = window->findChild<QLineEdit *>(QStringLiteral("email"));
    email->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(email->hasFocus());
    QTest::keyClicks(email, QStringLiteral("someone@"));
    leave(email);
    const QString description = of(QStringLiteral("email"))->text(QAccessible::Description);
    // The prefix "必填 Required, " takes 13 characters, so a length above 20 shows that a real
    // message follows it without fixing its wording here.
    QVERIFY2(description.startsWith(u8("必填 Required, ")) && description.size() > 20, qPrintable(description));
    // Cuts after the first comma and space, at index 11 + 2 = 13, leaving just the message. The
    // announcement must then carry the same words as the description.
    const QString message = description.mid(description.indexOf(u8(", ")) + 2);
    QCOMPARE(told(), u8("电邮地址 Email：") + message);

    // Clear empties the marked field from elsewhere: only Clear is told.
    window->_clear();
    // Compared whole, so an extra sentence about the emptied email field would fail the test.
    QCOMPARE(told(), u8("表单已清空, Form cleared"));
}

void TestAccessible::undoIsToldWithTheNewValue_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("leaveFirst");
    QTest::addColumn<QString>("told"); // how the announcement begins

    QTest::newRow("line, undone in it") << "name_en"
                                        << "Chan" << false
                                        << u8("已撤销：修改“英文姓名”, Undone. 英文姓名 Name in English：空, empty");
    // The cursor goes back into the field, and the value is told all the same.
    QTest::newRow("line, undone from the next field")
        << "name_en"
        << "Chan" << true << u8("已撤销：修改“英文姓名”, Undone. 英文姓名 Name in English：空, empty");
    // Back at today, the date's hint comes up with it.
    QTest::newRow("date") << "dob"
                          << "" << false
                          << u8("已撤销：修改“出生日期”, Undone. ") + toldDate(QDate::currentDate())
                                 + u8(". 出生日期 Date of Birth：出生日期是今天或以后的日期");
}

void TestAccessible::undoIsToldWithTheNewValue()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(bool, leaveFirst);
    // Hides the member function of the same name, hence this->told() below.
    QFETCH(QString, told);

    QWidget *editor = window->findChild<QWidget *>(key);
    editor->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(editor->hasFocus());
    // A date is changed by stepping its current section, so the date row leaves typed empty.
    if (auto *date = qobject_cast<QDateEdit *>(editor))
        QTest::keyClick(date, Qt::Key_Up);
    else
        QTest::keyClicks(editor, typed);
    const QString changed = window->_get(key);
    // What the change itself brought up (a date's hint) is told before the undo.
    this->told();
    if (leaveFirst)
        leave(editor);
    // Sent to whichever widget has the focus: after leave() that is the next field, and undo has
    // to reach back from there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    const QString heard = this->told();
    // Only the date row may go on after the expected beginning, since the rest of its hint
    // follows; the other rows must match to the end.
    QVERIFY2(heard.startsWith(told) && (key == QLatin1String("dob") || heard == told), qPrintable(heard));
    QVERIFY(window->_get(key) != changed);
    QVERIFY(editor->hasFocus());
}

void TestAccessible::clearAndChoicesAreTold()
{
    auto *gender = window->findChild<QComboBox *>(QStringLiteral("gender"));
    gender->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(gender->hasFocus());
    QTest::keyClick(gender, Qt::Key_Down);
    // Retried, as the announcement may need more than one turn of the event loop.
    QTRY_COMPARE(told(), u8("女 Female"));
    QCOMPARE(of(QStringLiteral("gender"))->text(QAccessible::Description), u8("女 Female"));
    window->_clear();
    // The drop-down still has the focus, and the value that Clear put back is told in the same
    // sentence as the clearing.
    QCOMPARE(told(), u8("表单已清空, Form cleared. 男 Male"));
    QCOMPARE(of(QStringLiteral("gender"))->text(QAccessible::Description), u8("男 Male"));
}

void TestAccessible::marksWaitForTheMomentsThatMatter_data()
{
    // In the two columns after this one, an empty text means that nothing may be announced at that
    // moment.
    QTest::addColumn<QString>("typed"); // into the phone, after a refused submit
    QTest::addColumn<QString>("afterPause");
    QTest::addColumn<QString>("onLeaving");

    const QString mark = u8("联络电话 Contact No.：联络电话格式不正确（香港 8 位号码，如 91234567）");
    // "9123" can still grow into a valid number, so the mark is held back until the field is left.
    // "9a" cannot, so it is told at the pause and not repeated on leaving.
    QTest::newRow("a number begun") << "9123" << QString() << mark;
    QTest::newRow("a letter no typing mends") << "9a" << mark << QString();
    QTest::newRow("the number whole") << "91234567" << u8("联络电话：已改正, Contact No.: corrected") << QString();
}

void TestAccessible::marksWaitForTheMomentsThatMatter()
{
    QFETCH(QString, typed);
    QFETCH(QString, afterPause);
    QFETCH(QString, onLeaving);

    // A pause of 50 ms lets the 150 ms wait below outlast it with room to spare.
    window->findChild<FieldMarks *>()->setTypingPause(50);
    QSignalSpy said(window->findChild<Speech *>(), &Speech::announced);
    window->_save(); // refused: the form is empty
    auto *phone = window->findChild<QLineEdit *>(QStringLiteral("phone"));
    phone->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(phone->hasFocus());
    // Flushes what the refused save and the focus change announce, so that the spy counts only
    // what typing causes.
    QCoreApplication::processEvents();
    said.clear();
    QTest::keyClicks(phone, typed);
    QTest::qWait(150);
    QCOMPARE(said.count(), afterPause.isEmpty() ? 0 : 1);
    // takeFirst also empties the spy, so the count after leaving starts from zero again.
    if (!afterPause.isEmpty())
        QCOMPARE(said.takeFirst().first().toString(), afterPause);
    leave(phone);
    QCoreApplication::processEvents();
    QCOMPARE(said.count(), onLeaving.isEmpty() ? 0 : 1);
    if (!onLeaving.isEmpty())
        QCOMPARE(said.first().first().toString(), onLeaving);
}

void TestAccessible::aRunOfDateChangesIsToldOnce()
{
    auto *dob = window->findChild<QDateEdit *>(QStringLiteral("dob"));
    dob->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(dob->hasFocus());
    QSignalSpy said(window->findChild<Speech *>(), &Speech::announced);
    // On the year: ten years back, under 15 from the first step.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(dob, Qt::Key_Down);
    // Each of the ten steps lands on a date with the under-15 hint, so telling every change would
    // give up to ten announcements. The text must name the date after the last step, not the
    // first.
    QTRY_COMPARE(said.count(), 1);
    QVERIFY2(said.first().first().toString().startsWith(toldDate(dob->date())
                                                        + u8(". 出生日期 Date of Birth：按此出生日期未满 15 岁")),
             qPrintable(said.first().first().toString()));
    // Waits on to catch a late second announcement, which the retried comparison above would miss
    // because it stops at the first.
    QTest::qWait(700);
    QCOMPARE(said.count(), 1);
}

void TestAccessible::aRestoredDraftIsConfirmed()
{
    // The first window is closed before the draft is written, so that only the new window finds
    // it, in the same folder.
    window.reset();
    QFile draft(QDir(dir->path()).filePath(QStringLiteral("hk_app_data.draft.json")));
    QVERIFY(draft.open(QIODevice::WriteOnly));
    draft.write(R"({"position": "Clerk"})");
    draft.close();
    window = std::make_unique<MainWindow>(dir->path()); // the question is answered: restore
    QCOMPARE(window->_get(QStringLiteral("position")), QStringLiteral("Clerk"));
    // Each retry calls told() again and so turns the event loop; contains() allows other words
    // around the confirmation.
    QTRY_VERIFY2(told().contains(u8("已恢复草稿, Draft restored")), qPrintable(told()));
}

// Creates the QApplication that widgets need before any test runs.
QTEST_MAIN(TestAccessible)
#include "tst_accessible.moc"
