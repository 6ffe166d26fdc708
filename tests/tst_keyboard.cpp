/*
 * Presses keys in a real MainWindow and checks where the focus goes, what the fields hold and
 * which boxes open. init() gives each test row a new folder and window, and hooks that stand in
 * for message boxes and the save dialog; the titles of messages collect in titles. Tests that need
 * a real box clear the hook first and queue a timer before the blocking call, since only the box's
 * own event loop can then run the code that answers it. cleanup() takes the window and the Prompts
 * hooks away again.
 */
#include "export/pdffont.h"
#include "form/typeddate.h"
#include "heldkey.h"
#include "modalwatchdog.h"
#include "storage/workmodel.h"
#include "ui/fieldmarks.h"
#include "ui/mainwindow.h"
#include "ui/printpreview.h"
#include "ui/prompts.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QDateEdit>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <memory>

// The window used from the keyboard alone.
class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsInTheFirstField();
    void tabWalksTheFormThenTheButtons();
    void shiftTabWalksBack();
    void tabLeavesMultiLineFields();
    void shortcutsFireFromEveryEditor_data();
    void shortcutsFireFromEveryEditor();
    void messageBoxesCloseWithEnterOrEscape_data();
    void messageBoxesCloseWithEnterOrEscape();
    void focusComesBackAfterADialog_data();
    void focusComesBackAfterADialog();
    void heldKeyAnswersNoBox_data();
    void heldKeyAnswersNoBox();
    void undoWalksRunsOfTyping_data();
    void undoWalksRunsOfTyping();
    void previewTabReachesEveryControl();
    void previewFromKeys_data();
    void previewFromKeys();
    void changesComeIntoView_data();
    void changesComeIntoView();
    void aButtonGoneDisabledHandsTheFocusBack();
    void datesTypedWhole_data();
    void datesTypedWhole();
    void unlikelyBirthGoesBackByDefault_data();
    void unlikelyBirthGoesBackByDefault();

private:
    QList<QWidget *> walk(Qt::Key key, Qt::KeyboardModifiers modifiers, int stops);
    QList<QWidget *> expectedOrder() const;
    /// Whether the whole cell of editor, labels and all, is inside the form's view.
    bool inView(QWidget *editor) const;
    QScrollBar *formScrollBar() const;

    // The window works on files in this folder, so the folder is declared first and is destroyed
    // after it.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainWindow> window;
    // Titles of the messages caught by the hook from init(), in order. Comparing the whole list
    // also shows that no second message came.
    QStringList titles;
};

void TestKeyboard::initTestCase()
{
    registerPdfFont(pdfFontFiles());
}

