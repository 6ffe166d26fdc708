/*
 * Drives the program's real main window and its dialogs with keys and mouse, and checks focus,
 * values, geometry and the colours of pixels grabbed from widgets or the screen. A fresh window on
 * its own temporary directory is made for every data row, while the theme and the silent prompt
 * hooks are set once for the whole run. A test that opens a blocking dialog first queues a
 * zero-delay step, which the dialog's own event loop runs; that step inspects the dialog, stores
 * what it saw in locals of the test and rejects it, so that the call returns and the test can
 * compare.
 */
#include "heldkey.h"
#include "modalwatchdog.h"
#include "ui/mainwindow.h"
#include "ui/printpreview.h"
#include "ui/prompts.h"
#include "ui/screenfit.h"
#include "ui/theme.h"
#include "ui/translations.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

// What can be clicked shows itself and works from the keyboard too.
class TestControls : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once before everything else, and init and cleanup round each row
    // of each test, so nothing set on the window carries over to the next row. Hooks and the
    // application's style do carry over, which is why tests that change a hook put it back.
    void initTestCase();
    void init();
    void cleanup();

    // A slot whose name ends in _data fills the table for the slot without that ending and is not
    // a test itself. The column names given there must match the names and types in the QFETCH
    // lines, which are looked up at run time.
    void calendarFromKeys_data();
    void calendarFromKeys();
    void calendarOpensOnItsPage_data();
    void calendarOpensOnItsPage();
    void escapeKeepsTheDateOfThisOpening_data();
    void escapeKeepsTheDateOfThisOpening();
    void comboListFromKeys_data();
    void comboListFromKeys();
    void typeAheadFindsAnyWord_data();
    void typeAheadFindsAnyWord();
    void tabOutOfADateScrollsTheNextFieldIntoView();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void focusRingWithoutResize();
    void questionButtonLooks_data();
    void questionButtonLooks();
    void saveDialogAsksWithReplacingSecondary();
    void previewToolbarShowsItsTextsWhole();
    void dropDownArrows_data();
    void dropDownArrows();
    void tallWindowKeepsTheFormPacked();
    void smallScaledScreensShowEverything_data();
    void smallScaledScreensShowEverything();
    void boxBeforeTheWindowKeepsItsFrameOnScreen();
    void dialogsInTheTheme_data();
    void dialogsInTheTheme();
    void printDialogIndicators_data();
    void printDialogIndicators();
    void calendarStandsOnItsOwnPanel();
    void dialogsFitTheScreen_data();
    void dialogsFitTheScreen();
    void iconsAreSharp_data();
    void iconsAreSharp();

private:
    // Buttons come in the order of the layout, left out are spacers and other widgets.
    QList<QPushButton *> rowButtons() const;
    void execDialog(const QString &which);

    // Members are destroyed in reverse order of declaration, so the window goes before the
    // directory it was given, which QTemporaryDir deletes from the disk.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainWindow> window;
};

// The attribute has to be set before pixmaps are made from icons, and the theme before the first
// window is built by init. QTEST_MAIN has created the application by the time this runs, so qApp
// is valid here.
void TestControls::initTestCase()
{
    // As the program asks for at its start (Qt 6 always does): images of
    // device resolution on scaled screens.
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    // Qt's dialogs as the program shows them, in Chinese.
    useChineseForQtTexts(*qApp);
    applyTheme(*qApp);
    // Without a hook these calls open modal boxes that nobody would answer and the run would hang.
    // The message hook swallows the text; the save hook returns an empty name, the same answer as
    // a cancelled dialog.
    Prompts::setMessageHook([](Prompts::Kind, const QString &, const QString &) {});
    Prompts::setSaveFileHook([](const QString &, const QString &, const QString &) { return QString(); });
}

// Assigning a new directory deletes the one of the row before; cleanup has already destroyed the
// window that used it. The wait for activation matters because setFocus gives no keyboard focus in
// a window that is not active, and most tests start from a focused widget.
void TestControls::init()
{
    dir = std::make_unique<QTemporaryDir>();
    window = std::make_unique<MainWindow>(dir->path());
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

// Only the window goes here. The directory stays until the next init replaces it or the test
// object ends.
void TestControls::cleanup()
{
    window.reset();
}

// Shows the dialog named, as the program shows it, until the test closes it.
void TestControls::execDialog(const QString &which)
{
    // The guard puts both silent hooks back however the function is left, whichever of them the
    // branch below has cleared. Otherwise a later test that exports or reports something would
    // stop at a real dialog.
    const auto restoreHooks = qScopeGuard([] {
        Prompts::setMessageHook([](Prompts::Kind, const QString &, const QString &) {});
        Prompts::setSaveFileHook([](const QString &, const QString &, const QString &) { return QString(); });
    });
    // Blocks in the dialog's event loop until something closes it, so the caller must have queued
    // the closing step beforehand. The printer lives on this frame and outlasts the temporary
    // dialogs that point to it.
    QPrinter printer;
    if (which == QLatin1String("save")) {
        Prompts::setSaveFileHook({});
        Prompts::saveFileName(window.get(), "导出 PDF", dir->filePath("form.pdf"), "PDF (*.pdf)");
    } else if (which == QLatin1String("print")) {
        QPrintDialog(&printer, window.get()).exec();
    } else if (which == QLatin1String("page setup")) {
        QPageSetupDialog(&printer, window.get()).exec();
    } else {
        // Any name but the three above ends up here, so a misspelt row would test the message box
        // instead of failing.
        Prompts::setMessageHook({});
        Prompts::message(window.get(), Prompts::Kind::Information, "完成", "PDF 已导出");
    }
}

QList<QPushButton *> TestControls::rowButtons() const
{
    // A layout item that holds no widget gives null, which qobject_cast passes on as null, so
    // spacers are skipped. If there is no layout of that name the loop does not run and the list
    // is empty; enterPressesTheFocusedButton checks the size for that reason.
    QList<QPushButton *> buttons;
    auto *row = window->findChild<QBoxLayout *>(QStringLiteral("buttonRow"));
    for (int i = 0; row && i < row->count(); ++i)
        if (auto *button = qobject_cast<QPushButton *>(row->itemAt(i)->widget()))
            buttons << button;
    return buttons;
}

void TestControls::calendarFromKeys_data()
{
    // daysMoved is how often Right is pressed in the calendar, daysTaken how far the editor's date
    // has moved once closeKey has closed it. They are equal when Enter closes it; with Escape
    // daysTaken is 0 whatever was moved. Keys and modifiers travel as int and are cast back in the
    // test.
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("openKey");
    QTest::addColumn<int>("openModifiers");
    QTest::addColumn<int>("daysMoved");
    QTest::addColumn<int>("closeKey");
    QTest::addColumn<int>("daysTaken");
    QTest::newRow("F4, two days on, Enter takes them")
        << "dob" << int(Qt::Key_F4) << int(Qt::NoModifier) << 2 << int(Qt::Key_Return) << 2;
    QTest::newRow("Alt+Down, a day on, keypad Enter")
        << "available" << int(Qt::Key_Down) << int(Qt::AltModifier) << 1 << int(Qt::Key_Enter) << 1;
    QTest::newRow("F4, three days on, Escape takes none")
        << "available" << int(Qt::Key_F4) << int(Qt::NoModifier) << 3 << int(Qt::Key_Escape) << 0;
    QTest::newRow("Alt+Down then Escape")
        << "dob" << int(Qt::Key_Down) << int(Qt::AltModifier) << 0 << int(Qt::Key_Escape) << 0;
}

// Keys go through the window system, so that they reach the pop-up as a user's would.
void TestControls::calendarFromKeys()
{
    QFETCH(QString, key);
    QFETCH(int, openKey);
    QFETCH(int, openModifiers);
    QFETCH(int, daysMoved);
    QFETCH(int, closeKey);
    QFETCH(int, daysTaken);
    auto *date = window->findChild<QDateEdit *>(key);
    // A fixed date keeps the row independent of the day it runs on, and keeps clear of the special
    // page that calendarOpensOnItsPage expects for a date of birth that is still today.
    const QDate before(2001, 5, 10);
    date->setDate(before);
    date->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), date);

    // Sent to the window, not to the editor: Qt then finds the receiver itself, as for a real key,
    // so the test also notices if the key is taken on its way to the editor.
    QTest::keyClick(window->windowHandle(), Qt::Key(openKey), Qt::KeyboardModifiers(openModifiers));
    QTRY_VERIFY(QApplication::activePopupWidget());
    QWidget *popup = QApplication::activePopupWidget();
    QCOMPARE(popup, date->calendarWidget()->window());
    // Opening alone must not change the date.
    QCOMPARE(date->date(), before);
    // Styled as when opened with the mouse.
    QCOMPARE(date->calendarWidget()->headerTextFormat().background().color(), QColor(PANEL));

    // The pop-up is a window of its own, so from here on the keys go to its handle and no longer
    // to the main window's.
    for (int i = 0; i < daysMoved; ++i)
        QTest::keyClick(popup->windowHandle(), Qt::Key_Right);
    // This asks the calendar and not the editor, whose value is settled only by the closing key.
    // In the Escape row the calendar stands on 13 May 2001 here, and the editor must be back on 10
    // May below.
    QCOMPARE(date->calendarWidget()->selectedDate(), before.addDays(daysMoved));
    QTest::keyClick(popup->windowHandle(), Qt::Key(closeKey));
    QTRY_VERIFY(!popup->isVisible());
    QCOMPARE(date->date(), before.addDays(daysTaken));
    // After closing, the keyboard must work in the editor again without a click.
    QCOMPARE(QApplication::focusWidget(), date);
}

