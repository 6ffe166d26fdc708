#include "ui/mainwindow.h"
#include "ui/prompts.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Submit and import end to end: the window, its boxes and the file beside the program.
class TestSubmitImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void refusedSubmitWritesNothing();
    void submitThenImportRoundTrip();
    void startRestoresTheLastSubmit();
    void importWithoutFileDoesNothing();
    void handEditedFile_data();
    void handEditedFile();
    void damagedFileChangesNothing_data();
    void damagedFileChangesNothing();
    void failedWriteKeepsTheOldFile();
    void focusMovesToFirstNamedField();

private:
    struct Shown
    {
        Prompts::Kind kind;
        QString title, text;
    };
    void fill();
    QHash<QString, QString> values() const;
    void writeFile(const QByteArray &bytes);

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainWindow> window;
    QList<Shown> shown;
};

void TestSubmitImport::init()
{
    dir = std::make_unique<QTemporaryDir>();
    shown.clear();
    Prompts::setMessageHook([this](Prompts::Kind kind, const QString &title, const QString &text) {
        shown.append({kind, title, text});
    });
    window = std::make_unique<MainWindow>(dir->path());
}

void TestSubmitImport::cleanup()
{
    window.reset();
    Prompts::setMessageHook({});
}

void TestSubmitImport::fill()
{
    window->_set("position", "  Clerk ");
    window->_set("name_cn", QString::fromUtf8("陈大文"));
    window->_set("name_en", "Chan Tai Man");
    window->_set("hkid", "a123456(3)");
    window->_set("phone", "+852 51234567");
    window->_set("email", "tai.man@example.com.hk");
    window->_set("gender", QString::fromUtf8("女 Female"));
    window->_set("edu_level", QString::fromUtf8("硕士 Master"));
    window->_set("lang_mandarin", QString::fromUtf8("不懂 None"));
    window->_set("dob", "1990-02-28");
    window->_set("available", "2027-01-04");
    window->_set("duties", QString::fromUtf8("  Filing \"urgent\" \\ papers\n\n\tand\u3000typing  "));
    window->_set("remarks", QString::fromUtf8("😀 <b>not bold</b>"));
}

QHash<QString, QString> TestSubmitImport::values() const
{
    QHash<QString, QString> all;
    for (const FieldSpec &f : ALL_FIELDS)
        all.insert(f.key, window->_get(f.key));
    return all;
}

void TestSubmitImport::writeFile(const QByteArray &bytes)
{
    QFile file(window->DATA_FILE);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void TestSubmitImport::refusedSubmitWritesNothing()
{
    window->_set("email", "a@b");
    window->_save();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, Prompts::Kind::Warning);
    QCOMPARE(shown[0].title, QStringLiteral("无法提交"));
    QCOMPARE(shown[0].text.split('\n'), window->_validate());
    QCOMPARE(shown[0].text.count('\n'), 5);
    QVERIFY(!QFile::exists(window->DATA_FILE));
}

void TestSubmitImport::submitThenImportRoundTrip()
{
    fill();
    const QHash<QString, QString> submitted = values();
    QCOMPARE(submitted["position"], QStringLiteral("Clerk"));
    window->_save();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, Prompts::Kind::Information);
    QCOMPARE(shown[0].title, QStringLiteral("已提交"));
    QCOMPARE(shown[0].text, QStringLiteral("资料已保存到：\n") + QDir::toNativeSeparators(window->DATA_FILE));
    QCOMPARE(QFileInfo(window->DATA_FILE).absolutePath(), QDir(dir->path()).absolutePath());

    // Import after editing gives back every submitted value.
    window->_clear();
    window->_set("name_en", "Someone Else");
    window->_load();
    QCOMPARE(values(), submitted);
    QCOMPARE(shown.size(), 1);
}

void TestSubmitImport::startRestoresTheLastSubmit()
{
    fill();
    window->_save();
    const QHash<QString, QString> first = values();
    window->_set("company", "Second Ltd");
    window->_save();
    const QHash<QString, QString> second = values();
    QVERIFY(first != second);

    window = std::make_unique<MainWindow>(dir->path());
    QCOMPARE(values(), second);
}