// Runs before each row of each test, so no row sees text, undo steps or files left by another.
void TestKeyboard::init()
{
    dir = std::make_unique<QTemporaryDir>();
    titles.clear();
    // With this hook a message is noted and returns at once; no modal box waits for an answer.
    Prompts::setMessageHook([this](Prompts::Kind, const QString &title, const QString &) { titles << title; });
    // An empty name is what a cancelled save dialog gives, so nothing is exported by accident.
    Prompts::setSaveFileHook([](const QString &, const QString &, const QString &) { return QString(); });
    window = std::make_unique<MainWindow>(dir->path());
    window->show();
    window->activateWindow();
    // Focus and shortcuts depend on the active window; without this wait the first keys could be
    // lost.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

// Runs after a failed row too. A failed check returns from the test at once, so resets written at
// a test's end would be skipped.
void TestKeyboard::cleanup()
{
    window.reset();
    Prompts::setMessageHook({});
    Prompts::setAskHook({});
    Prompts::setSaveFileHook({});
    // Keys reach only the widget dialog; Windows' own takes them from the system.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
}

// Built from the window as it stands at the call: a button that is enabled or disabled later
// changes the right answer, so it is asked for just before walking.
QList<QWidget *> TestKeyboard::expectedOrder() const
{
    QList<QWidget *> order;
    // The table of fields sets the order expected of Tab. A key without a widget puts a null in
    // the list, which no focused widget matches.
    for (const FieldSpec &f : ALL_FIELDS)
        order << window->findChild<QWidget *>(f.key);
    // The buttons as the row shows them, however many it holds; a disabled
    // one (undo with nothing to undo) takes no focus.
    auto *row = window->findChild<QBoxLayout *>(QStringLiteral("buttonRow"));
    // Spacers and stretches in the row have no widget and are passed over. Without a row the loop
    // does not run at all.
    for (int i = 0; row && i < row->count(); ++i)
        if (QWidget *w = row->itemAt(i)->widget(); w && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            order << w;
    return order;
}

bool TestKeyboard::inView(QWidget *editor) const
{
    auto *scroll = window->findChild<QScrollArea *>("formScroll");
    const QWidget *cell = editor->parentWidget();
    // The cell's rectangle in the viewport's coordinates. It must fit entirely, so a cell cut by
    // one pixel at an edge counts as out of view.
    const QRect shown(cell->mapTo(scroll->viewport(), QPoint()), cell->size());
    return scroll->viewport()->rect().contains(shown);
}

QScrollBar *TestKeyboard::formScrollBar() const
{
    return window->findChild<QScrollArea *>("formScroll")->verticalScrollBar();
}

// Where the focus stands after each of stops - 1 presses of key.
QList<QWidget *> TestKeyboard::walk(Qt::Key key, Qt::KeyboardModifiers modifiers, int stops)
{
    // The starting widget counts as the first stop, so three stops take two presses.
    QList<QWidget *> seen{QApplication::focusWidget()};
    while (seen.size() < stops) {
        // Each press goes to the widget that has the focus by then, as a real keyboard's would,
        // not to the one the walk began with.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        seen << QApplication::focusWidget();
    }
    return seen;
}

// Nothing is pressed or focused beforehand: the window must put the focus there by itself.
void TestKeyboard::startsInTheFirstField()
{
    QCOMPARE(QApplication::focusWidget(), window->findChild<QWidget *>("position"));
}

// After the last button Tab comes back to the first field, with no stop in between.
void TestKeyboard::tabWalksTheFormThenTheButtons()
{
    QList<QWidget *> order = expectedOrder();
    // Guards the comparison below: if the button row were not found, the list would hold the
    // fields alone and the walk would prove nothing about buttons.
    QVERIFY(order.size() >= ALL_FIELDS.size() + 4);
    order << order.first();
    QCOMPARE(walk(Qt::Key_Tab, Qt::NoModifier, order.size()), order);
}

void TestKeyboard::shiftTabWalksBack()
{
    // With stops A B C, starting on C, the list becomes C B A C: back through all of them, then
    // round from the first to the last.
    QList<QWidget *> order = expectedOrder();
    order.last()->setFocus();
    std::reverse(order.begin(), order.end());
    order << order.first();
    // Qt reports Shift+Tab as Key_Backtab with Shift held, not as Key_Tab.
    QCOMPARE(walk(Qt::Key_Backtab, Qt::ShiftModifier, order.size()), order);
}

// A QTextEdit by default takes Tab as a character. Here it must leave the text at "abc" and move
// to the next field.
void TestKeyboard::tabLeavesMultiLineFields()
{
    auto *duties = window->findChild<QTextEdit *>("duties");
    duties->setFocus();
    QTest::keyClicks(duties, "abc");
    QTest::keyClick(duties, Qt::Key_Tab);
    QCOMPARE(duties->toPlainText(), QStringLiteral("abc"));
    QCOMPARE(QApplication::focusWidget(), window->findChild<QWidget *>("lang_canto"));
}

// The title in the last column tells which command ran. On the empty form submit, print and export
// are refused with a message of their own; import complains about the damaged file that the test
// writes.
void TestKeyboard::shortcutsFireFromEveryEditor_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");
    QTest::newRow("Ctrl+S submits") << QKeySequence(Qt::CTRL | Qt::Key_S) << "email" << QStringLiteral("提交")
                                    << QStringLiteral("无法提交");
    QTest::newRow("Ctrl+O imports") << QKeySequence(Qt::CTRL | Qt::Key_O) << "email" << QStringLiteral("导入简历")
                                    << QStringLiteral("载入失败");
    QTest::newRow("Ctrl+P prints") << QKeySequence(QKeySequence::Print) << "email" << QStringLiteral("打印")
                                   << QStringLiteral("无法打印");
    // On X11 a line editor, and the one inside a date editor, take Ctrl+E as
    // "end of line": each kind of editor is asked here, on xcb too.
    for (const char *editor : {"email", "duties", "gender", "dob"})
        QTest::addRow("Ctrl+Shift+E exports from %s", editor)
            << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E) << editor << QStringLiteral("导出 PDF")
            << QStringLiteral("无法导出");
}

void TestKeyboard::shortcutsFireFromEveryEditor()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, editor);
    QFETCH(QString, button);
    QFETCH(QString, title);
    // A damaged file makes import say something, so that its shortcut can be seen to fire.
    QFile file(window->DATA_FILE);
    // Written after the window was built, so only the import shortcut meets it.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not json");
    file.close();

    QWidget *field = window->findChild<QWidget *>(editor);
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), field);
    // Compared again after the keys: the shortcut must neither type into the editor nor trigger an
    // editing command of its own.
    const QString before = window->_get(editor);
    QTest::keySequence(field, keys);
    // Exactly one title: the command ran, and it ran once.
    QCOMPARE(titles, QStringList{title});
    QCOMPARE(window->_get(editor), before);

    // The button that runs the command must name the same keys in its tooltip, written the way the
    // platform writes them.
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->text() == button)
            QVERIFY2(b->toolTip().contains(keys.toString(QKeySequence::NativeText)), qPrintable(b->toolTip()));
}

void TestKeyboard::messageBoxesCloseWithEnterOrEscape_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("kind");
    QTest::newRow("Enter closes a warning") << int(Qt::Key_Return) << int(Prompts::Kind::Warning);
    QTest::newRow("Escape closes a warning") << int(Qt::Key_Escape) << int(Prompts::Kind::Warning);
    QTest::newRow("Escape closes a critical box") << int(Qt::Key_Escape) << int(Prompts::Kind::Critical);
    QTest::newRow("Enter closes an information box") << int(Qt::Key_Enter) << int(Prompts::Kind::Information);
}

