#include "export/pdffont.h"
#include "heldkey.h"
#include "modalwatchdog.h"
#include "storage/workmodel.h"
#include "ui/mainwindow.h"
#include "ui/printpreview.h"
#include "ui/prompts.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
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

private:
    QList<QWidget *> walk(Qt::Key key, Qt::KeyboardModifiers modifiers, int stops);
    QList<QWidget *> expectedOrder() const;

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainWindow> window;
    QStringList titles;
};

void TestKeyboard::initTestCase()
{
    registerPdfFont(pdfFontFiles());
}

void TestKeyboard::init()
{
    dir = std::make_unique<QTemporaryDir>();
    titles.clear();
    Prompts::setMessageHook([this](Prompts::Kind, const QString &title, const QString &) { titles << title; });
    Prompts::setSaveFileHook([](const QString &, const QString &, const QString &) { return QString(); });
    window = std::make_unique<MainWindow>(dir->path());
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void TestKeyboard::cleanup()
{
    window.reset();
    Prompts::setMessageHook({});
    Prompts::setAskHook({});
    Prompts::setSaveFileHook({});
    // Keys reach only the widget dialog; Windows' own takes them from the system.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
}

QList<QWidget *> TestKeyboard::expectedOrder() const
{
    QList<QWidget *> order;
    for (const FieldSpec &f : ALL_FIELDS)
        order << window->findChild<QWidget *>(f.key);
    // The buttons as the row shows them, however many it holds; a disabled
    // one (undo with nothing to undo) takes no focus.
    auto *row = window->findChild<QBoxLayout *>(QStringLiteral("buttonRow"));
    for (int i = 0; row && i < row->count(); ++i)
        if (QWidget *w = row->itemAt(i)->widget(); w && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            order << w;
    return order;
}

// Where the focus stands after each of stops - 1 presses of key.
QList<QWidget *> TestKeyboard::walk(Qt::Key key, Qt::KeyboardModifiers modifiers, int stops)
{
    QList<QWidget *> seen{QApplication::focusWidget()};
    while (seen.size() < stops) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        seen << QApplication::focusWidget();
    }
    return seen;
}

void TestKeyboard::startsInTheFirstField()
{
    QCOMPARE(QApplication::focusWidget(), window->findChild<QWidget *>("position"));
}

// After the last button Tab comes back to the first field, with no stop in between.
void TestKeyboard::tabWalksTheFormThenTheButtons()
{
    QList<QWidget *> order = expectedOrder();
    QVERIFY(order.size() >= ALL_FIELDS.size() + 4);
    order << order.first();
    QCOMPARE(walk(Qt::Key_Tab, Qt::NoModifier, order.size()), order);
}

void TestKeyboard::shiftTabWalksBack()
{
    QList<QWidget *> order = expectedOrder();
    order.last()->setFocus();
    std::reverse(order.begin(), order.end());
    order << order.first();
    QCOMPARE(walk(Qt::Key_Backtab, Qt::ShiftModifier, order.size()), order);
}

void TestKeyboard::tabLeavesMultiLineFields()
{
    auto *duties = window->findChild<QTextEdit *>("duties");
    duties->setFocus();
    QTest::keyClicks(duties, "abc");
    QTest::keyClick(duties, Qt::Key_Tab);
    QCOMPARE(duties->toPlainText(), QStringLiteral("abc"));
    QCOMPARE(QApplication::focusWidget(), window->findChild<QWidget *>("lang_canto"));
}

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
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not json");
    file.close();

    QWidget *field = window->findChild<QWidget *>(editor);
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), field);
    const QString before = window->_get(editor);
    QTest::keySequence(field, keys);
    QCOMPARE(titles, QStringList{title});
    QCOMPARE(window->_get(editor), before);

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
    Prompts::setMessageHook({});
    bool pressed = false;
    QTimer::singleShot(0, this, [&] {
        QWidget *box = QApplication::activeModalWidget();
        auto *messageBox = qobject_cast<QMessageBox *>(box);
        QVERIFY(messageBox);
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
    PrintPreview::setHook({});
    QVERIFY(shown);
    QTRY_VERIFY(window->isActiveWindow());
    QTRY_COMPARE(QApplication::focusWidget(), field);
}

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
    QTest::keyClicks(skills, "x");
    QPushButton *pressed = nullptr;
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->text() == button)
            pressed = b;
    QVERIFY(pressed);
    pressed->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), pressed);

    Prompts::setMessageHook({});
    Prompts::setSaveFileHook({});
    // Answers every box that opens with Escape; the first only after the repeats.
    QStringList shown;
    bool stayed = false;
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, this, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        shown << box->windowTitle();
        if (shown.size() == 1) {
            holdKey(box->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers), 5, false, false);
            stayed = box->isVisible();
        }
        QTest::keyClick(box, Qt::Key_Escape);
    });
    answer.start();
    const QString before = skills->toPlainText();
    holdKey(window->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers), 0, true, false);
    holdKey(window->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers), 5, false, true);
    answer.stop();
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false);
    QCOMPARE(shown, QStringList{title});
    QVERIFY(stayed);
    QCOMPARE(skills->toPlainText(), before);
}

