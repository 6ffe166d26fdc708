/*
 * Checks that the texts Qt supplies itself read Chinese once useChineseForQtTexts() has run on the
 * application, while date fields keep the yyyy-MM-dd form. The translation is set up once, before
 * the other tests, so the widgets they build come out translated. Each row of the table carries a
 * function that builds a Qt widget and returns its texts, which are compared with a fixed list.
 * The last test goes through the main window instead and reads dates back as displayed and as
 * returned by _get().
 */
#include "ui/mainwindow.h"
#include "ui/translations.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

// Qt's own parts of the window read Chinese; the program's dates do not change.
class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void qtTextsReadChinese_data();
    void qtTextsReadChinese();
    void datesKeepTheirFormat();
};

void TestTranslations::initTestCase()
{
    // If this fails, Qt Test runs none of the other tests, so no row fails merely because the
    // translation did not load.
    QVERIFY(useChineseForQtTexts(*qApp));
}

using TextsOf = std::function<QStringList()>;
// Makes the function type usable as a column of the test table.
Q_DECLARE_METATYPE(TextsOf)

namespace {

QStringList saveDialogTexts()
{
    // Qt's own dialog, as Linux desktops without a portal show it.
    QFileDialog dialog(nullptr, QStringLiteral("导出 PDF"), QDir::tempPath(), QStringLiteral("PDF (*.pdf)"));
    // A native dialog would have none of the Qt child widgets looked up below.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList texts;
    for (QAbstractButton *button : dialog.findChild<QDialogButtonBox *>()->buttons())
        texts << button->text();
    // The object name is internal to Qt's dialog; were it renamed, findChild() would return null
    // here.
    texts << dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"))->text();
    return texts;
}

QStringList editorMenuTexts()
{
    QLineEdit line;
    // The caller owns the menu. Declared after the line edit, it is destroyed first, so the line
    // edit cannot delete it a second time.
    const std::unique_ptr<QMenu> menu(line.createStandardContextMenu());
    QStringList texts;
    // An action's text may carry its shortcut after a tab; section() keeps the part before it, so
    // the expected texts need no key names.
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().section(QLatin1Char('\t'), 0, 0);
    return texts;
}

QStringList calendarTexts()
{
    QDateEdit date(QDate(2026, 12, 21));
    // Without the popup, calendarWidget() returns null.
    date.setCalendarPopup(true);
    QCalendarWidget *calendar = date.calendarWidget();
    QStringList texts{calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"))->text()};
    // The view's first row is the header of day names.
    const QAbstractItemModel *days = calendar->findChild<QTableView *>()->model();
    for (int column = 0; column < days->columnCount(); ++column)
        texts << days->index(0, column).data().toString();
    // Which weekday comes first depends on the locale, so this list and the expected one are both
    // sorted.
    texts.sort();
    return texts;
}

} // namespace

void TestTranslations::qtTextsReadChinese_data()
{
    QTest::addColumn<TextsOf>("textsOf");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("save dialog") << TextsOf(saveDialogTexts)
                                 << QStringList{QStringLiteral("保存(&S)"), QStringLiteral("取消"),
                                                QStringLiteral("查找范围：")};
    QTest::newRow("editor menu") << TextsOf(editorMenuTexts)
                                 << QStringList{QStringLiteral("撤消(&U)"), QStringLiteral("重做(&R)"),
                                                QStringLiteral("剪切(&T)"), QStringLiteral("复制(&C)"),
                                                QStringLiteral("粘贴(&P)"), QStringLiteral("删除"),
                                                QStringLiteral("全选")};
    QStringList calendar{QStringLiteral("十二月"), QStringLiteral("周一"), QStringLiteral("周二"),
                         QStringLiteral("周三"),   QStringLiteral("周四"), QStringLiteral("周五"),
                         QStringLiteral("周六"),   QStringLiteral("周日")};
    calendar.sort();
    QTest::newRow("calendar header") << TextsOf(calendarTexts) << calendar;
}

void TestTranslations::qtTextsReadChinese()
{
    QFETCH(TextsOf, textsOf);
    QFETCH(QStringList, expected);
    QCOMPARE(textsOf(), expected);
}

// The Chinese locale writes dates as 2026/12/21; the editors, the data file
// and the PDF keep 2026-12-21.
void TestTranslations::datesKeepTheirFormat()
{
    const QTemporaryDir dir;
    // Declared after the folder, the window is destroyed before the folder is removed.
    MainWindow window(dir.path());
    window._set(QStringLiteral("dob"), QStringLiteral("1990-03-07"));
    auto *dob = window.findChild<QDateEdit *>(QStringLiteral("dob"));
    // Without the Chinese locale on the editor, the unchanged date below would prove nothing.
    QCOMPARE(dob->locale(), QLocale(QLocale::Chinese, QLocale::China));
    QCOMPARE(dob->text(), QStringLiteral("1990-03-07"));
    QCOMPARE(window._get(QStringLiteral("dob")), QStringLiteral("1990-03-07"));
    // This field was not set here, so it shows the window's initial value, the current day.
    QCOMPARE(window._get(QStringLiteral("available")), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
