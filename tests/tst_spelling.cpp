/*
 * Drives a real main window with synthetic keys, context-menu events and F7, then reads back which
 * words the spelling checker marked. Each test gets a fresh temporary folder and a fresh window,
 * and starts once the checker reports Ready. Marks are read from the layout formats of a
 * QTextEdit, while for a QLineEdit the checker is asked again about its text; red pixels are
 * counted where the drawing itself matters. Marks may change some time after an edit, so their
 * coming and going is mostly polled. The checker belongs to the window, so its pointer is good
 * only as long as that window lives.
 */
#include "export/pdffont.h"
#include "spell/spellcheck.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"

#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

#include <memory>

// Spelling in the window: the underline, the right-click menu and F7, as a
// user meets them.
class TestSpelling : public QObject
{
    Q_OBJECT

private slots:
    // Registered once for the whole run, ahead of the first window and of the one test that
    // exports a PDF.
    void initTestCase() { registerPdfFont(pdfFontPath()); }
    void init();
    void cleanup();
    void underlineComesOnceTheWordIsTyped();
    void suggestionTakenIsOneUndoStep();
    void addedWordSurvivesARestart();
    void ignoreAllLeavesEveryEditor();
    void switchedOffAndOn();
    void f7GoesToTheNextMisspeltWord();
    void fieldsThatAreNotProseAreNotChecked();
    void underlineFromPixels();
    void noUnderlineInThePdf();

private:
    void startWindow();
    // Matches on both object name and type: a key whose editor is of another class gives null.
    template<typename T> T *editor(const char *key) { return window->findChild<T *>(QLatin1String(key)); }
    QMenu *menuAt(QWidget *editor, int position);
    QAction *entry(QMenu *menu, const QString &text);
    QStringList waved(QTextEdit *text);
    QStringList markedIn(QLineEdit *line);
    int redPixels(const QImage &image);

    // Declared before the window and so destroyed after it: the folder outlives the window that
    // works in it.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainWindow> window;
    // Found among the window's children and owned by it, so it dangles from window.reset() until
    // startWindow() looks it up again.
    SpellCheck *check = nullptr;
    // Titles only. They say what went wrong when a PDF is not there, and an empty list shows that
    // no box came up.
    QStringList messages;
};

void TestSpelling::init()
{
    // Assigning here deletes the previous test's folder; its window has gone already, in
    // cleanup().
    dir = std::make_unique<QTemporaryDir>();
    messages.clear();
    Prompts::setMessageHook([this](Prompts::Kind, const QString &title, const QString &) { messages << title; });
    // Any question gets answer 1, the index of the second choice.
    Prompts::setAskHook([](const QString &, const QString &, const QList<Prompts::Choice> &) { return 1; });
    // Last, because a window can raise boxes while it is being built and the hooks must be there
    // to catch them.
    startWindow();
}

void TestSpelling::startWindow()
{
    window = std::make_unique<MainWindow>(dir->path());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    check = window->findChild<SpellCheck *>();
    QVERIFY(check);
    // The tests compare marks, so none may begin before the checker is ready; it gets up to 20
    // seconds.
    QTRY_COMPARE_WITH_TIMEOUT(check->state(), SpellCheck::State::Ready, 20000);
}

void TestSpelling::cleanup()
{
    // A test may end with its menu still open, as the F7 one does. It is closed while the window
    // is still there.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    // Goes before the hooks do, so that a box raised while closing would still reach them and not
    // the screen.
    window.reset();
    Prompts::setMessageHook({});
    Prompts::setAskHook({});
}

// Opens the context menu for the character at the given index and returns it, or null when none
// opens within five seconds. A QLineEdit gets a keyboard event and a QTextEdit a mouse event, so
// both ways of asking for the menu are used.
QMenu *TestSpelling::menuAt(QWidget *editor, int position)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // The event's point is the same for every call, so the caret alone carries the position.
        line->setCursorPosition(position);
        QContextMenuEvent event(QContextMenuEvent::Keyboard, {}, line->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(line, &event);
    } else {
        auto *text = qobject_cast<QTextEdit *>(editor);
        // A cursor of its own on the document: the editor's caret and selection stay where the
        // test left them.
        QTextCursor cursor(text->document());
        cursor.setPosition(position);
        // The caret's rectangle lies between two characters. Two pixels to the right puts the
        // point inside the one that follows, so position 10 in "Handled reconcilation" hits the
        // "c" at index 10.
        const QPoint at = text->cursorRect(cursor).center() + QPoint(2, 0);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, text->viewport()->mapToGlobal(at));
        // Sent to the viewport, since cursorRect() gives viewport coordinates.
        QApplication::sendEvent(text->viewport(), &event);
    }
    // A menu that never opens fails the test at its first use.
    if (!QTest::qWaitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; }, 5000))
        qWarning("no menu opened");
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Compares the whole text and gives the first match, or null. Tests also use the null to show that
// an entry is absent.
QAction *TestSpelling::entry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Reads the ranges laid over each block's layout, which is where a syntax highlighter puts its
// formats; the document's own character formats are not looked at. Words come in document order,
// and range.start counts from the start of its block.
QStringList TestSpelling::waved(QTextEdit *text)
{
    QStringList words;
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next())
        for (const QTextLayout::FormatRange &range : block.layout()->formats())
            if (range.format.underlineStyle() == QTextCharFormat::WaveUnderline)
                words << block.text().mid(range.start, range.length);
    return words;
}

