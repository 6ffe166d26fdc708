/*
 * Drives the real main window through its editors, buttons, menus and close event, then checks the
 * form, the data file, the draft and the questions that came up. init() gives each test row a
 * fresh temporary folder and hooks the prompts, so that messages land in shown, questions in
 * asked, and replies come from the answers queue. A test therefore queues its answers before the
 * action that asks, and afterwards compares those lists with the editors' contents and the file's
 * bytes. Files a window should find at start have to be written before newWindow(). cleanup() also
 * checks that the questions were worded in both languages.
 */
#include "modalwatchdog.h"
#include "storage/datafile.h"
#include "storage/workmodel.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>
#include <qtestspontaneevent.h>

#include <memory>

namespace {

// One Han character is enough, so a mixed label such as "取消 Cancel" counts as Chinese. A text with
// no characters does not.
bool hasChinese(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Han; });
}

} // namespace

// The applicant's answers change only by their own hand: the wheel, closing,
// import, clear and undo, a data file changed elsewhere, refused submits and
// the date range, all through the real widgets.
Q_DECLARE_METATYPE(Prompts::Choice)

class TestFormChanges : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void wheelOverAnEditor_data();
    void wheelOverAnEditor();
    void closing_data();
    void closing();
    void importAsksBeforeReplacingTyping_data();
    void importAsksBeforeReplacingTyping();
    void undoLastsThroughTyping_data();
    void undoLastsThroughTyping();
    void everyEditorKindCountsAsAChange_data();
    void everyEditorKindCountsAsAChange();
    void cancelledImportChangesNothing();
    void draftAtStart_data();
    void draftAtStart();
    void sessionEnd_data();
    void sessionEnd();
    void secondWindowOnTheSameFolder();
    void damagedFileIsNotReplacedSilently();
    void refusedActionShowsTheFirstField_data();
    void refusedActionShowsTheFirstField();
    void datesLoadExactly_data();
    void datesLoadExactly();
    void askOnARealBox_data();
    void askOnARealBox();
    void textFromAnInputMethod_data();
    void textFromAnInputMethod();

private:
    // One question as the ask hook received it. choices and roles run in parallel, and the number
    // the hook returns is an index into both.
    struct Asked
    {
        QString title, text;
        QStringList choices;
        QList<Prompts::Role> roles;
    };
    // The caller owns the window. Most tests move it into the member below, so that cleanup()
    // destroys it even after a failed check has left the test early.
    std::unique_ptr<MainWindow> newWindow();
    void fillValid(MainWindow &w);
    void writeFile(const QByteArray &bytes);
    QByteArray fileBytes() const;
    QPushButton *button(MainWindow &w, const QString &text) const;
    QStringList contents(MainWindow &w) const;
    QHash<QString, QString> form(int which) const;

    // The window works on files in this folder, so the folder has to outlive it. Members are
    // destroyed in reverse order, hence this one stands before window.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainWindow> window;
    // Only the titles of the messages, in the order they came. Tests that save as part of their
    // setup clear the list before the part they check.
    QStringList shown;
    QList<Asked> asked;
    QStringList oneLanguage; // questions or buttons asked in Chinese alone
    QList<int> answers;      // taken in turn; a question with none left fails the test
};

// QtTest runs this before each data row, not just once for each test function, so nothing carries
// over from one row to the next.
void TestFormChanges::init()
{
    // The assignment deletes the previous row's folder, which is why cleanup() has to let go of
    // the window first.
    dir = std::make_unique<QTemporaryDir>();
    shown.clear();
    asked.clear();
    oneLanguage.clear();
    answers.clear();
    Prompts::setMessageHook([this](Prompts::Kind, const QString &title, const QString &) { shown << title; });
    // Stands in for the question box and returns an index into choices, as a click on that choice
    // would. With three choices, a queued 2 picks the last one.
    Prompts::setAskHook([this](const QString &title, const QString &text, const QList<Prompts::Choice> &choices) {
        QStringList texts;
        QList<Prompts::Role> roles;
        for (const Prompts::Choice &c : choices) {
            texts << c.text;
            roles << c.role;
            // The English half must be there and must be free of Chinese. A choice with c.en left
            // out is reported under the question's title.
            if (c.en.isEmpty() || hasChinese(c.en))
                oneLanguage << title + ": " + c.text;
        }
        // The Chinese text, then the English on the last line, as the notices are.
        if (!hasChinese(text.section('\n', 0, 0)) || hasChinese(text.section('\n', -1)))
            oneLanguage << title + ": " + text;
        // Recorded before the queue is looked at, so a question nobody expected still shows in
        // asked.size().
        asked.append({title, text, texts, roles});
        // With nothing queued, the last choice is returned so that the code under test can go on,
        // for example index 1 of two choices.
        if (answers.isEmpty()) {
            qWarning("unexpected question %s", qPrintable(title));
            return int(choices.size()) - 1;
        }
        return answers.takeFirst();
    });
    Prompts::setSaveFileHook([](const QString &, const QString &, const QString &) { return QString(); });
}

// The window goes while the hooks are still set, so a prompt raised during its destruction would
// reach them and not open a box that waits for a user.
void TestFormChanges::cleanup()
{
    QCOMPARE(oneLanguage, QStringList());
    window.reset();
    Prompts::setMessageHook({});
    Prompts::setAskHook({});
    Prompts::setSaveFileHook({});
}

std::unique_ptr<MainWindow> TestFormChanges::newWindow()
{
    auto w = std::make_unique<MainWindow>(dir->path());
    // The height is kept small so that the form is taller than its viewport. The wheel test checks
    // that there is something to scroll.
    w->resize(1000, 500);
    w->show();
    w->activateWindow();
    // Without an active window Qt reports no focus widget, and the checks on focus and shortcuts
    // would fail for that reason alone. The warning tells such a failure from a real one.
    if (!QTest::qWaitForWindowActive(w.get()))
        qWarning("the window did not become active");
    return w;
}