void TestControls::calendarOpensOnItsPage_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<bool>("byMouse");
    QTest::addColumn<QDate>("page");
    // Taken once, so that the date shown and the page expected come from the same day. The test
    // compares only year and month of the page, so a start on 29 February is harmless: thirty
    // years before 29 February 2024 addYears gives 28 February 1994, still the same month.
    const QDate today = QDate::currentDate();
    QTest::newRow("date of birth still today, F4") << "dob" << today << false << today.addYears(-30);
    QTest::newRow("date of birth still today, the mouse") << "dob" << today << true << today.addYears(-30);
    QTest::newRow("date of birth given") << "dob" << QDate(2001, 5, 10) << false << QDate(2001, 5, 10);
    QTest::newRow("date available today") << "available" << today << true << today;
}

// The calendar of a date of birth not yet given opens decades back, near an
// adult's birth, with the date itself unchanged.
void TestControls::calendarOpensOnItsPage()
{
    QFETCH(QString, key);
    QFETCH(QDate, shown);
    QFETCH(bool, byMouse);
    QFETCH(QDate, page);
    auto *date = window->findChild<QDateEdit *>(key);
    date->setDate(shown);
    date->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), date);
    // The click lands ten pixels from the right edge at half the height, on the drop-down arrow;
    // further left it would only put the cursor into the text.
    if (byMouse)
        QTest::mouseClick(date, Qt::LeftButton, Qt::NoModifier, QPoint(date->width() - 10, date->height() / 2));
    else
        QTest::keyClick(window->windowHandle(), Qt::Key_F4);
    QTRY_VERIFY(QApplication::activePopupWidget());
    QWidget *popup = QApplication::activePopupWidget();
    // QCOMPARE returns from the function when it fails. The guard closes the pop-up on that path
    // too, so that it does not keep grabbing mouse and keys in the rows that follow.
    const auto closePopup = qScopeGuard([popup] { popup->close(); });
    // The page shown and the date selected are separate things in a QCalendarWidget. The page may
    // lie thirty years back, while the selection and the editor must both still hold the date that
    // was set.
    QCOMPARE(date->calendarWidget()->yearShown(), page.year());
    QCOMPARE(date->calendarWidget()->monthShown(), page.month());
    QCOMPARE(date->date(), shown);
    QCOMPARE(date->calendarWidget()->selectedDate(), shown);
}

void TestControls::escapeKeepsTheDateOfThisOpening_data()
{
    // The mouse and the keyboard reach the pop-up by different ways, so the rows mix them: what
    // one way remembers for Escape must not be left over when the other opens the calendar next.
    QTest::addColumn<bool>("firstByMouse");
    QTest::addColumn<bool>("thenByMouse");
    QTest::newRow("F4, then the mouse") << false << true;
    QTest::newRow("the mouse, then F4") << true << false;
    QTest::newRow("the mouse twice") << true << true;
}

// Two openings with another date in between: each Escape puts back the date
// its own opening found.
void TestControls::escapeKeepsTheDateOfThisOpening()
{
    QFETCH(bool, firstByMouse);
    QFETCH(bool, thenByMouse);
    auto *date = window->findChild<QDateEdit *>(QStringLiteral("dob"));
    date->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), date);
    // The checks in this lambda return from the lambda only. A failure in the first opening is
    // recorded and fails the test, but the second opening is still tried.
    const auto openMoveAndEscape = [&](bool byMouse, const QDate &from) {
        date->setDate(from);
        if (byMouse)
            QTest::mouseClick(date, Qt::LeftButton, Qt::NoModifier, QPoint(date->width() - 10, date->height() / 2));
        else
            QTest::keyClick(window->windowHandle(), Qt::Key_F4);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QWidget *popup = QApplication::activePopupWidget();
        QTest::keyClick(popup->windowHandle(), Qt::Key_Right);
        QTest::keyClick(popup->windowHandle(), Qt::Key_Right);
        // The editor follows the calendar's selection while the pop-up is open, here from 10 to 12
        // May 2001. Escape therefore has to undo a change already made, not merely drop a pending
        // one.
        QCOMPARE(date->date(), from.addDays(2));
        QTest::keyClick(popup->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(date->date(), from);
    };
    // The two start dates are years apart. If the second Escape used the date remembered by the
    // first opening, the editor would show 10 May 2001 instead of 20 January 2010.
    openMoveAndEscape(firstByMouse, QDate(2001, 5, 10));
    openMoveAndEscape(thenByMouse, QDate(2010, 1, 20));
}

void TestControls::comboListFromKeys_data()
{
    QTest::addColumn<int>("openKey");
    QTest::addColumn<int>("openModifiers");
    QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier);
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier);
}

// Qt's own keys for the list; Escape leaves the choice as it was.
void TestControls::comboListFromKeys()
{
    QFETCH(int, openKey);
    QFETCH(int, openModifiers);
    auto *combo = window->findChild<QComboBox *>(QStringLiteral("marital"));
    combo->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), combo);
    QTest::keyClick(window->windowHandle(), Qt::Key(openKey), Qt::KeyboardModifiers(openModifiers));
    QTRY_VERIFY(combo->view()->isVisible());
    // The list must open on the first option, since the check after Escape relies on 0 being where
    // the choice started.
    QCOMPARE(combo->currentIndex(), 0);
    // Down moves only the highlight in the open list. The current index changes when the
    // highlighted row is taken, and Escape closes the list without taking it.
    QTest::keyClick(combo->view()->window()->windowHandle(), Qt::Key_Down);
    QTest::keyClick(combo->view()->window()->windowHandle(), Qt::Key_Escape);
    QTRY_VERIFY(!combo->view()->isVisible());
    QCOMPARE(combo->currentIndex(), 0);
}