// Tells what the checker judges misspelt in the text as it is now, not what is painted. The
// painting of a line field is covered by the pixel test.
QStringList TestSpelling::markedIn(QLineEdit *line)
{
    QStringList words;
    for (const WordSpan &span : check->misspelt(line->text()))
        words << line->text().mid(span.start, span.length);
    return words;
}

int TestSpelling::redPixels(const QImage &image)
{
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Red must exceed the stronger of green and blue by more than 60. Half-blended with
            // white, (255, 128, 128) differs by 127 and counts; greys differ by 0 and do not. The
            // comparison adds 1 or 0.
            const QColor c = image.pixelColor(x, y);
            // The wave's red, blended by antialiasing with a light or a dark background.
            red += c.red() - std::max(c.green(), c.blue()) > 60;
        }
    return red;
}

void TestSpelling::underlineComesOnceTheWordIsTyped()
{
    auto *duties = editor<QTextEdit>("duties");
    duties->setFocus();
    QTest::keyClicks(duties, QStringLiteral("Handled acounts"));
    // Judged by now, but still being typed.
    QTest::qWait(300);
    QCOMPARE(waved(duties), QStringList());
    QTest::keyClick(duties, Qt::Key_Space);
    QTRY_COMPARE(waved(duties), QStringList{"acounts"});
    // Moving away from a word being typed finishes it too.
    QTest::keyClicks(duties, QStringLiteral("and recievables"));
    // The caret still touches the end of "recievables", so only the earlier word may be marked.
    QCOMPARE(waved(duties), QStringList{"acounts"});
    // Moves the caret without changing the text, so the new mark can come only from the move.
    QTest::keyClick(duties, Qt::Key_Left);
    // The list stands in parentheses because the preprocessor would split the macro's arguments at
    // a comma inside bare braces.
    QTRY_COMPARE(waved(duties), (QStringList{"acounts", "recievables"}));
}

void TestSpelling::suggestionTakenIsOneUndoStep()
{
    auto *duties = editor<QTextEdit>("duties");
    duties->setFocus();
    QTest::keyClicks(duties, QStringLiteral("Handled reconcilation daily"));
    QTRY_COMPARE(waved(duties), QStringList{"reconcilation"});
    // "Handled " takes indexes 0 to 7, so 10 falls inside the misspelt word.
    QMenu *menu = menuAt(duties, 10);
    const QList<QAction *> actions = menu->actions();
    QStringList texts;
    for (QAction *action : actions)
        texts << action->text();
    const int ignore = texts.indexOf(QStringLiteral("全部忽略"));
    // Everything before this entry is a suggestion, so its index is their number: at least one and
    // at most five. A missing entry gives -1 and fails too.
    QVERIFY2(ignore > 0 && ignore <= 5, qPrintable(texts.join('|')));
    QVERIFY(texts.mid(0, ignore).contains(QStringLiteral("reconciliation")));
    QCOMPARE(texts.mid(ignore, 2), (QStringList{"全部忽略", "添加到词典"}));
    // The editor's own entries follow, after a separator, and the switch comes last.
    QVERIFY(actions[ignore + 2]->isSeparator());
    // The separator is at ignore + 2 and the switch is last, at ignore + 6 or later, which leaves
    // at least three entries of the editor's own between them.
    QVERIFY(actions.size() > ignore + 6);
    QCOMPARE(texts.last(), QStringLiteral("检查拼写"));

    entry(menu, QStringLiteral("reconciliation"))->trigger();
    QCOMPARE(window->_get("duties"), QStringLiteral("Handled reconciliation daily"));
    QTRY_COMPARE(waved(duties), QStringList());
    QPushButton *undo = nullptr;
    for (QPushButton *button : window->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("撤销"))
            undo = button;
    QVERIFY(undo);
    // The tooltip names the step the next click takes back, so the correction is known to be on
    // top before it is undone.
    QVERIFY(undo->toolTip().startsWith(QStringLiteral("撤销更正拼写")));
    undo->click();
    QCOMPARE(window->_get("duties"), QStringLiteral("Handled reconcilation daily"));
    // The typing before it is a step of its own.
    QVERIFY(undo->isEnabled());
    // One click empties the box: all the typing made a single step.
    undo->click();
    QCOMPARE(window->_get("duties"), QString());
}

