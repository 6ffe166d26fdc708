#include "ui/mainwindow.h"
#include "ui/prompts.h"
#include "ui/speech.h"

#include <QAccessible>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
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
    void aMarkIsDescribedAndTold();
    void undoIsToldWithTheNewValue_data();
    void undoIsToldWithTheNewValue();
    void clearAndChoicesAreTold();

private:
    QAccessibleInterface *of(const QString &key) const
    {
        return QAccessible::queryAccessibleInterface(window->findChild<QWidget *>(key));
    }
    QString told() const;
    void leave(QWidget *editor);

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainWindow> window;
};

namespace {

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

void TestAccessible::init()
{
    dir = std::make_unique<QTemporaryDir>();
    Prompts::setMessageHook([](Prompts::Kind, const QString &, const QString &) {});
    Prompts::setAskHook([](const QString &, const QString &, const QList<Prompts::Choice> &) { return 0; });
    window = std::make_unique<MainWindow>(dir->path());
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void TestAccessible::cleanup()
{
    window.reset();
    Prompts::setMessageHook({});
    Prompts::setAskHook({});
}

QString TestAccessible::told() const
{
    // Announcements go out once the event loop turns.
    QCoreApplication::processEvents();
    return window->findChild<Speech *>()->lastAnnouncement();
}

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
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->text(QAccessible::Name), name);
    if (editor->role() != QAccessible::ComboBox)
        QCOMPARE(editor->text(QAccessible::Name), name);
    QCOMPARE(editor->text(QAccessible::Description), description);
    const QString shown = editor->textInterface()
                              ? editor->textInterface()->text(0, editor->textInterface()->characterCount())
                              : editor->text(QAccessible::Value);
    QCOMPARE(shown, spokenValue);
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
    for (auto *note : editor->parentWidget()->findChildren<FieldNote *>()) {
        if (note->objectName() == objectName)
            text = note;
    }
    QVERIFY(text);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(text);
    const auto relations = iface->relations();
    QCOMPARE(relations.size(), 1);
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
    QCOMPARE(iface->text(QAccessible::Description), u8("香港求职招聘申请表 · Job Application Form — Hong Kong"));
}

void TestAccessible::aMarkIsDescribedAndTold()
{
    auto *email = window->findChild<QLineEdit *>(QStringLiteral("email"));
    email->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(email->hasFocus());
    QTest::keyClicks(email, QStringLiteral("someone@"));
    leave(email);
    const QString description = of(QStringLiteral("email"))->text(QAccessible::Description);
    QVERIFY2(description.startsWith(u8("必填 Required · ")) && description.size() > 20, qPrintable(description));
    const QString message = description.mid(description.indexOf(u8(" · ")) + 3);
    QCOMPARE(told(), u8("电邮地址 Email：") + message);

    // Clear empties the marked field from elsewhere: only Clear is told.
    window->_clear();
    QCOMPARE(told(), u8("表单已清空 · Form cleared"));
}

void TestAccessible::undoIsToldWithTheNewValue_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("told");

    QTest::newRow("line, undone from the next field") << "name_en"
                                                      << "Chan" << u8("已撤销：修改“英文姓名” · Undone");
    QTest::newRow("date") << "dob"
                          << "" << u8("已撤销：修改“出生日期” · Undone；") + today();
}

void TestAccessible::undoIsToldWithTheNewValue()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, told);

    QWidget *editor = window->findChild<QWidget *>(key);
    editor->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(editor->hasFocus());
    if (auto *date = qobject_cast<QDateEdit *>(editor))
        QTest::keyClick(date, Qt::Key_Up);
    else
        QTest::keyClicks(editor, typed);
    const QString changed = window->_get(key);
    // What the change itself brought up (a date's hint) is told before the undo.
    this->told();
    // A line editor undoes its own typing first: the form's undo comes once it is left.
    if (!typed.isEmpty())
        leave(editor);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(this->told(), told);
    QVERIFY(window->_get(key) != changed);
}

void TestAccessible::clearAndChoicesAreTold()
{
    auto *gender = window->findChild<QComboBox *>(QStringLiteral("gender"));
    gender->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(gender->hasFocus());
    QTest::keyClick(gender, Qt::Key_Down);
    QCOMPARE(told(), u8("女 Female"));
    QCOMPARE(of(QStringLiteral("gender"))->text(QAccessible::Description), u8("女 Female"));
    window->_clear();
    QCOMPARE(told(), u8("表单已清空 · Form cleared；男 Male"));
    QCOMPARE(of(QStringLiteral("gender"))->text(QAccessible::Description), u8("男 Male"));
}

QTEST_MAIN(TestAccessible)
#include "tst_accessible.moc"