void TestKeyboard::messageBoxesCloseWithEnterOrEscape()
{
    QFETCH(int, key);
    QFETCH(int, kind);
    // Takes away the recording hook from init(), so that the real QMessageBox opens.
    Prompts::setMessageHook({});
    bool pressed = false;
    // message() blocks until its box closes, so the key is queued first; the timer fires in the
    // box's own event loop.
    QTimer::singleShot(0, this, [&] {
        QWidget *box = QApplication::activeModalWidget();
        auto *messageBox = qobject_cast<QMessageBox *>(box);
        // A failed check in here leaves only the lambda. pressed then stays false, and the check
        // after the box reports it.
        QVERIFY(messageBox);
        // Plain text keeps the tags in the message visible as typed; a file name with markup in it
        // would otherwise be rendered.
        QCOMPARE(messageBox->textFormat(), Qt::PlainText);
        QTest::keyClick(box, Qt::Key(key));
        pressed = true;
    });
    const ModalWatchdog watchdog;
    Prompts::message(window.get(), Prompts::Kind(kind), "t", "<b>not markup</b>");
    QVERIFY(pressed);
    QVERIFY(watchdog.active());
}

void TestKeyboard::focusComesBackAfterADialog_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("editor");
    // Four ways of opening a dialog, each from the line editor "email"; the name of the dialog
    // picks the call in the test.
    for (const char *dialog : {"message", "question", "save dialog", "print preview"})
        QTest::addRow("%s, from a line editor", dialog) << dialog << "email";
    QTest::newRow("save dialog, from a text box") << "save dialog"
                                                  << "duties";
}

// The dialog is stood in for by another window that takes the activation
// and goes without handing it back.
void TestKeyboard::focusComesBackAfterADialog()
{
    QFETCH(QString, dialog);
    QFETCH(QString, editor);
    QWidget *field = window->findChild<QWidget *>(editor);
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), field);
    bool shown = false;
    // The other window is local to the lambda and is destroyed on return, so the main window has
    // to take the activation back by itself.
    const auto standIn = [&shown] {
        QLineEdit other;
        other.show();
        other.activateWindow();
        shown = QTest::qWaitForWindowActive(&other);
    };
    Prompts::setMessageHook([&](Prompts::Kind, const QString &, const QString &) { standIn(); });
    Prompts::setAskHook([&](const QString &, const QString &, const QList<Prompts::Choice> &) {
        standIn();
        return 0;
    });
    Prompts::setSaveFileHook([&](const QString &, const QString &, const QString &) {
        standIn();
        return QString();
    });
    // This hook uses neither the printer nor the paint function, which is why exec() below can be
    // given a null and an empty one.
    PrintPreview::setHook([&](QPrinter *, const PrintPreview::Paint &) {
        standIn();
        return false;
    });
    if (dialog == "message")
        Prompts::message(window.get(), Prompts::Kind::Information, "t", "x");
    else if (dialog == "question")
        Prompts::ask(window.get(), "t", "x", {{"a", Prompts::Role::Accept}});
    else if (dialog == "save dialog")
        Prompts::saveFileName(window.get(), "t", "x.pdf", "PDF (*.pdf)");
    else
        PrintPreview::exec(window.get(), nullptr, {});
    // cleanup() clears only the Prompts hooks. This one refers to locals of this test and must go
    // before they do.
    PrintPreview::setHook({});
    QVERIFY(shown);
    // The activation, and the focus with it, comes back through events, so both are waited for
    // rather than read at once.
    QTRY_VERIFY(window->isActiveWindow());
    QTRY_COMPARE(QApplication::focusWidget(), field);
}

// Return and the keypad's Enter are different key codes, and the second carries the keypad
// modifier. The title is that of the one box expected.
void TestKeyboard::heldKeyAnswersNoBox_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("title");
    QTest::newRow("Return on import, a question")
        << QStringLiteral("导入简历") << int(Qt::Key_Return) << int(Qt::NoModifier) << QStringLiteral("导入简历");
    QTest::newRow("keypad Enter on submit, its success")
        << QStringLiteral("提交") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << QStringLiteral("已提交");
    QTest::newRow("Return on export, the save dialog")
        << QStringLiteral("导出 PDF") << int(Qt::Key_Return) << int(Qt::NoModifier) << QStringLiteral("导出 PDF");
}