void TestControls::typeAheadFindsAnyWord_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("listOpen");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    // The education list starts at 中学 Secondary, the value the row without a match expects to
    // keep. The rows with d show the rule for repeats: one letter finds Diploma, the same letter
    // again goes on to Doctorate, a third time round to Diploma. Different letters, as in "do",
    // are instead read together as the start of a word.
    const QString edu = QStringLiteral("edu_level");
    QTest::newRow("b: 学士 Bachelor") << edu << false << "b" << QStringLiteral("学士 Bachelor");
    QTest::newRow("capital B") << edu << false << "B" << QStringLiteral("学士 Bachelor");
    QTest::newRow("a: the English word inside 副学士 Associate")
        << edu << false << "a" << QStringLiteral("副学士 Associate");
    QTest::newRow("do: past Diploma to Doctorate") << edu << false << "do" << QStringLiteral("博士 Doctorate");
    QTest::newRow("dd: the second option with d") << edu << false << "dd" << QStringLiteral("博士 Doctorate");
    QTest::newRow("ddd: round to the first again") << edu << false << "ddd" << QStringLiteral("文凭 Diploma");
    QTest::newRow("Chinese: 硕") << edu << false << QStringLiteral("硕") << QStringLiteral("硕士 Master");
    QTest::newRow("Chinese: 学 starts 学士, not 副学士")
        << edu << false << QStringLiteral("学") << QStringLiteral("学士 Bachelor");
    QTest::newRow("no option with x: unchanged") << edu << false << "x" << QStringLiteral("中学 Secondary");
    QTest::newRow("gender f") << "gender" << false << "f" << QStringLiteral("女 Female");
    // The search starts after the current option, not at it: the box stands on Fluent, so one f
    // gives Fair and a second f comes round to Fluent again.
    QTest::newRow("languages f: on from Fluent to Fair") << "lang_eng" << false << "f" << QStringLiteral("一般 Fair");
    QTest::newRow("languages ff: round to Fluent") << "lang_eng" << false << "ff" << QStringLiteral("流利 Fluent");
    QTest::newRow("languages n") << "lang_eng" << false << "n" << QStringLiteral("不懂 None");
    QTest::newRow("open list, m and Enter") << edu << true << "m" << QStringLiteral("硕士 Master");
    QTest::newRow("open list, Chinese") << "marital" << true << QStringLiteral("已") << QStringLiteral("已婚 Married");
}

// Each character reaches the focused widget as a keyboard sends it.
void TestControls::typeAheadFindsAnyWord()
{
    QFETCH(QString, field);
    QFETCH(bool, listOpen);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    auto *combo = window->findChild<QComboBox *>(field);
    combo->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), combo);
    if (listOpen) {
        QTest::keyClick(window->windowHandle(), Qt::Key_F4);
        QTRY_VERIFY(combo->view()->isVisible());
    }
    // The letters follow one another without a wait, as in quick typing, so that "do" can count as
    // one piece of text and not as two separate searches.
    for (const QChar c : typed) {
        // For ASCII letters Qt's key codes equal the capital's character code, so b (0x62) and B
        // (0x42) are both sent as key 0x42 and differ only in their text. A Chinese character has
        // no key of its own; it goes with key 0 and its text alone.
        const int key = c.unicode() < 0x80 ? c.toUpper().unicode() : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        // The receiver is looked up anew for every event and is not assumed to be the box, because
        // an open list is a window of its own.
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QApplication::sendEvent(QApplication::focusWidget(), &release);
    }
    // In an open list typing moves the highlight and Return takes it. With the list closed the
    // typing itself must already have changed the box.
    if (listOpen) {
        QTest::keyClick(combo->view()->window()->windowHandle(), Qt::Key_Return);
        QTRY_VERIFY(!combo->view()->isVisible());
    }
    QCOMPARE(combo->currentText(), chosen);
}

void TestControls::tabOutOfADateScrollsTheNextFieldIntoView()
{
    // Low enough that the form cannot show all its fields at once and has to scroll.
    window->resize(1280, 420);
    auto *scroll = window->findChild<QScrollArea *>(QStringLiteral("formScroll"));
    auto *dob = window->findChild<QDateEdit *>(QStringLiteral("dob"));
    dob->setFocus();
    // With margins of 0 the view scrolls no further than the date itself needs, so nothing is done
    // in advance for the field that follows it.
    scroll->ensureWidgetVisible(dob, 0, 0);
    // A single Tab has to leave the date. QDateEdit by itself can use Tab to go from one section,
    // such as the day, to the next.
    QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
    QWidget *hkid = window->findChild<QWidget *>(QStringLiteral("hkid"));
    QTRY_COMPARE(QApplication::focusWidget(), hkid);
    // Mapped to the viewport's coordinates, the whole field must lie inside the viewport's own
    // rect; a field showing only its upper half fails.
    const QRect inView(hkid->mapTo(scroll->viewport(), QPoint(0, 0)), hkid->size());
    QVERIFY2(scroll->viewport()->rect().contains(inView), qPrintable(QString::number(inView.bottom())));
}

void TestControls::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // How many repeats holdKey is asked for between press and release; 0 is a plain stroke.
    QTest::addColumn<int>("repeats");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 0;
    // A real keypad sends Enter with the keypad modifier set, so a handler that insists on no
    // modifiers at all would miss it.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 0;
    QTest::newRow("Space, as before") << int(Qt::Key_Space) << int(Qt::NoModifier) << 0;
    QTest::newRow("Return held") << int(Qt::Key_Return) << int(Qt::NoModifier) << 6;
    QTest::newRow("keypad Enter held") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 6;
    QTest::newRow("Space held") << int(Qt::Key_Space) << int(Qt::NoModifier) << 6;
}

// However long the key is held, the button is pressed once.
void TestControls::enterPressesTheFocusedButton()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, repeats);
    // Clear then has something to take back, and undo something to redo.
    window->_set(QStringLiteral("school"), QStringLiteral("HKU"));
    const QList<QPushButton *> buttons = rowButtons();
    // An empty or short list would let the loop below pass without having pressed much.
    QVERIFY(buttons.size() >= 4);
    for (QPushButton *button : buttons) {
        // Counts from before the button gets the focus. The count must be exactly 1: 0 means the
        // key did not press the button, more means that repeats of a held key were taken as
        // presses.
        QSignalSpy clicked(button, &QPushButton::clicked);
        button->setFocus();
        // The buttons really act, and what one does decides whether a later one is enabled. A
        // disabled button cannot take the focus, so this wait would fail for it.
        QTRY_COMPARE(QApplication::focusWidget(), button);
        holdKey(window->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers), repeats);
        QVERIFY2(clicked.count() == 1, qPrintable(button->text()));
    }
}

namespace {

// How many pixels of the image are within a few steps of colour.
// The pixels of a widget's rect, in its own coordinates, on a grab at scale device pixels each.
QImage partOf(const QImage &grabbed, const QRect &rect, double scale)
{
    // For example, a rect at (10, 20) of 30x40 on a grab at 1.5 pixels each is cut out at (15, 30)
    // with 45x60 pixels. toRect rounds to whole pixels, so at odd scales the edge may be off by a
    // fraction of one.
    return grabbed.copy(QRectF(QPointF(rect.topLeft()) * scale, QSizeF(rect.size()) * scale).toRect());
}

// Pixels more red or green than blue: the theme has none but its red marks;
// Qt's standard icons are olive, red and green.
int warmPixels(const QImage &image)
{
    // The margin of 20 lets greys and slightly tinted antialiased pixels pass. Olive (128, 128, 0)
    // gives 128 and counts; the dark grey #21262d gives 38 - 45 = -7 and does not. The comparison
    // adds 0 or 1.
    int warm = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            warm += qMax(c.red(), c.green()) - c.blue() > 20;
        }
    return warm;
}