// A form that _save() accepts, with untidy spaces and a blank line left in on purpose. Values set
// through _set() leave no undo step, as undoLastsThroughTyping() checks, so they serve as a
// starting point and do not count as typing in the steps.
void TestFormChanges::fillValid(MainWindow &w)
{
    w._set("position", "  Clerk ");
    w._set("name_cn", QString::fromUtf8("陈大文"));
    w._set("name_en", "Chan Tai Man");
    w._set("hkid", "A123456(3)");
    w._set("phone", "51234567");
    w._set("email", "tai.man@example.com.hk");
    w._set("marital", QString::fromUtf8("已婚 Married"));
    w._set("dob", "1990-05-17");
    w._set("skills", "Word\n\nExcel  ");
}

// Writes past the window, as another program would. The checks return from this helper only: a
// failure marks the test as failed, but the calling test carries on.
void TestFormChanges::writeFile(const QByteArray &bytes)
{
    QFile file(QDir(dir->path()).filePath("hk_app_data.json"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray TestFormChanges::fileBytes() const
{
    QFile file(QDir(dir->path()).filePath("hk_app_data.json"));
    // The marker keeps a missing file apart from an empty one when two results are compared.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// Matches the whole label. A label reworded in the window has to be changed in the tests and their
// tables as well.
QPushButton *TestFormChanges::button(MainWindow &w, const QString &text) const
{
    for (QPushButton *b : w.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    qWarning("no button %s", qPrintable(text));
    return nullptr;
}

// Every editor's exact content, spaces included.
QStringList TestFormChanges::contents(MainWindow &w) const
{
    QStringList texts;
    // Follows the order of ALL_FIELDS, so entry i of the list belongs to ALL_FIELDS[i]. Line and
    // text editors are read directly because _get() drops the spaces around a value; drop-downs
    // and dates have no such spaces to lose.
    for (const FieldSpec &f : ALL_FIELDS) {
        QWidget *editor = w.findChild<QWidget *>(f.key);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            texts << line->text();
        else if (auto *text = qobject_cast<QTextEdit *>(editor))
            texts << text->toPlainText();
        else
            texts << w._get(f.key);
    }
    return texts;
}

void TestFormChanges::wheelOverAnEditor_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("focused");
    QTest::newRow("unfocused drop-down") << "marital" << false;
    QTest::newRow("unfocused second drop-down") << "gender" << false;
    QTest::newRow("unfocused date") << "dob" << false;
    QTest::newRow("unfocused text box") << "remarks" << false;
    QTest::newRow("focused drop-down takes it") << "marital" << true;
    QTest::newRow("focused date takes it") << "dob" << true;
}

// Turns the wheel one notch over an editor. Without the focus, the value has to stay and the form
// has to scroll instead; with the focus, the value changes and the form holds still.
void TestFormChanges::wheelOverAnEditor()
{
    QFETCH(QString, key);
    QFETCH(bool, focused);
    window = newWindow();
    // The focused rows expect an upward notch to change the value, so this must not be the first
    // option in the list.
    window->_set("marital", QString::fromUtf8("已婚 Married"));
    window->_set("gender", QString::fromUtf8("女 Female"));
    window->_set("dob", "1990-05-17");
    // Long enough to scroll on its own, and scrolled to its end, so that it could take the wheel.
    window->_set("remarks", QStringLiteral("line\n").repeated(40));
    auto *remarks = window->findChild<QTextEdit *>("remarks");
    remarks->verticalScrollBar()->setValue(remarks->verticalScrollBar()->maximum());
    QWidget *editor = window->findChild<QWidget *>(key);
    // Holds the focus in the unfocused rows, and must still hold it after the wheel has turned
    // over the other editor.
    QWidget *elsewhere = window->findChild<QWidget *>("school");
    (focused ? editor : elsewhere)->setFocus();
    QScrollBar *bar = window->findChild<QScrollArea *>("formScroll")->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // Scrolled to the end so that an upward notch has room to move the form. At the top, a form
    // that ignored the wheel would look the same as one that took it.
    bar->setValue(bar->maximum());
    const QString before = window->_get(key);
    const int scrolled = bar->value();

    // Upwards: the previous option, the next year, or the form's top.
    QWidget *target = key == "remarks" ? remarks->viewport() : editor;
    // A text box is a scroll area, and the wheel reaches it through its viewport. The other
    // editors take the event themselves.
    const QPointF at = QRectF(target->rect()).center();
    // An angle delta of 120 is one notch of an ordinary wheel, and a positive y turns it away from
    // the user, that is upwards.
    QWheelEvent wheel(at, target->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // notify(), as QTest does for mouse events: sendEvent() would make the
    // event synthesized, and Qt does not pass those on to the parents.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(target, &wheel);

    if (focused) {
        QVERIFY(window->_get(key) != before);
        QCOMPARE(bar->value(), scrolled);
    } else {
        QCOMPARE(window->_get(key), before);
        QVERIFY2(bar->value() < scrolled, qPrintable(QString::number(bar->value())));
        QCOMPARE(QApplication::focusWidget(), elsewhere);
    }
}

// An answer is an index into the row's own choices, so its meaning shifts with the list: 0 submits
// where all three are offered, but discards where submitting is not among them.
void TestFormChanges::closing_data()
{
    QTest::addColumn<QString>("typed"); // into name_en by hand; empty types nothing
    QTest::addColumn<QString>("then");  // "undo", "undo redo" or "clear", from another field
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("answer"); // -1: no question expected
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("writes");
    // Submitting is offered when the typing is in the form itself. Where it survives only in an
    // undo or redo step, a submit would not save it, and the shorter list is expected.
    const QStringList all{"提交", "不提交，关闭", "取消"};
    const QStringList onlyInSteps{"不提交，关闭", "取消"};
    QTest::addColumn<QStringList>("choices");
    QTest::newRow("nothing typed: closes at once") << ""
                                                   << "" << true << -1 << true << false << QStringList();
    // Undo would bring the typing back.
    QTest::newRow("typed and deleted again: undo still reaches the typing")
        << "x\b"
        << "" << true << 0 << true << false << onlyInSteps;
    QTest::newRow("submit") << "n"
                            << "" << true << 0 << true << true << all;
    // Here the answer is to submit, but the form is invalid. The window has to stay open with the
    // file untouched, and one message says why.
    QTest::newRow("submit refused: stays") << "n"
                                           << "" << false << 0 << false << false << all;
    QTest::newRow("discard") << "n"
                             << "" << true << 1 << true << false << all;
    QTest::newRow("cancel") << "n"
                            << "" << true << 2 << false << false << all;
    QTest::newRow("undone: redo still holds the typing") << "n"
                                                         << "undo" << true << 0 << true << false << onlyInSteps;
    QTest::newRow("undone in the field itself: redo still holds the typing")
        << "n"
        << "undo-in-field" << true << 1 << false << false << onlyInSteps;
    QTest::newRow("undone, cancel") << "n"
                                    << "undo" << true << 1 << false << false << onlyInSteps;
    // The redo puts the typing back into the form, so the full list returns and a submit writes
    // it.
    QTest::newRow("undone and redone") << "n"
                                       << "undo redo" << true << 0 << true << true << all;
    QTest::newRow("cleared: undo still holds the typing") << "n"
                                                          << "clear" << true << 1 << false << false << onlyInSteps;
    QTest::newRow("undone before anything was typed: closes at once")
        << ""
        << "undo" << true << -1 << true << false << QStringList();
}

// Types, steps through undo, redo or clear as the row says, then closes the window. The close
// result, the question, the file and the messages are checked against the row.
void TestFormChanges::closing()
{
    QFETCH(QString, typed);
    QFETCH(QString, then);
    QFETCH(bool, valid);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(bool, writes);
    QFETCH(QStringList, choices);
    window = newWindow();
    fillValid(*window);
    // Makes the filled form the submitted one, so that what follows is the only unsubmitted
    // change. The message this save shows is cleared to leave later ones alone in the list.
    window->_save();
    shown.clear();
    const QByteArray submitted = fileBytes();
    // Set after the save: the file keeps a valid form, and only the submit asked for on closing
    // meets the bad address.
    if (!valid)
        window->_set("email", "not an address");
    auto *name = window->findChild<QLineEdit *>("name_en");
    name->setFocus();
    // Puts the cursor behind "Chan Tai Man" without selecting it, so that the typed "n" yields
    // "Chan Tai Mann", the text looked for in the file below.
    name->end(false);
    for (const QChar c : typed) {
        // A backspace in the table's text becomes the real key. "x\b" therefore leaves the name as
        // it was, but with typing in its undo steps.
        if (c == '\b')
            QTest::keyClick(name, Qt::Key_Backspace);
        else
            QTest::keyClicks(name, QString(c));
    }
    // From a drop-down, or from the field typed into: the window's steps either way.
    auto *gender = window->findChild<QComboBox *>("gender");
    // Leaving the field shows that the shortcuts work on the window's steps and not on the focused
    // editor's own text.
    if (then != "undo-in-field")
        gender->setFocus();
    for (const QString &action : then.split(' ', Qt::SkipEmptyParts)) {
        if (action == "undo-in-field")
            QTest::keySequence(name, QKeySequence::Undo);
        else if (action == "undo")
            QTest::keySequence(gender, QKeySequence::Undo);
        else if (action == "redo")
            QTest::keyClick(gender, Qt::Key_Y, Qt::ControlModifier);
        else
            button(*window, "清空")->click();
    }
    if (answer >= 0)
        answers << answer;

    // close() returns false when the window refuses, which is how a cancelled question or a
    // refused submit shows.
    QCOMPARE(window->close(), closes);
    QCOMPARE(asked.size(), answer >= 0 ? 1 : 0);
    if (answer >= 0) {
        QCOMPARE(asked[0].title, QStringLiteral("尚未提交"));
        QCOMPARE(asked[0].choices, choices);
    }
    // Compares bytes with the earlier submit, so a file rewritten with the same content would
    // count as not written.
    QCOMPARE(fileBytes() != submitted, writes);
    if (writes)
        QVERIFY(fileBytes().contains("Chan Tai Mann"));
    // A refused submit and a successful one each show exactly one message. A discard or a cancel
    // shows none.
    QCOMPARE(shown, !valid ? QStringList{"无法提交"} : writes ? QStringList{"已提交"} : QStringList());
}

// The undone rows have their typing in redo alone. There the question carries the closing title
// and names the action that would drop the step, import or clear.
void TestFormChanges::importAsksBeforeReplacingTyping_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("undone"); // the typing undone first: it lives only in redo
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("choices");
    const QStringList replace{"导入", "取消"};
    QTest::newRow("import") << "导入简历" << false << 0 << "Filed Name"
                            << "导入简历" << replace;
    QTest::newRow("cancel") << "导入简历" << false << 1 << "Typed"
                            << "导入简历" << replace;
    // Import, or Clear, would drop the step for good: the question closing asks.
    QTest::newRow("work in redo, import") << "导入简历" << true << 0 << "Filed Name"
                                          << "尚未提交" << QStringList{"不提交，导入", "取消"};
    QTest::newRow("work in redo, import cancelled") << "导入简历" << true << 1 << ""
                                                    << "尚未提交" << QStringList{"不提交，导入", "取消"};
    QTest::newRow("work in redo, clear cancelled") << "清空" << true << 1 << ""
                                                   << "尚未提交" << QStringList{"不提交，清空", "取消"};
}

void TestFormChanges::importAsksBeforeReplacingTyping()
{
    QFETCH(QString, action);
    QFETCH(bool, undone);
    QFETCH(int, answer);
    QFETCH(QString, expected);
    QFETCH(QString, title);
    QFETCH(QStringList, choices);
    // Written before the window opens, so the window starts with this form and the later import
    // finds the same file.
    writeFile(R"({"name_en": "Filed Name"})");
    window = newWindow();
    auto *name = window->findChild<QLineEdit *>("name_en");
    name->setFocus();
    // Cleared by code and not by keys, and so no part of the typed step: an undo takes back the
    // typed word and leaves the field cleared, without returning to the filed name.
    name->clear();
    QTest::keyClicks(name, "Typed");
    if (undone)
        QTest::keySequence(name, QKeySequence::Undo);
    answers << answer;
    button(*window, action)->click();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].title, title);
    QCOMPARE(asked[0].choices, choices);
    QCOMPARE(window->_get("name_en"), expected);
    QVERIFY(shown.isEmpty());
    // Declined, the typing is still a step ahead.
    if (undone && answer == 1) {
        // Cancelling must not have touched the steps: one redo brings the typed word back.
        button(*window, "重做")->click();
        QCOMPARE(window->_get("name_en"), QStringLiteral("Typed"));
    }

    // The imported form has no unsubmitted changes: the next import asks nothing.
    if (answer == 0) {
        // No answer is queued for this second import, and the count must stay at one.
        button(*window, "导入简历")->click();
        QCOMPARE(asked.size(), 1);
    }
}

// Every field differs between the two forms and, in the first, from its cleared value.
QHash<QString, QString> TestFormChanges::form(int which) const
{
    // which 0 is the typed form and 1 the filed one. For the field "school" they give "  typed
    // school" and "filed school"; the leading spaces show whether a step restores the text
    // exactly.
    QHash<QString, QString> values;
    for (const FieldSpec &f : ALL_FIELDS) {
        // There is no default, so a new kind of field needs a case here. Without one it gets no
        // value in either form.
        switch (f.ftype) {
        case FieldKind::Line:
        case FieldKind::Text:
            values[f.key] = QStringLiteral("%1 %2").arg(which == 0 ? "  typed" : "filed", f.key);
            break;
        case FieldKind::Combo:
            // The last option against the first: a drop-down needs at least two options for the
            // forms to differ.
            values[f.key] = which == 0 ? f.opts.last() : f.opts.first();
            break;
        case FieldKind::Date:
            values[f.key] = which == 0 ? "1990-05-17" : "2001-02-03";
            break;
        }
    }
    return values;
}

// Crosses the three steps that replace the whole form with the ways of undoing them, each tried
// from different kinds of editor, since each kind handles keys and menus in its own way.
void TestFormChanges::undoLastsThroughTyping_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("from"); // the editor that has the focus while undo and redo are pressed
    QTest::addColumn<QString>("by");   // "keys", "buttons" or "menu", the editor's right-click menu
    QTest::newRow("clear, keys in a drop-down") << "清空"
                                                << "gender"
                                                << "keys";
    QTest::newRow("clear, the buttons") << "清空"
                                        << "gender"
                                        << "buttons";
    QTest::newRow("clear, keys in a line editor typed into") << "清空"
                                                             << "school"
                                                             << "keys";
    QTest::newRow("clear, keys in a date") << "清空"
                                           << "dob"
                                           << "keys";
    QTest::newRow("clear, a text box's menu") << "清空"
                                              << "remarks"
                                              << "menu";
    QTest::newRow("import, keys in a drop-down") << "导入简历"
                                                 << "gender"
                                                 << "keys";
    QTest::newRow("import, the buttons") << "导入简历"
                                         << "gender"
                                         << "buttons";
    QTest::newRow("import, keys in a text box typed into") << "导入简历"
                                                           << "remarks"
                                                           << "keys";
    QTest::newRow("import, a line editor's menu") << "导入简历"
                                                  << "school"
                                                  << "menu";
    QTest::newRow("import, a date's menu") << "导入简历"
                                           << "dob"
                                           << "menu";
    QTest::newRow("draft restored, keys in a line editor") << "恢复草稿"
                                                           << "school"
                                                           << "keys";
    QTest::newRow("draft restored, a line editor's menu") << "恢复草稿"
                                                          << "name_en"
                                                          << "menu";
}

// The editors keep no undo of their own: every way of undoing walks the
// window's steps, each compared with the whole form.
void TestFormChanges::undoLastsThroughTyping()
{
    QFETCH(QString, step);
    QFETCH(QString, from);
    QFETCH(QString, by);
    QJsonObject filed;
    QJsonObject typed;
    const QHash<QString, QString> filedValues = form(1);
    const QHash<QString, QString> typedValues = form(0);
    for (const FieldSpec &f : ALL_FIELDS) {
        filed[f.key] = filedValues[f.key];
        typed[f.key] = typedValues[f.key];
    }
    writeFile(QJsonDocument(filed).toJson());
    // The typed form becomes the draft. Its answer has to be queued before the window is made,
    // because the question comes up while the window starts.
    if (step == "恢复草稿") {
        QVERIFY(writeDataFile(QDir(dir->path()).filePath("hk_app_data.draft.json"), QJsonDocument(typed).toJson(),
                              nullptr));
        answers << 0;
    }
    window = newWindow();
    QPushButton *undo = button(*window, "撤销");
    QPushButton *redo = button(*window, "重做");
    QStringList before;
    // The restored draft is already a step when the window is up. One undo uncovers the filed form
    // to record it as the state before, and the redo returns to the draft.
    if (step == "恢复草稿") {
        undo->click();
        before = contents(*window);
        redo->click();
    } else {
        for (auto it = typedValues.cbegin(); it != typedValues.cend(); ++it)
            window->_set(it.key(), it.value());
        before = contents(*window);
        // Filling the form by code left no steps, so the first step in the list is the one made
        // next.
        QVERIFY(!undo->isEnabled() && !redo->isEnabled());
        answers << 0; // import replaces the typed form
        button(*window, step)->click();
    }
    // Each field has to have changed. A field equal on both sides could not show later whether
    // undo and redo had reached it.
    const QStringList stepped = contents(*window);
    for (int i = 0; i < stepped.size(); ++i)
        QVERIFY2(stepped[i] != before[i], qPrintable(ALL_FIELDS[i].key));
    // The first two characters name the step, "清空", "导入" or "恢复", and undo's tool tip has to
    // mention it.
    QVERIFY(undo->toolTip().contains(step.left(2)));

    // Typing in two fields afterwards, each in two visits.
    const auto typeInto = [this](const QString &key, const QString &text) {
        // Each call moves the focus and types at the end of the field, so each call is one visit
        // and is expected to become one step.
        QWidget *editor = window->findChild<QWidget *>(key);
        editor->setFocus();
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->end(false);
        else
            qobject_cast<QTextEdit *>(editor)->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, text);
    };
    const QString s0 = window->_get("school");
    const QString r0 = window->_get("remarks");
    // Four visits in turn make four steps, on top of the clear, import or restore before them. Had
    // typing been merged by field, the walk below would skip states.
    typeInto("school", "HKU");
    typeInto("remarks", "one");
    typeInto("school", " 2");
    typeInto("remarks", " two");
    const QStringList typedSince = contents(*window);
    QCOMPARE(window->_get("school") + "|" + window->_get("remarks"), s0 + "HKU 2|" + r0 + "one two");

    QWidget *editor = window->findChild<QWidget *>(from);
    editor->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), editor);
    // Undoes for true and redoes for false, by the means the row names. It reads editor at the
    // time of the call, so the focus set above decides where the keys and the menu go.
    const auto press = [&](bool back) {
        if (by == "buttons") {
            (back ? undo : redo)->click();
        } else if (by == "keys") {
            QTest::keySequence(editor, back ? QKeySequence(QKeySequence::Undo)
                                            : QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        } else {
            // The editor's own menu, its first two entries undo and redo, clicked.
            QWidget *target = editor;
            // Context menu events for a text box go to its viewport.
            if (auto *text = qobject_cast<QTextEdit *>(editor))
                target = text->viewport();
            bool clicked = false;
            // The checks in here return from the lambda only. clicked then stays false, and the
            // check after the event fails the test.
            const auto click = [&] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                QVERIFY(menu);
                QAction *entry = menu->actions().value(back ? 0 : 1);
                QVERIFY(entry && entry->text().contains(back ? "Undo" : "Redo"));
                // With its key, as the other entries show theirs.
                const QKeySequence key
                    = back ? QKeySequence(QKeySequence::Undo) : QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
                QVERIFY2(entry->text().endsWith('\t' + key.toString(QKeySequence::NativeText)),
                         qPrintable(entry->text()));
                QVERIFY(entry->isEnabled());
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
                clicked = true;
                // A menu still open would hold a date editor in its own loop and keep sendEvent()
                // from returning.
                if (menu->isVisible())
                    menu->close();
            };
            // A date editor runs its menu's own loop; the others leave it open.
            QTimer inMenuLoop;
            // Set before the event is sent, so that it can fire inside the menu's loop if there is
            // one. Where sendEvent() returns at once the timer has not fired, and click is called
            // directly.
            inMenuLoop.setSingleShot(true);
            connect(&inMenuLoop, &QTimer::timeout, this, click);
            inMenuLoop.start(0);
            const QPoint at = target->rect().center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
            QApplication::sendEvent(target, &event);
            // Stopped so that a later turn of the event loop cannot run click a second time.
            inMenuLoop.stop();
            if (!clicked)
                click();
            QVERIFY(clicked);
        }
    };
    QStringList walked;
    // Five undos: the four visits, then the step itself. The state after each is kept to check the
    // order as well as the end.
    for (int i = 0; i < 5; ++i) {
        press(true);
        walked << window->_get("school") + "|" + window->_get("remarks");
    }
    QCOMPARE(contents(*window), before);
    QVERIFY(!undo->isEnabled());
    // The form before the step was the filed one when a draft was restored, and the typed one
    // otherwise.
    const QString t = step == "恢复草稿" ? "filed" : "typed";
    // After an import, s0 is "filed school". The school part goes from "filed schoolHKU 2" to
    // "filed schoolHKU" at the second undo, "filed school" at the fourth, and "typed school" at
    // the fifth, where the import itself is undone. The typed spaces are missing here because
    // _get() trims; contents() has compared them.
    QCOMPARE(walked, QStringList({s0 + "HKU 2|" + r0 + "one", s0 + "HKU|" + r0 + "one", s0 + "HKU|" + r0, s0 + "|" + r0,
                                  t + " school|" + t + " remarks"}));

    for (int i = 0; i < 5; ++i)
        press(false);
    // Five redos must give back the form exactly as it was after the typing, with no step left
    // ahead.
    QCOMPARE(contents(*window), typedSince);
    QVERIFY(!redo->isEnabled());
    // Clearing asks nothing, so its queued answer goes unused. Import and restore ask once, and
    // the undos and redos add no question.
    QCOMPARE(asked.size(), step == "清空" ? 0 : 1);
    QVERIFY(shown.isEmpty());
}