void TestSubmitImport::importWithoutFileDoesNothing()
{
    window->_set("school", "HKU");
    window->_load();
    QCOMPARE(window->_get("school"), QStringLiteral("HKU"));
    QVERIFY(shown.isEmpty());
}

void TestSubmitImport::handEditedFile_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    const QString kept = "kept";
    QTest::newRow("only some keys") << QByteArray(R"({"major": "Law"})") << "major"
                                    << "Law";
    QTest::newRow("missing keys stay") << QByteArray(R"({"major": "Law"})") << "school" << kept;
    QTest::newRow("null empties a line field") << QByteArray(R"({"school": null})") << "school"
                                               << "";
    QTest::newRow("null empties a text field") << QByteArray(R"({"duties": null})") << "duties"
                                               << "";
    QTest::newRow("null leaves a combo") << QByteArray(R"({"gender": null})") << "gender" << kept;
    QTest::newRow("unknown option leaves a combo") << QByteArray(R"({"gender": "Female"})") << "gender" << kept;
    QTest::newRow("bad date leaves a date") << QByteArray(R"({"dob": "1990-02-30"})") << "dob" << kept;
    QTest::newRow("unknown members ignored") << QByteArray(R"({"nickname": "x", "major": "Art"})") << "major"
                                             << "Art";
    QTest::newRow("number as its text") << QByteArray(R"({"salary": 25000})") << "salary"
                                        << "25000";
    QTest::newRow("any layout, CR LF") << QByteArray("{\r\n\"major\"\r\n:\r\n\"Law\"}\r\n") << "major"
                                       << "Law";
}

void TestSubmitImport::handEditedFile()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    window->_set("school", "HKU");
    window->_set("duties", "typing");
    window->_set("gender", QString::fromUtf8("女 Female"));
    window->_set("dob", "2000-01-31");
    const QString before = window->_get(key);
    writeFile(json);
    window->_load();
    QVERIFY(shown.isEmpty());
    QCOMPARE(window->_get(key), expected == "kept" ? before : expected);
}

void TestSubmitImport::damagedFileChangesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"major\": \"Law\"}");
    QTest::newRow("not UTF-8") << QByteArray("{\"major\": \"L\xFF\"}");
    QTest::newRow("not JSON") << QByteArray("{\"major\": \"Law\",");
    QTest::newRow("top level array") << QByteArray("[{\"major\": \"Law\"}]");
    QTest::newRow("empty file") << QByteArray();
}

void TestSubmitImport::damagedFileChangesNothing()
{
    QFETCH(QByteArray, bytes);
    writeFile(bytes);

    // At start-up the box comes while the window is built, which then shows a fresh form.
    window = std::make_unique<MainWindow>(dir->path());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, Prompts::Kind::Warning);
    QCOMPARE(shown[0].title, QStringLiteral("载入失败"));
    QVERIFY(!shown[0].text.isEmpty());
    QCOMPARE(window->_get("major"), QString());

    window->_set("major", "Maths");
    window->_load();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].title, QStringLiteral("载入失败"));
    QCOMPARE(window->_get("major"), QStringLiteral("Maths"));
}

void TestSubmitImport::failedWriteKeepsTheOldFile()
{
    // A folder holding the data file's name cannot be replaced, even by root.
    QVERIFY(QDir(dir->path()).mkdir("hk_app_data.json"));
    fill();
    window->_save();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, Prompts::Kind::Critical);
    QCOMPARE(shown[0].title, QStringLiteral("提交失败"));
    QVERIFY(!shown[0].text.isEmpty());
    QVERIFY(QFileInfo(window->DATA_FILE).isDir());
    QCOMPARE(window->_get("position"), QStringLiteral("Clerk"));
}

void TestSubmitImport::focusMovesToFirstNamedField()
{
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    fill();
    window->_set("hkid", "A123456");
    window->_set("email", "bad");
    window->findChild<QWidget *>("remarks")->setFocus();
    window->_save();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(QApplication::focusWidget(), window->findChild<QWidget *>("hkid"));
}

QTEST_MAIN(TestSubmitImport)
#include "tst_submit_import.moc"