// The key that pressed the button is still down when the box opens: its
// repeats neither answer the box nor press the button again once it closes.
void TestKeyboard::heldKeyAnswersNoBox()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, title);
    QVERIFY(QFile::copy(QStringLiteral(HK_TEST_DATA_DIR "/filled_form.json"), window->DATA_FILE));
    window->_load();
    auto *skills = window->findChild<QTextEdit *>("skills");
    // Typed on top of the loaded file. An import accepted by a repeated key would load that file
    // again, and the x would be gone.
    QTest::keyClicks(skills, "x");
    QPushButton *pressed = nullptr;
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->text() == button)
            pressed = b;
    QVERIFY(pressed);
    pressed->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), pressed);

    // Real boxes are needed from here on, so both recording hooks are removed.
    Prompts::setMessageHook({});
    Prompts::setSaveFileHook({});
    // Answers every box that opens with Escape; the first only after the repeats.
    QStringList shown;
    bool stayed = false;
    QTimer answer;
    answer.setInterval(20);
    // Ticks every 20 ms inside whatever modal loop is running; while no box is open it does
    // nothing.
    connect(&answer, &QTimer::timeout, this, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        // Every box is noted, so one reopened by a repeat of the key makes the list longer than
        // the single title expected.
        shown << box->windowTitle();
        if (shown.size() == 1) {
            holdKey(box->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers), 5, false, false);
            // Read after the repeats and before the Escape below, so it tells whether the repeats
            // alone closed the box.
            stayed = box->isVisible();
        }
        QTest::keyClick(box, Qt::Key_Escape);
    });
    answer.start();
    const QString before = skills->toPlainText();
    // The hold comes in two parts: first the press that opens the box, which the timer answers,
    // then, with the box gone, the repeats to the window and the release.
    holdKey(window->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers), 0, true, false);
    holdKey(window->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers), 5, false, true);
    answer.stop();
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false);
    QCOMPARE(shown, QStringList{title});
    QVERIFY(stayed);
    QCOMPARE(skills->toPlainText(), before);
}

// Each undo takes back one run of typing. The last column lists the value after each press of
// undo, newest step first, and ends with the empty field.
void TestKeyboard::undoWalksRunsOfTyping_data()
{
    // Typed into the field: "|" a pause, "<" Backspace, "^" Left, ">" Tab and
    // Shift+Tab back, "*" Ctrl+A, "@" a paste of an address copied with its line breaks.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shows");    // the value once typed
    QTest::addColumn<QStringList>("walk"); // the field after each undo, until there is nothing to undo
    QTest::newRow("left and come back: one history, not the editor's too") << "position"
                                                                           << "Clerk>"
                                                                           << "Clerk" << QStringList{""};
    // The pause splits the typing into "Chan" and " Tai", so the first undo gives "Chan" and the
    // second the empty field.
    QTest::newRow("a pause ends a run") << "name_en"
                                        << "Chan| Tai"
                                        << "Chan Tai" << QStringList{"Chan", ""};
    // Three runs: typing to "Chan Taj", deleting to "Chan Ta", typing to "Chan Tai". A change
    // between typing and deleting starts a new step even without a pause.
    QTest::newRow("deleting, then typing again") << "name_en"
                                                 << "Chan Taj<i"
                                                 << "Chan Tai" << QStringList{"Chan Ta", "Chan Taj", ""};
    // After Left the x goes before the n, and the one undo that follows takes only the x.
    QTest::newRow("a moved cursor ends a run") << "name_en"
                                               << "Chan^x"
                                               << "Chaxn" << QStringList{"Chan", ""};
    // Replacing a selection deletes and inserts, yet it is one step: undo goes straight to
    // "first", with no empty field in between.
    QTest::newRow("typing over a selection, undone whole") << "name_en"
                                                           << "first|*second"
                                                           << "second" << QStringList{"first", ""};
    // The clipboard's line breaks, also the doubled one, come out as single spaces, and none is
    // left at the end.
    QTest::newRow("a paste with line breaks into a line editor: one line, one step")
        << "address"
        << "Flat A|@"
        << "Flat A 12/F Tower 1" << QStringList{"Flat A", ""};
    QTest::newRow("a paste over a selection") << "address"
                                              << "Flat A|*@"
                                              << "12/F Tower 1" << QStringList{"Flat A", ""};
    QTest::newRow("a text box") << "remarks"
                                << "one|two<"
                                << "onetw" << QStringList{"onetwo", "one", ""};
    // Leaving the field ends a run as a pause does, so "two", typed after coming back, is a step
    // of its own.
    QTest::newRow("a text box, left and come back") << "remarks"
                                                    << "one>two"
                                                    << "onetwo" << QStringList{"one", ""};
    QTest::newRow("a text box, typed over a selection") << "remarks"
                                                        << "first|*second"
                                                        << "second" << QStringList{"first", ""};
    // Here the breaks inside the paste stay, with CR LF read as one break, and so does the space
    // before "Tower". The last break does not show in the value.
    QTest::newRow("a paste into a text box keeps its lines") << "remarks"
                                                             << "one|@"
                                                             << "one\n12/F\n\n Tower 1" << QStringList{"one", ""};
}