// One row for each kind of editor. In a drop-down the Down key takes the next option, and in a
// date the Up key raises the current section.
void TestFormChanges::everyEditorKindCountsAsAChange_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("keyPress"); // typed into the focused editor
    QTest::newRow("line") << "name_en" << int(Qt::Key_A);
    QTest::newRow("text box") << "remarks" << int(Qt::Key_A);
    QTest::newRow("drop-down") << "gender" << int(Qt::Key_Down);
    QTest::newRow("date") << "dob" << int(Qt::Key_Up);
}

void TestFormChanges::everyEditorKindCountsAsAChange()
{
    QFETCH(QString, key);
    QFETCH(int, keyPress);
    writeFile(R"({"name_en": "Filed", "dob": "1990-05-17"})");
    window = newWindow();
    auto *work = window->findChild<WorkModel *>();
    // Removes the wait before a draft is written, so the test need not sit through it. The file
    // still appears a little later, hence the retrying check.
    work->setDraftDelay(0);
    QWidget *editor = window->findChild<QWidget *>(key);
    const QString before = window->_get(key);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key(keyPress));
    QVERIFY(window->_get(key) != before);

    QVERIFY(button(*window, "撤销")->isEnabled());
    QTRY_VERIFY(QFile::exists(work->draftFile()));
    // The third choice cancels. That the question comes up at all shows the single key press was
    // noticed as unsubmitted work.
    answers << 2;
    QVERIFY(!window->close());
    QCOMPARE(asked.size(), 1);
    button(*window, "撤销")->click();
    QCOMPARE(window->_get(key), before);
}

