#include "ui/mainwindow.h"
#include "ui/prompts.h"
#include "ui/screenfit.h"
#include "ui/theme.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QtTest>

#include <memory>

// What can be clicked shows itself and works from the keyboard too.
class TestControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void calendarFromKeys_data();
    void calendarFromKeys();
    void comboListFromKeys_data();
    void comboListFromKeys();
    void tabOutOfADateScrollsTheNextFieldIntoView();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void focusRingWithoutResize();
    void dropDownArrows_data();
    void dropDownArrows();
    void tallWindowKeepsTheFormPacked();
    void smallScaledScreensShowEverything_data();
    void smallScaledScreensShowEverything();

private:
    QList<QPushButton *> rowButtons() const;

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainWindow> window;
};

void TestControls::initTestCase()
{
    applyTheme(*qApp);
    Prompts::setMessageHook([](Prompts::Kind, const QString &, const QString &) {});
    Prompts::setSaveFileHook([](const QString &, const QString &, const QString &) { return QString(); });
}

void TestControls::init()
{
    dir = std::make_unique<QTemporaryDir>();
    window = std::make_unique<MainWindow>(dir->path());
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void TestControls::cleanup()
{
    window.reset();
}

QList<QPushButton *> TestControls::rowButtons() const
{
    QList<QPushButton *> buttons;
    auto *row = window->findChild<QBoxLayout *>(QStringLiteral("buttonRow"));
    for (int i = 0; row && i < row->count(); ++i)
        if (auto *button = qobject_cast<QPushButton *>(row->itemAt(i)->widget()))
            buttons << button;
    return buttons;
}

void TestControls::calendarFromKeys_data()
{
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
    const QDate before(2001, 5, 10);
    date->setDate(before);
    date->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), date);

    QTest::keyClick(window->windowHandle(), Qt::Key(openKey), Qt::KeyboardModifiers(openModifiers));
    QTRY_VERIFY(QApplication::activePopupWidget());
    QWidget *popup = QApplication::activePopupWidget();
    QCOMPARE(popup, date->calendarWidget()->window());
    QCOMPARE(date->date(), before);
    // Styled as when opened with the mouse.
    QCOMPARE(date->calendarWidget()->headerTextFormat().background().color(), QColor(PANEL));

    for (int i = 0; i < daysMoved; ++i)
        QTest::keyClick(popup->windowHandle(), Qt::Key_Right);
    QCOMPARE(date->calendarWidget()->selectedDate(), before.addDays(daysMoved));
    QTest::keyClick(popup->windowHandle(), Qt::Key(closeKey));
    QTRY_VERIFY(!popup->isVisible());
    QCOMPARE(date->date(), before.addDays(daysTaken));
    QCOMPARE(QApplication::focusWidget(), date);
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
    QCOMPARE(combo->currentIndex(), 0);
    QTest::keyClick(combo->view()->window()->windowHandle(), Qt::Key_Down);
    QTest::keyClick(combo->view()->window()->windowHandle(), Qt::Key_Escape);
    QTRY_VERIFY(!combo->view()->isVisible());
    QCOMPARE(combo->currentIndex(), 0);
}

void TestControls::tabOutOfADateScrollsTheNextFieldIntoView()
{
    window->resize(1280, 420);
    auto *scroll = window->findChild<QScrollArea *>(QStringLiteral("formScroll"));
    auto *dob = window->findChild<QDateEdit *>(QStringLiteral("dob"));
    dob->setFocus();
    scroll->ensureWidgetVisible(dob, 0, 0);
    QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
    QWidget *hkid = window->findChild<QWidget *>(QStringLiteral("hkid"));
    QTRY_COMPARE(QApplication::focusWidget(), hkid);
    const QRect inView(hkid->mapTo(scroll->viewport(), QPoint(0, 0)), hkid->size());
    QVERIFY2(scroll->viewport()->rect().contains(inView), qPrintable(QString::number(inView.bottom())));
}

void TestControls::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space, as before") << int(Qt::Key_Space);
}

void TestControls::enterPressesTheFocusedButton()
{
    QFETCH(int, key);
    // Clear then has something to take back, and undo something to redo.
    window->_set(QStringLiteral("school"), QStringLiteral("HKU"));
    const QList<QPushButton *> buttons = rowButtons();
    QVERIFY(buttons.size() >= 4);
    for (QPushButton *button : buttons) {
        QSignalSpy clicked(button, &QPushButton::clicked);
        button->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), button);
        QTest::keyClick(window->windowHandle(), Qt::Key(key));
        QVERIFY2(clicked.count() == 1, qPrintable(button->text()));
    }
}