// Ctrl+Z and Ctrl+Shift+Z pressed in the field typed into walk the window's
// steps, whatever the editor's own undo would have done.
void TestKeyboard::undoWalksRunsOfTyping()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, shows);
    QFETCH(QStringList, walk);
    // Runs end after 200 ms here, and each "|" waits 300 ms, so a pause is certain to count while
    // keys sent one after another stay together.
    window->findChild<WorkModel *>()->setTypingPause(200);
    QApplication::clipboard()->setText(QStringLiteral("\n12/F\r\n\r\n Tower 1\n"));
    QWidget *editor = window->findChild<QWidget *>(key);
    editor->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), editor);
    for (const QChar c : typed) {
        if (c == '|') {
            QTest::qWait(300);
        } else if (c == '<') {
            QTest::keyClick(editor, Qt::Key_Backspace);
        } else if (c == '^') {
            QTest::keyClick(editor, Qt::Key_Left);
        } else if (c == '*') {
            QTest::keySequence(editor, QKeySequence::SelectAll);
        } else if (c == '@') {
            QTest::keySequence(editor, QKeySequence::Paste);
        } else if (c == '>') {
            QTest::keyClick(editor, Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            // If Shift+Tab did not come back, the rest of the row would be typed into another
            // field.
            QCOMPARE(QApplication::focusWidget(), editor);
        } else {
            QTest::keyClicks(editor, QString(c));
        }
    }
    // Kept for the end: redoing as many steps as were undone must lead back to exactly this value.
    const QString done = window->_get(key);
    QCOMPARE(done, shows);
    QStringList walked;
    // As many undos as the row lists. Too few steps, too many or other borders between them all
    // show up in the comparison.
    for (int i = 0; i < walk.size(); ++i) {
        QTest::keySequence(editor, QKeySequence::Undo);
        walked << window->_get(key);
    }
    QCOMPARE(walked, walk);
    // Nothing is left to undo, in the window or in the editor.
    QTest::keySequence(editor, QKeySequence::Undo);
    // One undo more than there are steps. If the editor kept a history of its own, it would show
    // here as a change.
    QCOMPARE(window->_get(key), walk.last());
    // The keys are spelled out because the standard redo sequence differs by platform; on Windows
    // it is Ctrl+Y.
    for (int i = 0; i < walk.size(); ++i)
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window->_get(key), done);
}

namespace {

// Runs user in the real print preview once it is active, and closes it after.
void inPreview(QObject *context, const std::function<void(QDialog *)> &user)
{
    // user is copied, as this function returns before the timer fires. What user itself refers to
    // stays alive, because the caller is blocked in exec() meanwhile.
    QTimer::singleShot(0, context, [user] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // Closes the dialog also when a check fails and returns early; exec() would otherwise not
        // return. A dialog that user has already closed is left alone.
        const auto closeDialog = qScopeGuard([dialog] {
            if (dialog->isVisible())
                dialog->reject();
        });
        // Shown before it is active, and under Wine active before its focus moves in.
        const auto focusInside = [dialog] { return dialog->isAncestorOf(QApplication::focusWidget()); };
        QTRY_VERIFY(dialog->isActiveWindow());
        // If the focus has not moved in after two seconds, the dialog is activated once more
        // before the check below decides.
        if (!QTest::qWaitFor(focusInside, 2000))
            dialog->activateWindow();
        QTRY_VERIFY(focusInside());
        user(dialog);
    });
}

// The painter opens the first page and each newPage() adds one. With three pages there is
// somewhere to go from the first, so the next-page button is enabled.
void threePages(QPrinter *printer)
{
    QPainter painter(printer);
    printer->newPage();
    printer->newPage();
}

} // namespace

void TestKeyboard::previewTabReachesEveryControl()
{
    // An empty hook makes exec() show the real dialog.
    PrintPreview::setHook({});
    QStringList reached, expected, unnamed;
    QString printKeys;
    inPreview(this, [&](QDialog *dialog) {
        // Left to right, then the pages; Qt disables some (the first and the
        // previous page on the first, orientation without a printer on Windows).
        const QStringList order{"fitWidth",   "fitPage",     "zoom",         "zoomOut",    "zoomIn",   "portrait",
                                "landscape",  "firstPage",   "previousPage", "pageNumber", "nextPage", "lastPage",
                                "singlePage", "facingPages", "allPages",     "pageSetup",  "print"};
        // The preview must open with the focus on the pages, since the walk below notes its
        // starting widget first.
        expected << "pages";
        for (const QString &name : order) {
            auto *control = dialog->findChild<QWidget *>(name);
            QVERIFY2(control, qPrintable(name));
            // Tab skips disabled controls, so they are left out of the expected list, though each
            // must exist.
            if (control->isEnabled())
                expected << name;
        }
        QWidget *first = QApplication::focusWidget();
        QVERIFY(first);
        // Eighteen stops at most are expected. Forty ends a walk that never returns to its start,
        // and the comparison after the loop then fails.
        for (int i = 0; i < 40; ++i) {
            QWidget *focus = QApplication::focusWidget();
            reached << focus->objectName();
            // Collects the controls that a screen reader could not name; the list must stay empty.
            if (focus->accessibleName().isEmpty())
                unnamed << focus->objectName();
            if (focus->objectName() == QLatin1String("print"))
                printKeys = focus->accessibleDescription();
            QTest::keyClick(focus, Qt::Key_Tab);
            if (QApplication::focusWidget() == first)
                break;
        }
        QCOMPARE(QApplication::focusWidget(), first);
        QVERIFY(dialog->isVisible());
    });
    QPrinter printer;
    const ModalWatchdog watchdog;
    PrintPreview::exec(window.get(), &printer, threePages);
    QVERIFY(watchdog.active());
    // The expected list depends on what is enabled, so this makes sure that it did not shrink to
    // something trivial.
    QVERIFY(expected.contains("print") && expected.contains("nextPage"));
    QCOMPARE(reached, expected);
    QCOMPARE(unnamed, QStringList());
    QCOMPARE(printKeys, QKeySequence(QKeySequence::Print).toString(QKeySequence::NativeText));
}