// The file changed elsewhere stays unknown to a window that declined to import it.
void TestFormChanges::cancelledImportChangesNothing()
{
    // Saves a form, types on, and then has the file replaced behind the window's back. A declined
    // import must not make the window treat the foreign file as known.
    window = newWindow();
    fillValid(*window);
    window->_save();
    auto *school = window->findChild<QLineEdit *>("school");
    school->setFocus();
    QTest::keyClicks(school, "HKU");
    const QByteArray elsewhere = R"({"name_en": "Someone Else"})";
    writeFile(elsewhere);
    answers << 1;
    button(*window, "导入简历")->click();
    QCOMPARE(window->_get("school"), QStringLiteral("HKU"));

    // Had the cancelled import taken note of the new file, this save would overwrite it without
    // asking. The answer is to cancel again, so the foreign bytes have to survive.
    answers << 1;
    window->_save();
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[1].title, QStringLiteral("资料文件已被改动"));
    QCOMPARE(fileBytes(), elsewhere);
}

// The rows cover a draft that is taken, refused, pointless, unreadable, or readable only in part.
// Where some of it cannot be shown, its exact bytes have to be kept under another name.
void TestFormChanges::draftAtStart_data()
{
    QTest::addColumn<QByteArray>("draft");
    QTest::addColumn<int>("answer"); // -1: no question expected
    QTest::addColumn<QString>("shows");
    QTest::addColumn<QStringList>("boxes"); // shown once the window is up
    QTest::addColumn<bool>("draftStays");
    QTest::addColumn<bool>("keptAside"); // as it was, under a dated name beside the data file
    QTest::newRow("restored") << QByteArray(R"({"name_en": "Drafted", "school": "HKU"})") << 0 << "Drafted"
                              << QStringList() << true << false;
    QTest::newRow("declined") << QByteArray(R"({"name_en": "Drafted"})") << 1 << "Filed" << QStringList() << false
                              << false;
    // The draft holds nothing that the data file lacks, so it is dropped without a question.
    QTest::newRow("the data file's form: not offered")
        << QByteArray(R"({"name_en": "Filed"})") << -1 << "Filed" << QStringList() << false << false;
    QTest::newRow("damaged: set aside") << QByteArray(R"({"name_en": "Dra)") << -1 << "Filed"
                                        << QStringList{"草稿未能读取"} << false << true;
    QTest::newRow("an option the list lacks: named, and kept aside")
        << QByteArray(R"({"name_en": "Drafted", "school": "HKU", "gender": "X Other"})") << 0 << "Drafted"
        << QStringList{"部分资料未能显示"} << false << true;
    QTest::newRow("a line field on two lines: named, and kept aside")
        << QByteArray(R"({"name_en": "Drafted", "school": "HKU", "address": "Flat A\n12/F"})") << 0 << "Drafted"
        << QStringList{"部分资料未能显示"} << false << true;
}