// An image of lower resolution blown up n/d times changes colour only where
// the cells it was drawn from meet. Of the changes between neighbouring
// pixels, across and down, the share that falls inside such cells, for the
// grid that explains the image best: none for a blown-up image, a fair part
// for one drawn at its own resolution.
double changesInsideCells(const QImage &image, int n, int d)
{
    // The sum of the three channel differences has to exceed 12, so faint gradients and rounding
    // noise do not count as changes.
    const auto changes = [](QRgb a, QRgb b) {
        return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) > 12;
    };
    // Stays 1 if no grid finds any change, so an image of a single colour counts as drawn at its
    // own resolution.
    double least = 1;
    // The image may have been cut out at any point of the grid. The pattern of cells repeats every
    // n pixels, so n offsets cover all its positions.
    for (int offset = 0; offset < n; ++offset) {
        // Gives the number of the source pixel that pixel i was drawn from. For n = 3, d = 2 and
        // offset 0, pixels 0 to 5 fall into cells 0, 0, 1, 2, 2, 3: a change between 0 and 1 or
        // between 3 and 4 lies inside a cell, the others lie where two cells meet.
        const auto cell = [&](int i) { return (i + offset) * d / n; };
        int inside = 0, all = 0;
        // Both loops start at 1 because each pixel is compared with the one to its left and the
        // one above it.
        for (int y = 1; y < image.height(); ++y) {
            for (int x = 1; x < image.width(); ++x) {
                const QRgb here = image.pixel(x, y);
                for (const bool across : {true, false}) {
                    if (!changes(here, across ? image.pixel(x - 1, y) : image.pixel(x, y - 1)))
                        continue;
                    ++all;
                    const int i = across ? x : y;
                    // Only the coordinate along the step matters: x for a step across, y for a
                    // step down. Equal cells on both sides mean that enlarging alone could not
                    // have made this change.
                    inside += cell(i) == cell(i - 1);
                }
            }
        }
        // The test for 0 also keeps the division defined. The smallest share over the offsets is
        // kept, since a blown-up image gives a low share only at the offset that fits it.
        if (all > 0)
            least = qMin(least, double(inside) / all);
    }
    return least;
}

// Counts the pixels whose three channel distances from the colour add up to less than 24. For
// #21262d, that is (33, 38, 45), a pixel (40, 40, 50) is 7 + 2 + 5 = 14 away and counts. The
// result is in device pixels, so it grows with the scale of the screen.
int pixelsNear(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue()) < 24)
                ++count;
        }
    return count;
}

} // namespace

void TestControls::focusRingWithoutResize()
{
    // Two Clears, one of them undone: undo and redo, too, are enabled and can take the focus.
    for (int i = 0; i < 2; ++i) {
        // The value has to be set again before the second Clear, which would otherwise find
        // nothing to take back.
        window->_set(QStringLiteral("school"), QStringLiteral("HKU"));
        window->_clear();
    }
    // The undo button is found by its text. One click takes back the second Clear, which leaves
    // one step to undo and one to redo.
    for (QPushButton *button : rowButtons())
        if (button->text() == QStringLiteral("撤销"))
            button->click();
    for (QPushButton *button : rowButtons()) {
        // The ring's colour depends on the kind of button: blue round those named "ghost", the
        // text colour round the others.
        const QColor ring(button->objectName() == QLatin1String("ghost") ? "#58a6ff" : TEXT);
        // Moves the focus out of the row first, so that the size and the picture at rest are
        // really taken without a ring.
        window->findChild<QWidget *>(QStringLiteral("position"))->setFocus();
        QTRY_VERIFY(!button->hasFocus());
        const QSize resting = button->size();
        // The button's own text may be in the ring's colour. Counting it at rest and subtracting
        // it later leaves the pixels that the focus has added.
        const int without = pixelsNear(button->grab().toImage(), ring);
        button->setFocus();
        QTRY_VERIFY(button->hasFocus());
        QCOMPARE(button->size(), resting);
        // A changed size hint would make the layout move the neighbouring buttons, even if this
        // one had kept its size for the moment.
        QCOMPARE(button->sizeHint(), resting);
        // A ring of two pixels all round, less the rounded corners.
        const int with = pixelsNear(button->grab().toImage(), ring);
        // Two pixels all round come to about 4 * (width + height); half of that is demanded. A
        // button of 100x32 has some 512 ring pixels and needs more than 264, which leaves room for
        // rounded corners and a ring blended at its edges.
        QVERIFY2(with - without > 2 * (resting.width() + resting.height()), qPrintable(button->text()));
    }
}

// Lets a QList of choices be a column of test data. The macro must stand outside any namespace and
// before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Prompts::Choice)

namespace {

// How each of a box's buttons shows on the screen: "primary" (blue),
// "secondary" (dark grey) or "neither". Waits up to two seconds for the
// expected looks, since the first frames may still be on their way.
QStringList looksOnScreen(QWidget *box, const QList<QAbstractButton *> &buttons, const QStringList &expected)
{
    // Judges by area: the colour must cover more than half of the button, so its label and rounded
    // corners do not matter. A button not painted yet, or in some other colour, is "neither".
    const auto lookOf = [](const QImage &image) {
        int blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Asks for far more blue than red: #58a6ff gives 255 - 88 = 167 and counts, while
                // the dark grey of a secondary button gives 45 - 33 = 12.
                blue += c.blue() - c.red() > 150;
            }
        const int area = image.width() * image.height();
        if (blue > area / 2)
            return QStringLiteral("primary");
        if (pixelsNear(image, QColor("#21262d")) > area / 2)
            return QStringLiteral("secondary");
        return QStringLiteral("neither");
    };
    QStringList seen;
    // The loop has no condition of its own, so at least one picture is taken. It ends when the
    // looks match or the time is up, and then returns what was seen last, so that a failing test
    // reports the real looks. The result is in the order of the buttons given, and expected must
    // be too.
    for (const QDeadlineTimer painted(2000);; QTest::qWait(50)) {
        const QImage shot = box->screen()->grabWindow(box->winId()).toImage();
        // Taken from the picture itself: a box 400 wide whose picture is 600 wide has a scale of
        // 1.5.
        const double scale = double(shot.width()) / box->width();
        seen.clear();
        for (QAbstractButton *button : buttons) {
            const QRect r(button->mapTo(box, QPoint(0, 0)), button->size());
            seen << lookOf(partOf(shot, r, scale));
        }
        if (seen == expected || painted.hasExpired())
            return seen;
    }
}

} // namespace

void TestControls::questionButtonLooks_data()
{
    using Prompts::Role;
    QTest::addColumn<QList<Prompts::Choice>>("choices");
    QTest::addColumn<int>("tabs");
    QTest::addColumn<QStringList>("looks");
    const QList<Prompts::Choice> close{
        {"提交", Role::Accept}, {"不提交，关闭", Role::Destructive}, {"取消", Role::Reject}};
    // In the order of the choices, not of the buttons on the screen. The accepting button is the
    // primary one; where there is none, as when a file is replaced, the rejecting button is, and
    // the destructive one stays secondary in both cases.
    const QStringList closeLooks{"primary", "secondary", "secondary"};
    QTest::newRow("closing with changes") << close << 0 << closeLooks;
    // One Tab moves the focus to another button; the primary look must not move with it.
    QTest::newRow("closing, the focus moved on") << close << 1 << closeLooks;
    QTest::newRow("import over changes") << QList<Prompts::Choice>{{"导入", Role::Accept}, {"取消", Role::Reject}} << 0
                                         << QStringList{"primary", "secondary"};
    QTest::newRow("replacing a file") << QList<Prompts::Choice>{{"替换", Role::Destructive}, {"取消", Role::Reject}}
                                      << 0 << QStringList{"secondary", "primary"};
}

// Read from the screen, not from object names or style sheets: what shows
// depends on when the box polishes its buttons.
void TestControls::questionButtonLooks()
{
    QFETCH(QList<Prompts::Choice>, choices);
    QFETCH(int, tabs);
    QFETCH(QStringList, looks);
    QStringList seen;
    // Queued before ask() blocks and run by the box's event loop. A check that fails inside
    // returns from the lambda only, leaving seen empty, so the comparison at the end fails as
    // well.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        // Closes the box on every way out of the lambda from here on; ask() returns only once the
        // box is closed.
        const auto closeBox = qScopeGuard([box] { box->reject(); });
        QVERIFY(QTest::qWaitForWindowExposed(box));
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(box->windowHandle(), Qt::Key_Tab);
        QList<QAbstractButton *> buttons;
        // A message box orders its buttons by role and platform. Collecting them by text in the
        // order of the choices makes them line up with looks; a text that is not found leaves the
        // list short, and the comparison fails.
        for (const Prompts::Choice &choice : choices)
            for (QAbstractButton *button : box->buttons())
                if (button->text() == choice.text)
                    buttons << button;
        seen = looksOnScreen(box, buttons, looks);
    });
    const ModalWatchdog watchdog;
    Prompts::ask(window.get(), "t", "t", choices);
    QVERIFY(watchdog.active());
    QCOMPARE(seen, looks);
}