// Besides key sequences the first column holds small instructions: "print button" alone means
// Space on that button, and an ending in "Return" means Return on whatever has the focus.
void TestKeyboard::previewFromKeys_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("prints");
    QTest::newRow("Ctrl+P") << "Ctrl+P" << true;
    QTest::newRow("Return on the pages") << "Return" << true;
    QTest::newRow("Space on the print button") << "print button" << true;
    QTest::newRow("Return on the print button") << "print button, Return" << true;
    // A focused button keeps Return for itself: it zooms, and the preview's own meaning of Return,
    // printing, does not apply.
    QTest::newRow("Return on the zoom-in button") << "zoom-in button, Return" << false;
    QTest::newRow("Escape") << "Escape" << false;
}

// Printing asks through the print dialog, or on Windows without a printer
// says that there is none.
void TestKeyboard::previewFromKeys()
{
    QFETCH(QString, keys);
    QFETCH(bool, prints);
    PrintPreview::setHook({});
    bool asked = false;
    bool open = false;
    Prompts::setMessageHook([&](Prompts::Kind, const QString &title, const QString &) {
        asked = asked || title == QStringLiteral("没有打印机");
    });
    // The print dialog runs a modal loop inside the preview's. This timer goes on ticking there,
    // notes the dialog and declines it.
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, this, [&] {
        if (auto *ask = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget())) {
            asked = true;
            ask->reject();
        }
    });
    answer.start();
    inPreview(this, [&](QDialog *dialog) {
        // Gets there by Tab, as a user would, in at most 40 presses; the comparison after the loop
        // fails if the control was not reached.
        const auto tabTo = [](const QString &name) {
            for (int i = 0; i < 40 && QApplication::focusWidget()->objectName() != name; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), name);
        };
        if (keys.startsWith(QLatin1String("print button")))
            tabTo(QStringLiteral("print"));
        else if (keys.startsWith(QLatin1String("zoom-in button")))
            tabTo(QStringLiteral("zoomIn"));
        QWidget *focus = QApplication::focusWidget();
        if (keys == QLatin1String("print button"))
            QTest::keyClick(focus, Qt::Key_Space);
        else if (keys.endsWith(QLatin1String("Return")))
            QTest::keyClick(focus, Qt::Key_Return);
        else
            QTest::keySequence(focus, QKeySequence(keys));
        // Rows that print wait until something has asked; the others go on at once and are judged
        // by asked after the preview has closed.
        QTRY_VERIFY(asked || !prints);
        // Read before the guard in inPreview() closes the dialog. Declining to print must leave
        // the preview open; only Escape closes it.
        open = dialog->isVisible();
    });
    QPrinter printer;
    const ModalWatchdog watchdog;
    PrintPreview::exec(window.get(), &printer, threePages);
    QVERIFY(watchdog.active());
    QCOMPARE(asked, prints);
    QCOMPARE(open, keys != QLatin1String("Escape"));
}

// The first column picks a branch of the test, the second names the field that must end up focused
// and wholly in view.
void TestKeyboard::changesComeIntoView_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("field"); // focused and in view afterwards
    QTest::newRow("undo from the foot of the form changes the top") << "undo"
                                                                    << "position";
    QTest::newRow("the undo button pressed for the last step") << "button"
                                                               << "salary";
    QTest::newRow("the undo button held down with Enter") << "held"
                                                          << "remarks";
    QTest::newRow("Tab's wrap from the last field") << "wrap"
                                                    << "position";
    QTest::newRow("a click on a half-hidden field") << "click"
                                                    << "company";
}