void TestKeyboard::undoWalksRunsOfTyping_data()
{
    // Typed into the field: "|" a pause, "<" Backspace, "^" Left, ">" Tab and Shift+Tab back.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("walk"); // the field after each undo, until there is nothing to undo
    QTest::newRow("left and come back: one history, not the editor's too") << "position"
                                                                           << "Clerk>" << QStringList{""};
    QTest::newRow("a pause ends a run") << "name_en"
                                        << "Chan| Tai" << QStringList{"Chan", ""};
    QTest::newRow("deleting, then typing again") << "name_en"
                                                 << "Chan Taj<i" << QStringList{"Chan Ta", "Chan Taj", ""};
    QTest::newRow("a moved cursor ends a run") << "name_en"
                                               << "Chan^x" << QStringList{"Chan", ""};
    QTest::newRow("a text box") << "remarks"
                                << "one|two<" << QStringList{"onetwo", "one", ""};
    QTest::newRow("a text box, left and come back") << "remarks"
                                                    << "one>two" << QStringList{"one", ""};
}

// Ctrl+Z and Ctrl+Shift+Z pressed in the field typed into walk the window's
// steps, whatever the editor's own undo would have done.
void TestKeyboard::undoWalksRunsOfTyping()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QStringList, walk);
    window->findChild<WorkModel *>()->setTypingPause(200);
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
        } else if (c == '>') {
            QTest::keyClick(editor, Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), editor);
        } else {
            QTest::keyClicks(editor, QString(c));
        }
    }
    const QString done = window->_get(key);
    QStringList walked;
    for (int i = 0; i < walk.size(); ++i) {
        QTest::keySequence(editor, QKeySequence::Undo);
        walked << window->_get(key);
    }
    QCOMPARE(walked, walk);
    // Nothing is left to undo, in the window or in the editor.
    QTest::keySequence(editor, QKeySequence::Undo);
    QCOMPARE(window->_get(key), walk.last());
    for (int i = 0; i < walk.size(); ++i)
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window->_get(key), done);
}

namespace {

// Runs user in the real print preview once it is active, and closes it after.
void inPreview(QObject *context, const std::function<void(QDialog *)> &user)
{
    QTimer::singleShot(0, context, [user] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        const auto closeDialog = qScopeGuard([dialog] {
            if (dialog->isVisible())
                dialog->reject();
        });
        // Shown before it is active, and under Wine active before its focus moves in.
        const auto focusInside = [dialog] { return dialog->isAncestorOf(QApplication::focusWidget()); };
        QTRY_VERIFY(dialog->isActiveWindow());
        if (!QTest::qWaitFor(focusInside, 2000))
            dialog->activateWindow();
        QTRY_VERIFY(focusInside());
        user(dialog);
    });
}

void threePages(QPrinter *printer)
{
    QPainter painter(printer);
    printer->newPage();
    printer->newPage();
}

} // namespace

void TestKeyboard::previewTabReachesEveryControl()
{
    PrintPreview::setHook({});
    QStringList reached, expected, unnamed;
    QString printKeys;
    inPreview(this, [&](QDialog *dialog) {
        // Left to right, then the pages; Qt disables some (the first and the
        // previous page on the first, orientation without a printer on Windows).
        const QStringList order{"fitWidth",   "fitPage",     "zoom",         "zoomOut",    "zoomIn",   "portrait",
                                "landscape",  "firstPage",   "previousPage", "pageNumber", "nextPage", "lastPage",
                                "singlePage", "facingPages", "allPages",     "pageSetup",  "print"};
        expected << "pages";
        for (const QString &name : order) {
            auto *control = dialog->findChild<QWidget *>(name);
            QVERIFY2(control, qPrintable(name));
            if (control->isEnabled())
                expected << name;
        }
        QWidget *first = QApplication::focusWidget();
        QVERIFY(first);
        for (int i = 0; i < 40; ++i) {
            QWidget *focus = QApplication::focusWidget();
            reached << focus->objectName();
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
    QVERIFY(expected.contains("print") && expected.contains("nextPage"));
    QCOMPARE(reached, expected);
    QCOMPARE(unnamed, QStringList());
    QCOMPARE(printKeys, QKeySequence(QKeySequence::Print).toString(QKeySequence::NativeText));
}

void TestKeyboard::previewFromKeys_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("prints");
    QTest::newRow("Ctrl+P") << "Ctrl+P" << true;
    QTest::newRow("Return on the pages") << "Return" << true;
    QTest::newRow("Space on the print button") << "print button" << true;
    QTest::newRow("Return on the print button") << "print button, Return" << true;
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
        QTRY_VERIFY(asked || !prints);
        open = dialog->isVisible();
    });
    QPrinter printer;
    const ModalWatchdog watchdog;
    PrintPreview::exec(window.get(), &printer, threePages);
    QVERIFY(watchdog.active());
    QCOMPARE(asked, prints);
    QCOMPARE(open, keys != QLatin1String("Escape"));
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