// The question Qt's own file dialog asks before it lets a file be replaced.
void TestControls::saveDialogAsksWithReplacingSecondary()
{
#ifdef Q_OS_WIN
    QSKIP("Windows' own file dialog asks in its own box.");
#endif
    const QString existing = dir->filePath("form.pdf");
    // The file only has to exist for the dialog to ask about it; it can stay empty.
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    Prompts::setSaveFileHook({});
    const auto restoreHook = qScopeGuard(
        [] { Prompts::setSaveFileHook([](const QString &, const QString &, const QString &) { return QString(); }); });
    QStringList seen;
    // Runs in the event loop of the question, which is nested in that of the file dialog.
    // Rejecting the question leaves the file dialog open, and closeDialog below then closes that.
    const auto answerBox = [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        const auto closeBox = qScopeGuard([box] { box->reject(); });
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QVERIFY(box->button(QMessageBox::Yes) && box->button(QMessageBox::No));
        // Yes would replace the file, so it must be the secondary button and No the primary one.
        seen = looksOnScreen(box, {box->button(QMessageBox::Yes), box->button(QMessageBox::No)},
                             {"secondary", "primary"});
    };
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        const auto closeDialog = qScopeGuard([dialog] { dialog->reject(); });
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Has to be queued before accept(), which does not return until the question has been
        // answered.
        QTimer::singleShot(0, this, answerBox);
        // As its Save button does; QFileDialog hides accept() itself.
        static_cast<QDialog *>(dialog)->accept();
    });
    const ModalWatchdog watchdog;
    const QString chosen = Prompts::saveFileName(window.get(), "t", existing, "PDF (*.pdf)");
    QVERIFY(watchdog.active());
    // The question was turned down and the dialog rejected after it, so no name may come back,
    // although the file exists.
    QCOMPARE(chosen, QString());
    QCOMPARE(seen, QStringList({"secondary", "primary"}));
}

// The zoom box and the page number in the print preview's tool bar: the
// theme's padding for editors must leave the text its whole height.
void TestControls::previewToolbarShowsItsTextsWhole()
{
    QStringList cut;
    int edits = 0;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        const auto closeDialog = qScopeGuard([dialog] { dialog->reject(); });
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const QString shots = qEnvironmentVariable("HK_SHOTS_DIR");
        // With HK_SHOTS_DIR set in the environment, a picture of the dialog is kept there for a
        // look by eye. It has no influence on the result.
        if (!shots.isEmpty())
            dialog->screen()->grabWindow(dialog->winId()).save(QDir(shots).filePath(QStringLiteral("preview.png")));
        for (QLineEdit *edit : dialog->findChildren<QLineEdit *>()) {
            if (!edit->isVisible())
                continue;
            // Counted so that the test cannot pass by finding no editor at all; exactly two are
            // expected at the end.
            ++edits;
            // At rest and being typed into.
            for (const bool focused : {false, true}) {
                if (focused) {
                    edit->setFocus();
                    QTRY_VERIFY(edit->hasFocus());
                }
                // QLineEdit fills such an option itself, but in a protected method, so the same is
                // done here by hand. initFrom also copies the focus state, which lets rules of the
                // style sheet for focused editors take part.
                QStyleOptionFrame option;
                option.initFrom(edit);
                option.rect = edit->rect();
                option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
                const QRect text = edit->style()
                                       ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                                       .marginsRemoved(edit->textMargins());
                // The text needs the full height of the font, from ascent to descent. An editor
                // that leaves less is listed with both numbers, once for each state it fails in.
                const int needed = edit->fontMetrics().height();
                if (text.height() < needed)
                    cut << QStringLiteral("%1%2: %3 of %4 px")
                               .arg(edit->text(), focused ? " (focused)" : "")
                               .arg(text.height())
                               .arg(needed);
            }
        }
    });
    QPrinter printer;
    const ModalWatchdog watchdog;
    // The painting function draws nothing: an empty page is enough, since only the tool bar is
    // looked at.
    PrintPreview::exec(window.get(), &printer, [](QPrinter *) {});
    QVERIFY(watchdog.active());
    QCOMPARE(edits, 2);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
}

void TestControls::dropDownArrows_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("combo box") << "gender";
    QTest::newRow("date editor") << "dob";
}

void TestControls::dropDownArrows()
{
    QFETCH(QString, key);
    auto *editor = window->findChild<QWidget *>(key);
    // The strip of 26 pixels at the right end, where the arrow is drawn. Leaving out the rest
    // keeps the editor's own text from being counted.
    const QRect rightEnd(editor->width() - 26, 0, 26, editor->height());
    QVERIFY2(pixelsNear(editor->grab(rightEnd).toImage(), QColor(MUTED)) >= 12, "no arrow in the muted colour");

    // Hovering must change the colour of the arrow, not add a second one: after the light arrow
    // has appeared, no pixel of the muted colour may be left.
    QTest::mouseMove(editor, rightEnd.center());
    QTRY_VERIFY(editor->underMouse());
    QTRY_VERIFY2(pixelsNear(editor->grab(rightEnd).toImage(), QColor(TEXT)) >= 12, "no light arrow on hover");
    QCOMPARE(pixelsNear(editor->grab(rightEnd).toImage(), QColor(MUTED)), 0);
}

void TestControls::tallWindowKeepsTheFormPacked()
{
    // Far more height than the form needs, so that any layout willing to stretch its rows would do
    // so visibly.
    window->resize(1280, 3000);
    QTRY_COMPARE(window->height(), 3000);
    QWidget *lastBox = nullptr;
    for (QGroupBox *box : window->findChildren<QGroupBox *>()) {
        // A group taller than its hint would have taken some of the spare height for itself.
        QCOMPARE(box->height(), box->sizeHint().height());
        lastBox = box;
    }
    // The spare height lies below the last group, not between labels and editors.
    QVERIFY(lastBox->parentWidget()->height() - lastBox->geometry().bottom() > 1000);
    // The editors carry their field's key as object name, so a new entry in ALL_FIELDS is checked
    // here without further work.
    for (const FieldSpec &f : ALL_FIELDS) {
        QWidget *cell = window->findChild<QWidget *>(f.key)->parentWidget();
        // The zh and en labels; a field that can fail has its message line below the editor.
        QList<QLabel *> labels;
        for (QLabel *label : cell->findChildren<QLabel *>())
            if (label->objectName() != QLatin1String("fieldMessage"))
                labels << label;
        QCOMPARE(labels.size(), 2);
        // QRect::bottom() is the last row inside the rect, so +1 gives the first row below it: a
        // label at 0 with a height of 18 has its bottom at 17, and the next widget must start at
        // 18.
        QCOMPARE(labels[1]->y(), labels[0]->geometry().bottom() + 1);
        QCOMPARE(window->findChild<QWidget *>(f.key)->y(), labels[1]->geometry().bottom() + 1);
    }
}

void TestControls::smallScaledScreensShowEverything_data()
{
    QTest::addColumn<QRect>("available");
    // In device-independent pixels, less a frame like openbox's.
    QTest::newRow("1600x1000 at 200 %") << QRect(0, 0, 800, 500);
    // 1600 / 1.5 and 1000 / 1.5, rounded. In the row below, 1366 / 1.5 gives 911 and 768 / 1.5
    // gives 512, of which the task bar takes 27.
    QTest::newRow("1600x1000 at 150 %") << QRect(0, 0, 1067, 667);
    QTest::newRow("1366x768 at 150 %, task bar") << QRect(0, 0, 911, 485);
}