// Both files have to exist before the window does, since it compares them while starting.
void TestFormChanges::draftAtStart()
{
    QFETCH(QByteArray, draft);
    QFETCH(int, answer);
    QFETCH(QString, shows);
    QFETCH(QStringList, boxes);
    QFETCH(bool, draftStays);
    QFETCH(bool, keptAside);
    const QByteArray filed = R"({"name_en": "Filed"})";
    writeFile(filed);
    const QString draftPath = QDir(dir->path()).filePath("hk_app_data.draft.json");
    QVERIFY(writeDataFile(draftPath, draft, nullptr));
    if (answer >= 0)
        answers << answer;
    window = newWindow();
    QCOMPARE(asked.size(), answer >= 0 ? 1 : 0);
    if (answer >= 0) {
        QCOMPARE(asked[0].title, QStringLiteral("恢复草稿"));
        // Enter takes the first choice that throws nothing away: restoring.
        QCOMPARE(asked[0].choices, QStringList({"恢复草稿", "放弃草稿"}));
        QCOMPARE(asked[0].roles, QList<Prompts::Role>({Prompts::Role::Accept, Prompts::Role::Destructive}));
        QVERIFY(asked[0].text.contains(QDir::toNativeSeparators(draftPath)));
    }
    // These boxes may come after the window is up, so the check waits for them. The draft question
    // needs no wait: it has been asked by the time newWindow() returns.
    QTRY_COMPARE(shown, boxes);
    QCOMPARE(window->_get("name_en"), shows);
    QCOMPARE(fileBytes(), filed);
    // Lets the draft writer complete its work before the folder is inspected. Otherwise the checks
    // could see a draft that is about to appear or go.
    window->findChild<WorkModel *>()->draftWriter().finish();
    QCOMPARE(QFile::exists(draftPath), draftStays);
    // The hyphen in the pattern keeps the current draft, hk_app_data.draft.json, out of the list.
    const QStringList aside = QDir(dir->path()).entryList({"hk_app_data.draft-*.json"}, QDir::Files);
    QCOMPARE(aside.size(), keptAside ? 1 : 0);
    if (keptAside) {
        QFile copy(QDir(dir->path()).filePath(aside.first()));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // Byte for byte what the draft was, including the part the form could not show.
        QCOMPARE(copy.readAll(), draft);
    }
    if (answer == 0) {
        QCOMPARE(window->_get("school"), QStringLiteral("HKU"));
        // The file's form is a step back, and closing asks: the draft is a step forward now.
        button(*window, "撤销")->click();
        QCOMPARE(window->_get("name_en"), QStringLiteral("Filed"));
        // With two choices on offer, index 0 closes without submitting, and with it the current
        // draft goes. A copy set aside earlier must outlast that.
        answers << 0;
        QVERIFY(window->close());
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[1].choices, QStringList({"不提交，关闭", "取消"}));
        QVERIFY(!QFile::exists(draftPath));
        QCOMPARE(QDir(dir->path()).entryList({"hk_app_data.draft-*.json"}, QDir::Files), aside);
    }
}