namespace {

// How many pixels of the image are within a few steps of colour.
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
        window->_set(QStringLiteral("school"), QStringLiteral("HKU"));
        window->_clear();
    }
    for (QPushButton *button : rowButtons())
        if (button->text() == QStringLiteral("撤销"))
            button->click();
    for (QPushButton *button : rowButtons()) {
        const QColor ring(button->objectName() == QLatin1String("ghost") ? "#58a6ff" : TEXT);
        window->findChild<QWidget *>(QStringLiteral("position"))->setFocus();
        QTRY_VERIFY(!button->hasFocus());
        const QSize resting = button->size();
        const int without = pixelsNear(button->grab().toImage(), ring);
        button->setFocus();
        QTRY_VERIFY(button->hasFocus());
        QCOMPARE(button->size(), resting);
        QCOMPARE(button->sizeHint(), resting);
        // A ring of two pixels all round, less the rounded corners.
        const int with = pixelsNear(button->grab().toImage(), ring);
        QVERIFY2(with - without > 2 * (resting.width() + resting.height()), qPrintable(button->text()));
    }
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
    const QRect rightEnd(editor->width() - 26, 0, 26, editor->height());
    QVERIFY2(pixelsNear(editor->grab(rightEnd).toImage(), QColor(MUTED)) >= 12, "no arrow in the muted colour");

    QTest::mouseMove(editor, rightEnd.center());
    QTRY_VERIFY(editor->underMouse());
    QTRY_VERIFY2(pixelsNear(editor->grab(rightEnd).toImage(), QColor(TEXT)) >= 12, "no light arrow on hover");
    QCOMPARE(pixelsNear(editor->grab(rightEnd).toImage(), QColor(MUTED)), 0);
}

void TestControls::tallWindowKeepsTheFormPacked()
{
    window->resize(1280, 3000);
    QTRY_COMPARE(window->height(), 3000);
    QWidget *lastBox = nullptr;
    for (QGroupBox *box : window->findChildren<QGroupBox *>()) {
        QCOMPARE(box->height(), box->sizeHint().height());
        lastBox = box;
    }
    // The spare height lies below the last group, not between labels and editors.
    QVERIFY(lastBox->parentWidget()->height() - lastBox->geometry().bottom() > 1000);
    for (const FieldSpec &f : ALL_FIELDS) {
        QWidget *cell = window->findChild<QWidget *>(f.key)->parentWidget();
        // The zh and en labels; a field that can fail has its message line below the editor.
        QList<QLabel *> labels;
        for (QLabel *label : cell->findChildren<QLabel *>())
            if (label->objectName() != QLatin1String("fieldMessage"))
                labels << label;
        QCOMPARE(labels.size(), 2);
        QCOMPARE(labels[1]->y(), labels[0]->geometry().bottom() + 1);
        QCOMPARE(window->findChild<QWidget *>(f.key)->y(), labels[1]->geometry().bottom() + 1);
    }
}

void TestControls::smallScaledScreensShowEverything_data()
{
    QTest::addColumn<QRect>("available");
    // In device-independent pixels, less a frame like openbox's.
    QTest::newRow("1600x1000 at 200 %") << QRect(0, 0, 800, 500);
    QTest::newRow("1600x1000 at 150 %") << QRect(0, 0, 1067, 667);
    QTest::newRow("1366x768 at 150 %, task bar") << QRect(0, 0, 911, 485);
}

// The window may be no larger than the screen offers, and then still shows
// the buttons and the whole of both notes; the form scrolls only up and down.
void TestControls::smallScaledScreensShowEverything()
{
    QFETCH(QRect, available);
    const QSize size = fittedGeometry(available, window->size(), QMargins(1, 20, 1, 4)).size();
    window->resize(size);
    QTRY_COMPARE(window->size(), size);
    const QRect inside = window->rect();
    QList<QWidget *> shown;
    for (QPushButton *button : rowButtons())
        shown << button;
    for (QLabel *label : window->centralWidget()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
        QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
        shown << label;
    }
    for (QWidget *w : shown)
        QVERIFY2(inside.contains(QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size())), qPrintable(w->objectName()));
    auto *scroll = window->findChild<QScrollArea *>(QStringLiteral("formScroll"));
    QVERIFY(scroll->height() > 100);
    QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
}

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