void TestSpelling::addedWordSurvivesARestart()
{
    window->_set("company", "Wendrelia Trading");
    auto *company = editor<QLineEdit>("company");
    QTRY_COMPARE(markedIn(company), QStringList{"Wendrelia"});
    // Index 3 lies in "Wendrelia", which starts the line.
    entry(menuAt(company, 3), QStringLiteral("添加到词典"))->trigger();
    QCOMPARE(markedIn(company), QStringList());
    QFile list(dir->filePath("hk_app_data.words.txt"));
    QVERIFY(list.open(QIODevice::ReadOnly));
    // The list is read straight after the click, so it must be on disk by then, one word to a
    // line.
    QCOMPARE(list.readAll(), QByteArray("Wendrelia\n"));
    QCOMPARE(messages, QStringList());

    // Without this the new window would be built before the assignment in startWindow() let go of
    // the old one, and both would use the folder at once.
    window.reset();
    startWindow();
    window->_set("remarks", "Wendrelia Trading, not Wendrelya");
    // "Wendrelya" is there as a control: it shows that the new window does check, so the missing
    // mark on "Wendrelia" means something.
    QTRY_COMPARE(waved(editor<QTextEdit>("remarks")), QStringList{"Wendrelya"});
}

void TestSpelling::ignoreAllLeavesEveryEditor()
{
    window->_set("duties", "Checked acounts weekly");
    window->_set("position", "Acounts clerk");
    auto *duties = editor<QTextEdit>("duties");
    QTRY_COMPARE(waved(duties), QStringList{"acounts"});
    QTRY_COMPARE(markedIn(editor<QLineEdit>("position")), QStringList{"Acounts"});
    entry(menuAt(duties, 10), QStringLiteral("全部忽略"))->trigger();
    QTRY_COMPARE(waved(duties), QStringList());
    // The word is ignored as written: the capitalised one is another word.
    QCOMPARE(markedIn(editor<QLineEdit>("position")), QStringList{"Acounts"});
    // Ignoring, unlike adding, leaves no word list on disk.
    QVERIFY(!QFile::exists(dir->filePath("hk_app_data.words.txt")));
}

void TestSpelling::switchedOffAndOn()
{
    window->_set("skills", "Excel, Wrod and typng");
    auto *skills = editor<QTextEdit>("skills");
    QTRY_COMPARE(waved(skills), (QStringList{"Wrod", "typng"}));
    // Index 1 is in "Excel", which is spelt correctly: the switch is offered there as well.
    QAction *toggle = entry(menuAt(skills, 1), QStringLiteral("检查拼写"));
    QVERIFY(toggle->isCheckable() && toggle->isChecked());
    toggle->trigger();
    QTRY_COMPARE(waved(skills), QStringList());
    // Index 9 is inside "Wrod". With checking off, even a misspelt word brings no spelling
    // entries, but the switch must remain or checking could not be turned on again.
    QMenu *menu = menuAt(skills, 9);
    QVERIFY(!entry(menu, QStringLiteral("全部忽略")));
    QVERIFY(!entry(menu, QStringLiteral("检查拼写"))->isChecked());
    entry(menu, QStringLiteral("检查拼写"))->trigger();
    QTRY_COMPARE(waved(skills), (QStringList{"Wrod", "typng"}));
}

void TestSpelling::f7GoesToTheNextMisspeltWord()
{
    // A correct word where the search starts, then one mistake in each of the two boxes.
    window->_set("position", "Clerk");
    window->_set("duties", "Filing acounts");
    window->_set("skills", "Excel and typng");
    editor<QLineEdit>("position")->setFocus();
    QTest::keyClick(window.get(), Qt::Key_F7);
    QMenu *menu = nullptr;
    // The assignment is the condition, hence the second pair of parentheses. It is evaluated again
    // at each poll, so menu holds the popup once there is one.
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    auto *duties = editor<QTextEdit>("duties");
    QCOMPARE(duties->textCursor().selectedText(), QStringLiteral("acounts"));
    QVERIFY(entry(menu, QStringLiteral("accounts")));
    menu->close();
    // The next F7 is to go on from duties, so the focus must be back there first.
    QTRY_COMPARE(QApplication::focusWidget(), duties);
    QTest::keyClick(window.get(), Qt::Key_F7);
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QCOMPARE(editor<QTextEdit>("skills")->textCursor().selectedText(), QStringLiteral("typng"));
    entry(menu, QStringLiteral("typing"))->trigger();
    QCOMPARE(window->_get("skills"), QStringLiteral("Excel and typing"));
    // Round to the start of the form.
    QTest::keyClick(window.get(), Qt::Key_F7);
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    // With "typng" corrected, "acounts" is the only mistake left, and it lies before the place the
    // search starts from.
    QCOMPARE(duties->textCursor().selectedText(), QStringLiteral("acounts"));
}