// A log-off may forbid questions. Then the window lets the session end and relies on the draft;
// where a question is allowed, the draft remains only if the log-off is cancelled.
void TestFormChanges::sessionEnd_data()
{
    QTest::addColumn<bool>("typed");
    QTest::addColumn<bool>("interaction"); // the session manager allows a question
    QTest::addColumn<int>("answer");       // -1: no question expected
    QTest::addColumn<bool>("ends");
    QTest::addColumn<bool>("draftKept");
    QTest::newRow("nothing to lose") << false << true << -1 << true << false;
    QTest::newRow("no question allowed: the draft stays") << true << false << -1 << true << true;
    QTest::newRow("submit") << true << true << 0 << true << false;
    QTest::newRow("close without submitting") << true << true << 1 << true << false;
    QTest::newRow("cancel stops the log-off") << true << true << 2 << false << true;
}

void TestFormChanges::sessionEnd()
{
    QFETCH(bool, typed);
    QFETCH(bool, interaction);
    QFETCH(int, answer);
    QFETCH(bool, ends);
    QFETCH(bool, draftKept);
    window = newWindow();
    fillValid(*window);
    window->_save();
    shown.clear();
    auto *work = window->findChild<WorkModel *>();
    if (typed) {
        auto *school = window->findChild<QLineEdit *>("school");
        school->setFocus();
        QTest::keyClicks(school, "HKU");
        // Brings the draft up to date now, so that the rows start with one on disk and need not
        // wait for the delay.
        work->syncDraft();
    }
    if (answer >= 0)
        answers << answer;
    bool interactionAsked = false;
    // The callback stands for the session manager, and its result says whether a question may be
    // shown. The return value tells whether the session may end.
    QCOMPARE(window->endSession([&] {
        interactionAsked = true;
        return interaction;
    }),
             ends);
    // With nothing unsubmitted, the session manager must not even be asked for permission.
    QCOMPARE(interactionAsked, typed);
    QCOMPARE(asked.size(), answer >= 0 ? 1 : 0);
    work->draftWriter().finish();
    QCOMPARE(QFile::exists(work->draftFile()), draftKept);
    // The typed school reaches the data file in the submit row and in no other.
    QCOMPARE(fileBytes().contains("HKU"), answer == 0);
    // The session's end closes the window afterwards: no second question.
    if (ends) {
        QVERIFY(window->close());
        QCOMPARE(asked.size(), answer >= 0 ? 1 : 0);
        QCOMPARE(QFile::exists(work->draftFile()), draftKept);
    }
}

