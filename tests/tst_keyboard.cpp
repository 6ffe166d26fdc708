#include "modalwatchdog.h"
#include "ui/mainwindow.h"
#include "ui/printpreview.h"
#include "ui/prompts.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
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

private:
    QList<QWidget *> walk(Qt::Key key, Qt::KeyboardModifiers modifiers, int stops);
    QList<QWidget *> expectedOrder() const;

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainWindow> window;
    QStringList titles;
};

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
    Prompts::setSaveFileHook({});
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

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