// The window may be no larger than the screen offers, and then still shows
// the buttons and the whole of both notes; the form scrolls only up and down.
void TestControls::smallScaledScreensShowEverything()
{
    QFETCH(QRect, available);
    // The margins are left, top, right and bottom of a window frame, in that order.
    const QSize size = fittedGeometry(available, window->size(), QMargins(1, 20, 1, 4)).size();
    window->resize(size);
    // A layout whose minimum size is larger than this would keep the window from shrinking so far,
    // and the wait would time out.
    QTRY_COMPARE(window->size(), size);
    const QRect inside = window->rect();
    QList<QWidget *> shown;
    for (QPushButton *button : rowButtons())
        shown << button;
    // Only direct children of the central widget, which are the notes; the labels of the form lie
    // deeper. A wrapped text needs more height the narrower it gets, so the height is compared
    // with what the present width calls for.
    for (QLabel *label : window->centralWidget()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
        QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
        shown << label;
    }
    for (QWidget *w : shown)
        QVERIFY2(inside.contains(QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size())), qPrintable(w->objectName()));
    auto *scroll = window->findChild<QScrollArea *>(QStringLiteral("formScroll"));
    QVERIFY(scroll->height() > 100);
    // A maximum of 0 means that there is nothing to scroll sideways: the form fits the width of
    // the view.
    QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
}

// A box shown while the window is built (a damaged data file, a draft to
// restore) must not keep the window's title bar off the screen once it shows.
void TestControls::boxBeforeTheWindowKeepsItsFrameOnScreen()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Only a window manager's frame shows this.");
    // The window made by init goes first, so that the one built below is alone with the directory
    // and finds the file written here.
    window.reset();
    QFile file(QDir(dir->path()).filePath(QStringLiteral("hk_app_data.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // JSON that breaks off after a name, so it cannot be parsed and the window has a damaged file
    // to report.
    file.write("{\"position\": ");
    file.close();
    Prompts::setMessageHook({});
    const auto hooked
        = qScopeGuard([] { Prompts::setMessageHook([](Prompts::Kind, const QString &, const QString &) {}); });
    // The box opens inside the constructor of MainWindow, which does not return while it is shown.
    // The timer fires in the box's own event loop and keeps on firing, so the moment of its
    // appearance need not be known and a second box would be closed too.
    QTimer closer;
    closer.setInterval(50);
    bool boxShown = false;
    connect(&closer, &QTimer::timeout, this, [&boxShown] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            boxShown = true;
            box->close();
        }
    });
    closer.start();
    MainWindow late(dir->path());
    closer.stop();
    QVERIFY(boxShown);
    // Wanted larger than the screen, the window fills the work area, frame included.
    fitToScreen(&late, QSize(5000, 5000));
    late.show();
    QVERIFY(QTest::qWaitForWindowExposed(&late));
    // Until the window manager has added its frame, both rects are the same and the check below
    // would judge a window without a title bar.
    QTRY_VERIFY(late.frameGeometry() != late.geometry());
    const QRect available = late.screen()->availableGeometry();
    QTRY_VERIFY2(available.contains(late.frameGeometry()), qPrintable(QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                                                                          .arg(late.frameGeometry().x())
                                                                          .arg(late.frameGeometry().y())
                                                                          .arg(late.frameGeometry().width())
                                                                          .arg(late.frameGeometry().height())
                                                                          .arg(available.width())
                                                                          .arg(available.height())));
}

namespace {

// Everything of a dialog that the theme must get right, read from the
// screen where it can be: only the button that Enter presses is primary, no
// button carries an icon (warm pixels), the size grip leaves the
// buttons alone and the file dialog's side bar shows its entries whole.
QStringList dialogLookProblems(QDialog *dialog)
{
    QStringList problems;
    // May be null, in which case no button is expected to be primary.
    auto *buttonBox = dialog->findChild<QDialogButtonBox *>();
    QList<QAbstractButton *> buttons;
    QStringList expected;
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        // Leaves out buttons of a part that is folded away and those of other windows that merely
        // belong to the dialog.
        if (!button->isVisible() || button->window() != dialog)
            continue;
        buttons << button;
        const bool accepts = buttonBox && buttonBox->buttonRole(button) == QDialogButtonBox::AcceptRole;
        expected << (accepts ? "primary" : "secondary");
    }
    if (buttons.isEmpty())
        problems << "no buttons";
    // Waits for the looks to settle, so the picture taken after it for the icons shows a painted
    // dialog.
    const QStringList seen = looksOnScreen(dialog, buttons, expected);
    if (seen != expected)
        problems << QStringLiteral("looks %1, expected %2").arg(seen.join(','), expected.join(','));

    const QPixmap shot = dialog->screen()->grabWindow(dialog->winId());
    const double scale = double(shot.width()) / dialog->width();
    // Not every dialog has a grip. It is looked for among the direct children only.
    const auto *grip = dialog->findChild<QSizeGrip *>(QString(), Qt::FindDirectChildrenOnly);
    for (QAbstractButton *button : buttons) {
        const QRect r(button->mapTo(dialog, QPoint(0, 0)), button->size());
        const QImage image = partOf(shot.toImage(), r, scale);
        const int warm = warmPixels(image);
        if (warm > 0)
            problems << QStringLiteral("%1: %2 pixels of an icon").arg(button->text()).arg(warm);
        if (grip && grip->isVisible() && grip->geometry().intersects(r))
            problems << QStringLiteral("%1 under the size grip").arg(button->text());
    }
    // Found in Qt's own file dialog; for the others this part is skipped.
    if (auto *sidebar = dialog->findChild<QListView *>(QStringLiteral("sidebar"))) {
        for (int row = 0; row < sidebar->model()->rowCount(); ++row) {
            const QModelIndex index = sidebar->model()->index(row, 0);
            // The width an entry would like, compared with the width the list can show; a wider
            // one would be cut off or shortened.
            if (sidebar->sizeHintForIndex(index).width() > sidebar->viewport()->width())
                problems << QStringLiteral("side bar cuts %1").arg(index.data().toString());
        }
    }
    const QString shots = qEnvironmentVariable("HK_SHOTS_DIR");
    // Named after the dialog's class, so pictures of different kinds of dialog do not overwrite
    // one another.
    if (!shots.isEmpty())
        shot.save(QDir(shots).filePath(dialog->metaObject()->className() + QStringLiteral(".png")));
    return problems;
}

} // namespace

void TestControls::dialogsInTheTheme_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("save dialog") << "save";
    QTest::newRow("print dialog") << "print";
    QTest::newRow("the program's message box") << "message";
}

void TestControls::dialogsInTheTheme()
{
    QFETCH(QString, dialog);
#ifdef Q_OS_WIN
    if (dialog != QLatin1String("message"))
        QSKIP("Windows' own file and print dialogs draw themselves.");
#endif
    QStringList problems;
    // Problems are only collected here and judged after execDialog has returned, so the dialog is
    // closed in any case.
    QTimer::singleShot(0, this, [&] {
        auto *shown = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(shown);
        const auto closeDialog = qScopeGuard([shown] { shown->reject(); });
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        problems = dialogLookProblems(shown);
    });
    const ModalWatchdog watchdog;
    execDialog(dialog);
    QVERIFY(watchdog.active());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
}