void TestFormChanges::secondWindowOnTheSameFolder()
{
    // Puts a valid form on disk first, so that both windows below load it and a save in either is
    // not refused for missing answers.
    fillValid(*(window = newWindow()));
    window->_save();
    auto first = newWindow();
    auto second = newWindow();
    first->_set("company", "First Ltd");
    // The file is still as this window loaded it, so saving needs no question.
    first->_save();
    QVERIFY(asked.isEmpty());
    const QByteArray firstBytes = fileBytes();

    // This window loaded the file before the first one saved. It has to notice the change, and
    // cancelling must leave the first window's bytes in place.
    second->_set("company", "Second Ltd");
    answers << 1;
    second->_save();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].title, QStringLiteral("资料文件已被改动"));
    QVERIFY(asked[0].text.contains(QDir::toNativeSeparators(second->DATA_FILE)));
    QCOMPARE(asked[0].choices, QStringList({"替换", "取消"}));
    QCOMPARE(fileBytes(), firstBytes);

    answers << 0;
    second->_save();
    QVERIFY(fileBytes().contains("Second Ltd"));
    // Once it wrote the file, the window knows it again.
    second->_save();
    // Two questions for three saves: the last finds the file as this window wrote it and asks
    // nothing.
    QCOMPARE(asked.size(), 2);
}

// A file that cannot be read may still hold the applicant's answers, so a save over it needs a yes
// even though this window never loaded anything from it.
void TestFormChanges::damagedFileIsNotReplacedSilently()
{
    // Cut off where the school's value should stand, so it does not parse, although a name can
    // still be read in it by eye.
    const QByteArray damaged = R"({"name_en": "Kept", "school": )";
    writeFile(damaged);
    window = newWindow();
    QCOMPARE(shown, QStringList{"载入失败"});
    fillValid(*window);
    answers << 1;
    window->_save();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].title, QStringLiteral("资料文件未能载入"));
    QCOMPARE(fileBytes(), damaged);
    // Index 0 agrees to the replacement, and only now does the new form reach the file.
    answers << 0;
    window->_save();
    QVERIFY(fileBytes().contains("Chan Tai Man"));
}

void TestFormChanges::refusedActionShowsTheFirstField_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("submit") << "提交";
    QTest::newRow("export") << "导出 PDF";
}

// Submit and export both refuse an incomplete form. Either has to take the user to the field at
// fault, with the focus on it and the whole editor in view.
void TestFormChanges::refusedActionShowsTheFirstField()
{
    QFETCH(QString, action);
    window = newWindow();
    fillValid(*window);
    window->_set("name_cn", "");
    auto *scroll = window->findChild<QScrollArea *>("formScroll");
    // Scrolled to the end and focused elsewhere, so that neither check below can pass by the
    // window's starting state.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    window->findChild<QWidget *>("remarks")->setFocus();
    button(*window, action)->click();
    QVERIFY(!shown.isEmpty());
    QWidget *first = window->findChild<QWidget *>("name_cn");
    QCOMPARE(QApplication::focusWidget(), first);
    // The editor's rectangle in the viewport's coordinates, which makes the check independent of
    // how far the form has scrolled.
    const QRect inViewport(first->mapTo(scroll->viewport(), QPoint()), first->size());
    QVERIFY2(scroll->viewport()->rect().contains(inViewport), qPrintable(QString::number(inViewport.y())));
}

// The rows sit on both sides of each limit: the first and last years accepted, the default minimum
// of Qt's date editors, and dates that do not exist.
void TestFormChanges::datesLoadExactly_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("loads");
    QTest::newRow("the first day of year 1") << "0001-01-01" << true;
    QTest::newRow("the day before Qt's default minimum") << "1752-09-13" << true;
    QTest::newRow("Qt's default minimum") << "1752-09-14" << true;
    QTest::newRow("the last day of year 9999") << "9999-12-31" << true;
    QTest::newRow("a leap day") << "2024-02-29" << true;
    QTest::newRow("year 0 does not exist") << "0000-06-01" << false;
    QTest::newRow("no leap day") << "2023-02-29" << false;
}