void TestSpelling::fieldsThatAreNotProseAreNotChecked()
{
    window->_set("name_en", "Qorvath Wendrelia");
    window->_set("email", "qorvath@exmple.com");
    // The same name and address as in the two fields above, now in a prose field, where neither
    // may be marked.
    window->_set("remarks", "Qorvath Wendrelia, qorvath@exmple.com");
    // The name counts once its typing has paused.
    QTest::qWait(700);
    editor<QLineEdit>("name_en")->setFocus();
    QTest::keyClick(window.get(), Qt::Key_F7);
    QTest::qWait(700);
    // That nothing opens cannot be polled for, so the menu is given a fixed time to appear first.
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QCOMPARE(waved(editor<QTextEdit>("remarks")), QStringList());
}

void TestSpelling::underlineFromPixels()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("pixels of the screen are read on xcb, under Xvfb");
    window->_set("position", "Acounts Asistant");
    window->_set("duties", "Handled reconcilation daily");
    auto *position = editor<QLineEdit>("position");
    auto *duties = editor<QTextEdit>("duties");
    QTRY_COMPARE(waved(duties), QStringList{"reconcilation"});
    // Grabs the screen where the widget lies, after 200 ms for the repaint, so it sees what is
    // really displayed. The widget must be scrolled into view, or whatever covers its place is
    // taken instead.
    const auto shot = [](QWidget *widget) {
        QTest::qWait(200);
        const QPoint at = widget->mapToGlobal(QPoint(0, 0));
        return widget->screen()->grabWindow(0, at.x(), at.y(), widget->width(), widget->height()).toImage();
    };
    // No editor with the focus, whose frame could be drawn in a colour of its own.
    window->findChild<QWidget *>("formScroll")->setFocus();
    const int lineRed = redPixels(shot(position));
    auto *scroll = window->findChild<QScrollArea *>("formScroll");
    scroll->ensureWidgetVisible(duties);
    const int boxRed = redPixels(shot(duties));
    QVERIFY2(lineRed > 20, qPrintable(QString::number(lineRed)));
    QVERIFY2(boxRed > 20, qPrintable(QString::number(boxRed)));
    // The waves lie under the words, not over them.
    check->setEnabled(false);
    // The view is still scrolled to duties, so that one is read first. A count of 0 also shows
    // that the red counted above was all from the waves.
    QCOMPARE(redPixels(shot(duties)), 0);
    scroll->ensureWidgetVisible(position);
    QCOMPARE(redPixels(shot(position)), 0);
}

void TestSpelling::noUnderlineInThePdf()
{
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
        QSKIP("pdftoppm is not installed");
    window->_set("position", "Acounts Asistant");
    window->_set("name_cn", QString::fromUtf8("陈大文"));
    window->_set("name_en", "Chan Tai Man");
    window->_set("hkid", "A123456(3)");
    window->_set("phone", "91234567");
    window->_set("email", "a@b.hk");
    window->_set("duties", "Handled reconcilation daily");
    // The wave must be there before the export, or a page without red would prove nothing.
    QTRY_COMPARE(waved(editor<QTextEdit>("duties")), QStringList{"reconcilation"});
    const QString pdf = dir->filePath("form.pdf");
    // Stands in for the file dialog. It is removed right after the export, as cleanup() does not
    // clear this hook.
    Prompts::setSaveFileHook([pdf](const QString &, const QString &, const QString &) { return pdf; });
    window->_export_pdf();
    Prompts::setSaveFileHook({});
    QVERIFY2(QFile::exists(pdf), qPrintable(messages.join('|')));
    QProcess pages;
    pages.start("pdftoppm", {"-r", "60", "-png", pdf, dir->filePath("page")});
    QVERIFY(pages.waitForFinished(60000));
    QCOMPARE(pages.exitCode(), 0);
    // pdftoppm adds the page number to the given prefix, without leading zeros when there are
    // fewer than ten pages.
    const QImage page(dir->filePath("page-1.png"));
    QVERIFY(!page.isNull());
    QCOMPARE(redPixels(page), 0);
}

QTEST_MAIN(TestSpelling)
#include "tst_spelling.moc"