void TestControls::printDialogIndicators_data()
{
    // The object names of the print dialog's buttons; a row puts its button
    // in the row's state and finds the colours of its indicator's border and fill.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<QColor>("border");
    QTest::addColumn<QColor>("fill");
    // The rows follow one order of precedence. The border is grey when disabled, else the ring's
    // blue when focused, else the accent when on, else muted. The fill is the accent when on and
    // the panel when off; disabled, it is the border's grey when on and the window's background
    // when off.
    const QColor muted(MUTED), panel(PANEL), accent(ACCENT), ring("#58a6ff"), off("#484f58"), bg(BG);
    QTest::newRow("页数从, off") << "printRange" << false << true << false << muted << panel;
    QTest::newRow("当前页面, off, focused") << "printCurrentPage" << false << true << true << ring << panel;
    QTest::newRow("打印全部, on") << "printAll" << true << true << false << accent << accent;
    QTest::newRow("长边装订, off") << "duplexLong" << false << true << false << muted << panel;
    QTest::newRow("灰阶, on, focused") << "grayscale" << true << true << true << ring << accent;
    QTest::newRow("反向打印, off") << "reverse" << false << true << false << muted << panel;
    QTest::newRow("反向打印, off, focused") << "reverse" << false << true << true << ring << panel;
    QTest::newRow("逐份打印, on") << "collate" << true << true << false << accent << accent;
    QTest::newRow("页数从, off, disabled") << "printRange" << false << false << false << off << bg;
    QTest::newRow("逐份打印, on, disabled") << "collate" << true << false << false << off << off;
}

void TestControls::printDialogIndicators()
{
    QFETCH(QString, name);
    QFETCH(bool, checked);
    QFETCH(bool, enabled);
    QFETCH(bool, focused);
    QFETCH(QColor, border);
    QFETCH(QColor, fill);
#ifdef Q_OS_WIN
    QSKIP("Windows' own print dialog draws itself.");
#endif
    QPrinter printer;
    // Shown without exec(), so the test runs straight on and needs no queued step. The dialog is
    // destroyed at the end of the row.
    QPrintDialog ask(&printer, window.get());
    // Offers the choice of the current page, which one of the rows looks for.
    ask.setOption(QAbstractPrintDialog::PrintCurrentPage);
    ask.show();
    QVERIFY(QTest::qWaitForWindowActive(&ask));
    // Unfolded by the button "选项 >>".
    auto *buttonBox = ask.findChild<QDialogButtonBox *>();
    // The button is recognised by its role, since its text depends on the language and changes
    // once it has been clicked.
    for (QAbstractButton *unfold : buttonBox->buttons())
        if (buttonBox->buttonRole(unfold) == QDialogButtonBox::ResetRole)
            unfold->click();
    auto *button = ask.findChild<QAbstractButton *>(name);
    QVERIFY2(button, qPrintable(name));
    // A button on a tab that is not in front is not visible. Every tab widget round it is turned
    // to the page that holds it; a button outside any tab needs nothing.
    for (QTabWidget *tabs : ask.findChildren<QTabWidget *>())
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(button))
                tabs->setCurrentIndex(i);
    QTRY_VERIFY(button->isVisible() && !button->size().isEmpty());
    // An auto-exclusive radio button that is on ignores setChecked(false), because one of its
    // group has to stay on.
    button->setAutoExclusive(false);
    button->setChecked(checked);
    button->setEnabled(enabled);
    // A place for the focus in the rows that want the button without it.
    QWidget *elsewhere = ask.findChild<QWidget *>(QStringLiteral("printers"));
    // The window manager may still be activating the window of the last row and take the focus away.
    const auto inFocusState = [&] {
        (focused ? button : elsewhere)->setFocus();
        // True when the focus is as the row wants it, so it serves both kinds of row.
        return button->hasFocus() == focused;
    };

    QStyleOptionButton option;
    option.initFrom(button);
    const bool radio = qobject_cast<QRadioButton *>(button);
    // Radio buttons and check boxes have separate style elements for the indicator. The rect is in
    // the button's coordinates and must still be scaled to the pixels of the grab.
    const QRect indicator = button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
    // Just after a change of focus, grab() may come back empty.
    QPixmap grabbed;
    // The whole condition is evaluated again on each try: set the focus, grab, reject an empty
    // grab and ask for the focus once more. The last part makes sure that the focus had not
    // wandered off while the picture was being taken.
    QTRY_VERIFY(inFocusState() && (grabbed = button->grab(), !grabbed.isNull()) && button->hasFocus() == focused);
    const double scale = grabbed.devicePixelRatio();
    const QImage image = partOf(grabbed.toImage(), indicator, scale);
    const int side = image.width();
    QVERIFY2(side >= 12, qPrintable(QString::number(side)));
    const int borderPixels = pixelsNear(image, border);
    const int fillPixels = pixelsNear(image, fill);
    // A ring of antialiased pixels round the fill; a radio button's dot fills a sixth of its square.
    QVERIFY2(borderPixels >= side / 4, qPrintable(QStringLiteral("border: %1 pixels").arg(borderPixels)));
    // With a side of 16 pixels the border needs at least 4 of its colour and the fill at least 32
    // of 256. A dot that fills a sixth of the square has about 42, so it passes with some room.
    QVERIFY2(fillPixels >= side * side / 8, qPrintable(QStringLiteral("fill: %1 pixels").arg(fillPixels)));
}

// The calendar opens over what lies below its editor, down to the notes
// under the buttons: all its rows stand on its own panel inside its border.
void TestControls::calendarStandsOnItsOwnPanel()
{
    const QRect available = window->screen()->availableGeometry();
    const QRect fitted = fittedGeometry(available, QSize(1000, 520), QMargins(1, 20, 1, 4));
    window->setGeometry(fitted);
    QTRY_COMPARE(window->size(), fitted.size());
    auto *date = window->findChild<QDateEdit *>(QStringLiteral("dob"));
    auto *scroll = window->findChild<QScrollArea *>(QStringLiteral("formScroll"));
    // The editor at the foot of the form's view, just above the buttons.
    scroll->verticalScrollBar()->setValue(date->mapTo(scroll->widget(), QPoint(0, date->height())).y()
                                          - scroll->viewport()->height());
    // The scroll bar limits the value to its range. This makes sure that the editor's lower edge
    // really meets the lower edge of the view, so that the calendar has the buttons and notes
    // beneath it.
    QTRY_COMPARE(date->mapTo(scroll->viewport(), QPoint(0, date->height())).y(), scroll->viewport()->height());
    QTest::mouseClick(date, Qt::LeftButton, Qt::NoModifier, QPoint(date->width() - 10, date->height() / 2));
    QTRY_VERIFY(QApplication::activePopupWidget());
    QWidget *popup = QApplication::activePopupWidget();
    const auto closePopup = qScopeGuard([popup] { popup->close(); });
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    QCOMPARE(popup, date->calendarWidget()->window());
    // The pop-up must also be placed so that none of it leaves the screen.
    QVERIFY(available.contains(popup->geometry()));
    auto *view = date->calendarWidget()->findChild<QAbstractItemView *>();
    QVERIFY(view);

    QImage shot;
    int edge = 0;
    int windowBackground = 0;
    // A loaded machine may take seconds for the first frame.
    for (const QDeadlineTimer painted(5000);; QTest::qWait(50)) {
        shot = popup->screen()->grabWindow(popup->winId()).toImage();
        const int w = shot.width(), h = shot.height();
        // Counts the border's colour along the four outermost lines of pixels. The corners belong
        // to two lines each and are counted twice, so an unbroken border gives exactly 2 * (w +
        // h): 1000 for a pop-up of 300x200.
        edge = pixelsNear(shot.copy(0, 0, w, 1), QColor(BORDER)) + pixelsNear(shot.copy(0, h - 1, w, 1), QColor(BORDER))
               + pixelsNear(shot.copy(0, 0, 1, h), QColor(BORDER))
               + pixelsNear(shot.copy(w - 1, 0, 1, h), QColor(BORDER));
        const double scale = double(w) / popup->width();
        const QRect rows(view->mapTo(popup, QPoint(0, 0)), view->size());
        // Pixels of the main window's background between the rows of days would mean that the view
        // does not paint the panel behind them.
        windowBackground = pixelsNear(partOf(shot, rows, scale), QColor(BG));
        // Leaves as soon as both conditions hold. When time runs out, the last counts remain and
        // the comparisons below report them.
        if ((edge == 2 * (w + h) && windowBackground == 0) || painted.hasExpired())
            break;
    }
    const QString shots = qEnvironmentVariable("HK_SHOTS_DIR");
    if (!shots.isEmpty())
        shot.save(QDir(shots).filePath(QStringLiteral("calendar.png")));
    // The pictures are worth something only if the pop-up was still open when they were taken.
    QVERIFY(popup->isVisible());
    QCOMPARE(edge, 2 * (shot.width() + shot.height()));
    QCOMPARE(windowBackground, 0);
    // The month arrows in the theme's light grey, not Qt's green icons.
    auto *bar = date->calendarWidget()->findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar"));
    QVERIFY(bar);
    const QImage barPixels
        = partOf(shot, QRect(bar->mapTo(popup, QPoint(0, 0)), bar->size()), double(shot.width()) / popup->width());
    QCOMPARE(warmPixels(barPixels), 0);
}