void TestFormChanges::datesLoadExactly()
{
    QFETCH(QString, date);
    QFETCH(bool, loads);
    writeFile(QStringLiteral(R"({"dob": "%1", "available": "%1"})").arg(date).toUtf8());
    window = newWindow();
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // A date that does not exist falls back to today's date, in both date fields. A valid one must
    // come through unaltered and not be moved to the nearest limit.
    QCOMPARE(window->_get("dob"), loads ? date : today);
    QCOMPARE(window->_get("available"), loads ? date : today);
    // The editor shows the same text that is stored, so year 1 keeps its leading zeros:
    // 0001-01-01.
    QCOMPARE(window->findChild<QDateEdit *>("dob")->text(), loads ? date : today);
}

// expected is the index ask() has to return, and looks lists the buttons' object names in the
// order of the choices. For replace and cancel, Enter has to pass over index 0, which destroys
// something, and take 1.
void TestFormChanges::askOnARealBox_data()
{
    const QList<Prompts::Choice> close = {
        {"提交", Prompts::Role::Accept}, {"不提交，关闭", Prompts::Role::Destructive}, {"取消", Prompts::Role::Reject}};
    const QList<Prompts::Choice> replace = {{"替换", Prompts::Role::Destructive}, {"取消", Prompts::Role::Reject}};
    QTest::addColumn<QList<Prompts::Choice>>("choices");
    QTest::addColumn<int>("key"); // 0: the box's close button
    QTest::addColumn<int>("expected");
    QTest::addColumn<QStringList>("looks");
    const QStringList closeLooks{QString(), "ghost", "ghost"};
    const QStringList replaceLooks{"ghost", QString()};
    QTest::newRow("Escape takes the cancelling choice") << close << int(Qt::Key_Escape) << 2 << closeLooks;
    QTest::newRow("Enter takes the first choice") << close << int(Qt::Key_Return) << 0 << closeLooks;
    QTest::newRow("Enter never takes a destructive choice") << replace << int(Qt::Key_Return) << 1 << replaceLooks;
    const QList<Prompts::Choice> draft
        = {{"恢复草稿", Prompts::Role::Accept}, {"放弃草稿", Prompts::Role::Destructive}};
    const QStringList draftLooks{QString(), "ghost"};
    QTest::newRow("Escape with nothing to cancel takes the default") << draft << int(Qt::Key_Escape) << 0 << draftLooks;
    QTest::newRow("the close button with nothing to cancel takes the default") << draft << 0 << 0 << draftLooks;
}

void TestFormChanges::askOnARealBox()
{
    QFETCH(QList<Prompts::Choice>, choices);
    QFETCH(int, key);
    QFETCH(int, expected);
    QFETCH(QStringList, looks);
    // Without the hook, ask() opens a real message box, which this test is about.
    Prompts::setAskHook({});
    // The looks are the theme's.
    const QPalette palette = qApp->palette();
    applyTheme(*qApp);
    // Runs when the function is left, also by a failed check, so the theme does not leak into the
    // tests that follow.
    const auto plain = qScopeGuard([palette] {
        qApp->setStyleSheet(QString());
        qApp->setPalette(palette);
    });
    QString seenText;
    QStringList seenLooks;
    // ask() does not return until the box is closed. The timer is therefore set beforehand and
    // fires inside the box's own event loop.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        seenText = box->text();
        // Goes through the choices first, because the box may order its buttons differently from
        // one platform to another.
        for (const Prompts::Choice &choice : choices)
            for (QAbstractButton *button : box->buttons())
                if (button->text() == choice.text)
                    seenLooks << button->objectName();
        if (key)
            QTest::keyClick(box, Qt::Key(key));
        else
            box->close();
    });
    const ModalWatchdog watchdog;
    const int taken = Prompts::ask(nullptr, "t", "<b>plain</b>", choices);
    QVERIFY(watchdog.active());
    QCOMPARE(seenText, QStringLiteral("<b>plain</b>"));
    // Only the choice that Enter takes looks primary.
    QCOMPARE(seenLooks, looks);
    QCOMPARE(taken, expected);
}

void TestFormChanges::textFromAnInputMethod_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("line editor") << "name_cn";
    QTest::newRow("text box") << "duties";
}

// Chinese arrives from an input method as a commit, after a preedit that is
// only shown, not typed: it counts as a change and is submitted like typing.
void TestFormChanges::textFromAnInputMethod()
{
    // Sends the two events an input method would: first the preedit, then the commit. The
    // committed text is followed through the question on closing into the file.
    QFETCH(QString, field);
    window = newWindow();
    fillValid(*window);
    window->_save();
    shown.clear();
    QWidget *editor = window->findChild<QWidget *>(field);
    editor->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), editor);
    const QString before = window->_get(field);

    QInputMethodEvent preedit(QStringLiteral("xiao"), {});
    QApplication::sendEvent(editor, &preedit);
    // The editor shows the letters, but they are not part of its value yet.
    QCOMPARE(window->_get(field), before);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("小明"));
    QApplication::sendEvent(editor, &commit);
    QCOMPARE(window->_get(field), before + QStringLiteral("小明"));

    // Index 0 submits. The question itself proves that the commit counted as unsubmitted work,
    // since the form had just been saved.
    answers << 0;
    QVERIFY(window->close());
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].title, QStringLiteral("尚未提交"));
    QCOMPARE(shown, QStringList{"已提交"});
    FormRecord record;
    QString error;
    QVERIFY2(parseRecord(fileBytes(), &record, &error), qPrintable(error));
    // The record is a sequence of key and value pairs, so the field is looked up by its key.
    // Parsing the file also shows that the Chinese text survives the round trip through JSON.
    const auto it
        = std::find_if(record.cbegin(), record.cend(), [&](const auto &member) { return member.first == field; });
    QVERIFY(it != record.cend());
    QCOMPARE(it->second, before + QStringLiteral("小明"));
}

// Supplies main() with an application object and runs the test slots. The class is declared in a
// source file and not a header, so its moc output has to be included at the end.
QTEST_MAIN(TestFormChanges)
#include "tst_form_changes.moc"