// The field that a change or a move of the focus reaches comes into view
// whole, and the next key goes to it.
void TestKeyboard::changesComeIntoView()
{
    QFETCH(QString, how);
    QFETCH(QString, field);
    // Shorter than usual, so that typing becomes a finished step quickly.
    window->findChild<WorkModel *>()->setTypingPause(100);
    auto *target = window->findChild<QWidget *>(field);
    auto *remarks = window->findChild<QTextEdit *>("remarks");
    QScrollBar *bar = formScrollBar();
    // A QTextEdit takes clicks on its viewport, not on its frame. The point near the top left
    // corner also hits a field whose lower half is out of view.
    const auto clickInto = [](QWidget *editor) {
        auto *text = qobject_cast<QTextEdit *>(editor);
        QTest::mouseClick(text ? text->viewport() : editor, Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_COMPARE(QApplication::focusWidget(), editor);
    };
    QPushButton *undo = nullptr;
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("撤销"))
            undo = b;
    if (how == "undo") {
        QTest::keyClicks(target, "Clerk");
        bar->setValue(bar->maximum());
        // Makes sure that the start is what the row claims: with both fields in view at once,
        // nothing would have to scroll.
        QVERIFY(inView(remarks) && !inView(target));
        clickInto(remarks);
        QTest::keyClicks(remarks, "note");
        QTest::keySequence(remarks, QKeySequence::Undo);
        // The first undo takes back "note" in the field at hand, so the focus stays. Only the
        // second one reaches "Clerk" and has to move it.
        QCOMPARE(QApplication::focusWidget(), remarks);
        QTest::keySequence(remarks, QKeySequence::Undo);
        QCOMPARE(window->_get(field), QString());
        // The mark sits on the field changed last; the one that the earlier undo left on the
        // remarks is gone.
        QCOMPARE(target->property(FieldMarks::CHANGE_PROPERTY).toByteArray(), QByteArray("changed"));
        QCOMPARE(remarks->property(FieldMarks::CHANGE_PROPERTY).toByteArray(), QByteArray());
    } else if (how == "button" || how == "held") {
        target->setFocus();
        QTest::keyClicks(target, "25000");
        undo->setFocus(Qt::TabFocusReason);
        // Scrolled to the end away from the field: to the top for the remarks, to the bottom for
        // the salary.
        bar->setValue(how == "held" ? 0 : bar->maximum());
        // The only step is undone at the first press, which disables the button while the key goes
        // on repeating. The field must still read empty afterwards.
        if (how == "held")
            holdKey(window->windowHandle(), Qt::Key_Return, Qt::NoModifier, 5);
        else
            QTest::keyClick(undo, Qt::Key_Space);
        QCOMPARE(window->_get(field), QString());
        QVERIFY(!undo->isEnabled());
    } else if (how == "wrap") {
        bar->setValue(bar->maximum());
        clickInto(remarks);
        // Goes through the buttons and round to the first field; the bound of 20 ends a walk that
        // misses it.
        for (int i = 0; i < 20 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    } else if (how == "click") {
        // The field's lower half below the view.
        const QWidget *cell = target->parentWidget();
        const int top = cell->mapTo(window->findChild<QScrollArea *>("formScroll")->widget(), QPoint()).y();
        // Puts the view's lower edge at the middle of the cell. With top 600, height 80 and a view
        // of 400 the bar goes to 240, and the view ends at 640.
        bar->setValue(top + cell->height() / 2 - bar->pageStep());
        QVERIFY(!inView(target));
        clickInto(target);
    }
    QCOMPARE(QApplication::focusWidget(), target);
    QTRY_VERIFY(inView(target));
    const QString before = window->_get(field);
    // Sent to whatever has the focus, not to the target, so the new value shows that typing goes
    // on where the user is looking.
    QTest::keyClicks(QApplication::focusWidget(), "9");
    QCOMPARE(window->_get(field), before + "9");
    // The mark must go away by itself. Twice its lifetime leaves room for a slow machine.
    if (how == "undo")
        QTRY_COMPARE_WITH_TIMEOUT(target->property(FieldMarks::CHANGE_PROPERTY).toByteArray(), QByteArray(),
                                  2 * FieldMarks::CHANGE_MARK_MS);
}

// A submit from the keyboard while 撤销 has the focus ends the steps: the
// focus goes back to the button before it, not on to the form's first field.
void TestKeyboard::aButtonGoneDisabledHandsTheFocusBack()
{
    QVERIFY(QFile::copy(QStringLiteral(HK_TEST_DATA_DIR "/filled_form.json"), window->DATA_FILE));
    window->_load();
    // One character gives 撤销 a step to undo; a disabled button could not take the focus.
    QTest::keyClicks(window->findChild<QLineEdit *>("salary"), "0");
    QHash<QString, QPushButton *> buttons;
    for (QPushButton *b : window->findChildren<QPushButton *>())
        buttons.insert(b->text(), b);
    QPushButton *undo = buttons.value(QStringLiteral("撤销"));
    QVERIFY(undo->isEnabled());
    undo->setFocus(Qt::TabFocusReason);
    QTest::keyClick(undo, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(titles, QStringList{QStringLiteral("已提交")});
    QVERIFY(!undo->isEnabled());
    // The focus must move before the user's next key, so it is read at once, without waiting.
    QCOMPARE(QApplication::focusWidget(), buttons.value(QStringLiteral("打印")));
}

// The third column is a key pressed after the typing, 0 for none. Without one, the date must be
// taken or refused as soon as its last character is in.
void TestKeyboard::datesTypedWhole_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("lastKey");
    QTest::addColumn<QString>("date"); // empty: the date as it was

    // The 25th cannot be a month, so a day-first text has only one reading, and 12/25/1985 has
    // none that is allowed.
    const QString christmas = QStringLiteral("1985-12-25");
    QTest::newRow("over the whole date") << "select all" << christmas << 0 << christmas;
    QTest::newRow("over the whole date, slashes") << "select all"
                                                  << "1985/12/25" << 0 << christmas;
    QTest::newRow("over the whole date, day first") << "select all"
                                                    << "25/12/1985" << 0 << christmas;
    QTest::newRow("into the emptied field") << "empty" << christmas << 0 << christmas;
    QTest::newRow("full-width, from an input method")
        << "input method" << QString::fromUtf8("１９８５－１２－２５") << 0 << christmas;
    QTest::newRow("at the cursor, nothing selected") << "click"
                                                     << "25/12/1985" << 0 << christmas;
    QTest::newRow("after Tab, over the year") << "tab" << christmas << 0 << christmas;
    // Only the year's part is replaced; month and day stay those of today, which is why the
    // expected date is computed.
    QTest::newRow("after Tab, the year alone")
        << "tab"
        << "1985" << int(Qt::Key_Return) << QDate::currentDate().toString(QStringLiteral("1985-MM-dd"));
    // After "1985-6-5" another digit could still follow, so the date is settled only when Tab
    // leaves the field.
    QTest::newRow("one-digit month and day, then Tab") << "select all"
                                                       << "1985-6-5" << int(Qt::Key_Tab) << "1985-06-05";
    QTest::newRow("two-digit year, refused") << "select all"
                                             << "25/12/85" << int(Qt::Key_Return) << "";
    QTest::newRow("month first, refused") << "select all"
                                          << "12/25/1985" << 0 << "";
    QTest::newRow("30 February, refused") << "select all"
                                          << "1985-02-30" << 0 << "";
    QTest::newRow("Escape gives the date back") << "select all"
                                                << "1985-1" << int(Qt::Key_Escape) << "";
}

// As an applicant types a date: whole, in one of the forms used in Hong Kong,
// into the date of birth however its text was selected; one undo takes it back.
void TestKeyboard::datesTypedWhole()
{
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(int, lastKey);
    QFETCH(QString, date);

    // The date a new form shows: what undo goes back to.
    const QString before = QDate::currentDate().toString(DATE_FORMAT);
    auto *edit = window->findChild<QDateEdit *>("dob");
    auto *line = edit->findChild<QLineEdit *>();
    if (start == QLatin1String("tab")) {
        QWidget *gender = window->findChild<QWidget *>("gender");
        gender->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(gender->hasFocus());
        QTest::keyClick(gender, Qt::Key_Tab);
        // Tab into a date editor selects its first part, the four digits of the year, and typing a
        // whole date must work from there too.
        QCOMPARE(line->selectedText(), before.left(4));
    } else {
        edit->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(edit->hasFocus());
        // A click inside the text places the cursor and selects nothing; the rows other than
        // "click" then select or empty from this state.
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(line->width() / 3, line->height() / 2));
        QVERIFY(!line->hasSelectedText());
        if (start != QLatin1String("click"))
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        if (start == QLatin1String("empty")) {
            QTest::keyClick(edit, Qt::Key_Backspace);
            QCOMPARE(line->text(), QString());
        }
    }
    if (start == QLatin1String("input method")) {
        QInputMethodEvent commit;
        commit.setCommitString(typed);
        // An input method hands over the whole text in one event, without key presses, so it takes
        // another way into the editor than typing does.
        QApplication::sendEvent(edit, &commit);
    } else {
        QTest::keyClicks(edit, typed);
    }
    // Sent to the focused widget, so that Tab, Return or Escape takes the way it takes for a user.
    if (lastKey)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(lastKey));

    const QString message = edit->parentWidget()->findChild<QLabel *>(QLatin1String(FieldMarks::MESSAGE_NAME))->text();
    // A refused date changes neither the value nor the text shown. The reason stands under the
    // field, except after Escape, where the user took the text back.
    if (date.isEmpty()) {
        QCOMPARE(window->_get("dob"), before);
        QCOMPARE(line->text(), before);
        QCOMPARE(message, lastKey == Qt::Key_Escape ? QString() : typedDateRefusal(typed));
        return;
    }
    QCOMPARE(window->_get("dob"), date);
    QCOMPARE(line->text(), date);
    QCOMPARE(message, QString());
    // The Tab row has left the field by now, and the undo key is meant to be pressed in it.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    // One undo goes from the typed date to the one before it, past no half-typed stage.
    QCOMPARE(window->_get("dob"), before);
}