void TestControls::dialogsFitTheScreen_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("save dialog") << "save";
    QTest::newRow("print dialog, its options open") << "print";
    QTest::newRow("page set-up") << "page setup";
}

// On a scaled small screen too, with every part of the dialog open.
void TestControls::dialogsFitTheScreen()
{
    QFETCH(QString, dialog);
    // Other platforms, such as offscreen, put no frame round a window, so there would be nothing
    // to measure.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("A window manager places and frames the dialogs.");
    QRect frame, available;
    QStringList outside;
    QTimer::singleShot(0, this, [&] {
        auto *shown = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(shown);
        const auto closeDialog = qScopeGuard([shown] { shown->reject(); });
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        // Opens the print dialog's options first, since the dialog grows by them and its full size
        // is what has to fit. A dialog without a button of that role is left as it is.
        if (auto *buttonBox = shown->findChild<QDialogButtonBox *>())
            for (QAbstractButton *unfold : buttonBox->buttons())
                if (buttonBox->buttonRole(unfold) == QDialogButtonBox::ResetRole)
                    unfold->click();
        available = shown->screen()->availableGeometry();
        // The window manager frames and places it anew after it grew, mostly
        // at once, slower on a loaded machine; now and then it leaves a dialog without a frame.
        QTest::qWait(200);
        // Ends early once the dialog has a frame and lies wholly on the screen. Otherwise frame
        // keeps the last geometry seen, and the check after the dialog has closed decides on that.
        for (const QDeadlineTimer placed(1500); !placed.hasExpired(); QTest::qWait(50)) {
            frame = shown->frameGeometry();
            if (frame != shown->geometry() && available.contains(frame))
                break;
        }
        // Checked one by one, in the screen's coordinates: a dialog may fit by itself while some
        // of its buttons are pushed beyond the edge.
        for (QAbstractButton *button : shown->findChildren<QAbstractButton *>()) {
            const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
            if (button->isVisible() && !available.contains(onScreen))
                outside << button->text();
        }
    });
    const ModalWatchdog watchdog;
    execDialog(dialog);
    QVERIFY(watchdog.active());
    const QString sizes = QStringLiteral("%1x%2 at %3,%4 on %5x%6")
                              .arg(frame.width())
                              .arg(frame.height())
                              .arg(frame.x())
                              .arg(frame.y())
                              .arg(available.width())
                              .arg(available.height());
    // Logged for passing rows too, so the sizes reached on different screens can be compared.
    qInfo("%s: %s", qPrintable(dialog), qPrintable(sizes));
    QVERIFY2(available.contains(frame), qPrintable(sizes));
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(", ")));
}

void TestControls::iconsAreSharp_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("information box") << "information";
    QTest::newRow("warning box") << "warning";
    QTest::newRow("question") << "question";
    QTest::newRow("print preview's tool bar") << "preview";
}

// Read from the screen: on a scaled one, no icon is an image of fewer pixels blown up.
void TestControls::iconsAreSharp()
{
    QFETCH(QString, where);
    if (window->devicePixelRatioF() < 1.25)
        QSKIP("Unscaled, an icon is shown pixel for pixel.");
    QStringList blownUp;
    int icons = 0;
    // Takes one picture of the dialog and cuts every place out of it. Each icon is counted, and is
    // listed once for each enlargement that would explain it.
    const auto look = [&](QWidget *shown, const QList<QPair<QString, QRect>> &places) {
        const QImage shot = shown->screen()->grabWindow(shown->winId()).toImage();
        const double scale = double(shot.width()) / shown->width();
        for (const auto &[name, rect] : places) {
            ++icons;
            const QImage icon = partOf(shot, rect, scale);
            // The enlargements tried are 1.5, 2 and 3 times. Fewer than 5 % of the changes inside
            // the cells means that the picture is explained by that grid; an icon drawn at full
            // resolution has changes all over, so its share is well above that.
            for (const auto &[n, d] : {std::pair{3, 2}, std::pair{2, 1}, std::pair{3, 1}})
                if (changesInsideCells(icon, n, d) < 0.05)
                    blownUp << QStringLiteral("%1 (%2/%3)").arg(name).arg(n).arg(d);
        }
    };
    QTimer::singleShot(0, this, [&] {
        auto *shown = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(shown);
        const auto closeDialog = qScopeGuard([shown] { shown->reject(); });
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QTest::qWait(100);
        QList<QPair<QString, QRect>> places;
        // The object name that QMessageBox gives to the label with its icon. The preview has no
        // such label, and its places come from the tool buttons instead.
        if (auto *label = shown->findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label")))
            places << qMakePair(where, QRect(label->mapTo(shown, QPoint(0, 0)), label->size()));
        for (QToolButton *button : shown->findChildren<QToolButton *>()) {
            if (!button->isVisible() || button->icon().isNull())
                continue;
            // The rect of the icon alone, centred in the button, so that the button's frame and
            // background do not add changes of their own.
            QRect icon(QPoint(0, 0), button->iconSize());
            icon.moveCenter(button->rect().center());
            places << qMakePair(button->objectName(), icon.translated(button->mapTo(shown, QPoint(0, 0))));
            // Blown up smoothly, an image blurs instead: none of its sizes may be smaller than the place.
            const double needed = button->iconSize().width() * shown->devicePixelRatioF() - 0.5;
            // With an icon size of 24 on a screen scaled by 1.5, needed is 35.5: an image of 36
            // pixels will do, one of 32 will not. The half pixel allows for rounding. An icon that
            // lists no sizes is judged by its pixels alone.
            const QList<QSize> sizes = button->icon().availableSizes();
            if (!sizes.isEmpty()
                && std::none_of(sizes.begin(), sizes.end(), [needed](const QSize &s) { return s.width() >= needed; }))
                blownUp << button->objectName()
                               + QStringLiteral(" (images of at most %1 pixels)").arg(sizes.last().width());
        }
        look(shown, places);
    });
    const ModalWatchdog watchdog;
    if (where == "preview") {
        QPrinter printer;
        PrintPreview::exec(window.get(), &printer, [](QPrinter *) {});
    } else if (where == "question") {
        Prompts::setAskHook({});
        Prompts::ask(window.get(), "导入简历", "t", {{"导入", Prompts::Role::Accept}, {"取消", Prompts::Role::Reject}});
    } else {
        // The real box is wanted here, so the silent hook is taken away and put back as soon as
        // the box has closed.
        Prompts::setMessageHook({});
        Prompts::message(window.get(), where == "warning" ? Prompts::Kind::Warning : Prompts::Kind::Information, "t",
                         "t");
        Prompts::setMessageHook([](Prompts::Kind, const QString &, const QString &) {});
    }
    QVERIFY(watchdog.active());
    // Without any icon found, the empty list of problems would prove nothing.
    QVERIFY(icons > 0);
    QVERIFY2(blownUp.isEmpty(), qPrintable(blownUp.join(", ")));
}

// Creates the QApplication that the widgets need before any test slot runs. The include after it
// brings in moc's output for the class, which Q_OBJECT requires when a class is declared in a
// source file.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