void TestKeyboard::unlikelyBirthGoesBackByDefault_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

// The real box: its buttons keep their Chinese names and describe themselves in
// English; Enter and Escape go back to the date of birth, submitting nothing.
void TestKeyboard::unlikelyBirthGoesBackByDefault()
{
    QFETCH(int, key);
    // Everything but the date of birth is filled in. That keeps today's date, so the question
    // about it is what stands between this form and a submit.
    const QList<std::pair<const char *, const char *>> valid = {
        {"position", "Clerk"},  {"name_cn", "陈大文"}, {"name_en", "Chan Tai Man"},
        {"hkid", "A123456(3)"}, {"phone", "91234567"}, {"email", "tm.chan@example.com"},
    };
    for (const auto &[field, value] : valid)
        window->_set(field, QString::fromUtf8(value));
    // Starts away from the date of birth, so that the focus found there at the end can only have
    // been moved.
    window->findChild<QWidget *>("position")->setFocus();
    QStringList buttons;
    QString text;
    // _save() blocks in the box; the timer reads its texts there, before the key closes it.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        text = box->text();
        for (QAbstractButton *button : box->buttons())
            buttons << button->text() + " / " + button->accessibleDescription();
        QTest::keyClick(box, Qt::Key(key));
    });
    const ModalWatchdog watchdog;
    window->_save();
    // The order of a message box's buttons depends on the platform, so the texts are compared
    // sorted.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("仍然提交 / Submit it all the same"),
                                   QStringLiteral("返回修改 / Go back and change it")}));
    QVERIFY2(text.contains("\nThe date of birth given is "), qPrintable(text));
    // Neither a success nor a refusal was announced, and the check below shows that no file was
    // written.
    QCOMPARE(titles, QStringList());
    QVERIFY(!QFile::exists(window->DATA_FILE));
    QTRY_COMPARE(QApplication::focusWidget(), window->findChild<QWidget *>("dob"));
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
