/*
 * Takes submit and import from end to end: values go into a real window over a temporary folder,
 * and the fields, the boxes and the bytes of the data file are compared. The hooks are set before
 * the window is built, because a start can already raise a box. Replacing the window with another
 * over the same folder stands for a restart. A snapshot of every field, taken before a submit, is
 * what an import must give back. For a refused or full disk the test function runs again in a
 * child process, which reports its last box to the parent.
 */
#include "diskfile.h"
#include "faultshim.h"
#include "randomtext.h"
#include "storage/datafile.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// Submit and import end to end: the window, its boxes and the file beside the program.
class TestSubmitImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void refusedSubmitWritesNothing();
    void submitWritesTheExpectedBytes();
    void submitThenImportRoundTrip();
    void startRestoresTheLastSubmit();
    void importWithoutFileSaysSo_data();
    void importWithoutFileSaysSo();
    void handEditedFile_data();
    void handEditedFile();
    void unshownValuesAtStartAfterTheWindow();
    void damagedFileChangesNothing_data();
    void damagedFileChangesNothing();
    void pipeInPlaceOfTheFile();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
    void longValuesSurvive_data();
    void longValuesSurvive();
    void randomValuesSurvive();
    void focusMovesToFirstNamedField();
    void unlikelyBirthAskedOnce_data();
    void unlikelyBirthAskedOnce();

private:
    // One message box as the hook received it, in place of the box itself.
    struct Shown
    {
        Prompts::Kind kind;
        QString title, text;
    };
    void fill();
    QHash<QString, QString> values() const;
    void writeFile(const QByteArray &bytes);

    // Declared before the window, so that the folder is removed only after the window has gone.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainWindow> window;
    QList<Shown> shown;
    QStringList asked; // every question is answered with its first choice
};

void TestSubmitImport::init()
{
    dir = std::make_unique<QTemporaryDir>();
    shown.clear();
    Prompts::setMessageHook([this](Prompts::Kind kind, const QString &title, const QString &text) {
        shown.append({kind, title, text});
    });
    asked.clear();
    Prompts::setAskHook([this](const QString &title, const QString &, const QList<Prompts::Choice> &) {
        asked << title;
        return 0;
    });
    // Comes last: a window that finds something wrong with its file shows a box while it is being
    // built.
    window = std::make_unique<MainWindow>(dir->path());
}

void TestSubmitImport::cleanup()
{
    // Destroyed while the hooks still stand, so that nothing it might show reaches the screen.
    window.reset();
    Prompts::setMessageHook({});
    Prompts::setAskHook({});
}

// Every field, so that nothing depends on an editor's default.
void TestSubmitImport::fill()
{
    // The spaces are there on purpose: the round trip expects plain "Clerk" back from the form.
    window->_set("position", "  Clerk ");
    window->_set("salary", "18000");
    window->_set("available", "2027-01-04");
    window->_set("name_cn", QString::fromUtf8("陈大文"));
    window->_set("name_en", "Chan Tai Man");
    // A combo needs the full text of one of its options; the import rows show that plain "Female"
    // is not taken.
    window->_set("gender", QString::fromUtf8("女 Female"));
    window->_set("dob", "1990-02-28");
    // A lower-case letter in the identity number must not stop the submit.
    window->_set("hkid", "a123456(3)");
    window->_set("nationality", QString::fromUtf8("中国香港 Hong Kong, China"));
    window->_set("marital", QString::fromUtf8("已婚 Married"));
    window->_set("phone", "+852 51234567");
    window->_set("email", "tai.man@example.com.hk");
    window->_set("address", QString::fromUtf8("九龙旺角弥敦道 688 号 12 楼 B 室"));
    window->_set("edu_level", QString::fromUtf8("硕士 Master"));
    window->_set("school", QString::fromUtf8("香港大学 HKU"));
    window->_set("major", "Law");
    window->_set("grad_year", "2014");
    window->_set("company", QString::fromUtf8("大文贸易有限公司"));
    window->_set("job_title", QString::fromUtf8("文员 Clerk"));
    window->_set("work_period", QString::fromUtf8("2015-03 至 2026-06"));
    // Quotes, a backslash, a tab, an empty line, an ideographic space and blanks at both ends:
    // characters that JSON has to escape or that trimming could lose.
    window->_set("duties", QString::fromUtf8("  Filing \"urgent\" \\ papers\n\n\tand\u3000typing  "));
    window->_set("lang_canto", QString::fromUtf8("流利 Fluent"));
    window->_set("lang_eng", QString::fromUtf8("良好 Good"));
    window->_set("lang_mandarin", QString::fromUtf8("不懂 None"));
    window->_set("skills", QString::fromUtf8("Word、Excel\n中文打字 60 字/分钟"));
    // The emoji takes two UTF-16 units, and the tags must come back as plain text.
    window->_set("remarks", QString::fromUtf8("😀 <b>not bold</b>"));
}

// Reads through _get, so it holds what the form gives and not what was passed to _set. It goes
// over ALL_FIELDS, so a field added there is compared without a change here.
QHash<QString, QString> TestSubmitImport::values() const
{
    QHash<QString, QString> all;
    for (const FieldSpec &f : ALL_FIELDS)
        all.insert(f.key, window->_get(f.key));
    return all;
}

// Puts raw bytes where the window looks for its data, past the program's own writer, so they may
// be damaged. The file is flushed and closed when this returns.
void TestSubmitImport::writeFile(const QByteArray &bytes)
{
    QFile file(window->DATA_FILE);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void TestSubmitImport::refusedSubmitWritesNothing()
{
    // Two malformed values while the other required fields stay empty: four missing and two
    // malformed, six lines in all.
    window->_set("hkid", "X");
    window->_set("email", "a@b");
    window->_save();
    // One list in form order: a malformed field comes before a missing one below it.
    const QStringList expected = {
        QString::fromUtf8("申请职位（Position Applied）为必填项"),
        QString::fromUtf8("中文姓名（Name in Chinese）为必填项"),
        QString::fromUtf8("英文姓名（Name in English）为必填项"),
        QString::fromUtf8("香港身份证格式不正确（如 A123456(3)）"),
        QString::fromUtf8("联络电话（Contact No.）为必填项"),
        QString::fromUtf8("电邮地址格式不正确"),
    };
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, Prompts::Kind::Warning);
    QCOMPARE(shown[0].title, QStringLiteral("无法提交"));
    QCOMPARE(shown[0].text.split('\n'), expected);
    // The box must list what _validate() returns, line for line and in the same order.
    QCOMPARE(window->_validate(), expected);
    QVERIFY(!QFile::exists(window->DATA_FILE));
}

// The bytes other tools see: every field in form order, as the window gives
// it, with the line breaks of the system the program runs on.
void TestSubmitImport::submitWritesTheExpectedBytes()
{
    // The fixture is chosen by the same switch as the line breaks, so the switch must be right.
    QCOMPARE(hostSystem() == HostSystem::Windows, QSysInfo::kernelType() == QLatin1String("winnt"));
    const QString fixture = hostSystem() == HostSystem::Windows ? "submitted_crlf.json" : "submitted_lf.json";
    // The folder is a macro set by the build; it has to be a string literal to join with the "/".
    QFile expected(QStringLiteral(HK_TEST_DATA_DIR "/") + fixture);
    QVERIFY2(expected.open(QIODevice::ReadOnly), qPrintable(expected.errorString()));

    fill();
    window->_save();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("已提交"));
    QFile written(window->DATA_FILE);
    QVERIFY2(written.open(QIODevice::ReadOnly), qPrintable(written.errorString()));
    // Neither file is opened in text mode, so line breaks are compared as they are on disk.
    QCOMPARE(written.readAll(), expected.readAll());
}

void TestSubmitImport::submitThenImportRoundTrip()
{
    fill();
    // Taken before the submit, so that the import is measured against the form and not against the
    // file.
    const QHash<QString, QString> submitted = values();
    // The blanks are gone before anything is written: they are trimmed when the field is read.
    QCOMPARE(submitted["position"], QStringLiteral("Clerk"));
    window->_save();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, Prompts::Kind::Information);
    QCOMPARE(shown[0].title, QStringLiteral("已提交"));
    QCOMPARE(shown[0].text, QStringLiteral("资料已保存到：\n") + QDir::toNativeSeparators(window->DATA_FILE));
    QCOMPARE(QFileInfo(window->DATA_FILE).absolutePath(), QDir(dir->path()).absolutePath());

    // Import after editing gives back every submitted value.
    window->_clear();
    // An edit after the clearing, which the import has to ask about and then replace.
    window->_set("name_en", "Someone Else");
    window->_load();
    QCOMPARE(values(), submitted);
    // Still just the box of the submit: an import that can show everything says nothing.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(asked, QStringList{"导入简历"});
}

void TestSubmitImport::startRestoresTheLastSubmit()
{
    fill();
    window->_save();
    const QHash<QString, QString> first = values();
    window->_set("company", "Second Ltd");
    window->_save();
    const QHash<QString, QString> second = values();
    // If the two snapshots were equal, the comparison below could not tell which submit came back.
    QVERIFY(first != second);

    // No import is called: the new window reads the file by itself.
    window = std::make_unique<MainWindow>(dir->path());
    QCOMPARE(values(), second);
}

void TestSubmitImport::importWithoutFileSaysSo_data()
{
    QTest::addColumn<bool>("dangling");
    QTest::newRow("no file") << false;
    QTest::newRow("a link to nothing") << true;
}

// ... and a submit then asks nothing, for it replaces nothing.
void TestSubmitImport::importWithoutFileSaysSo()
{
    QFETCH(bool, dangling);
    if (dangling) {
#ifdef Q_OS_WIN
        QSKIP("Qt makes a shortcut file of a link on Windows, not a symbolic link");
#endif
        // The link has the data file's name and points to a file that was never made, so the name
        // exists but there is nothing to read.
        QVERIFY(QFile::link(dir->filePath("elsewhere.json"), window->DATA_FILE));
    }
    // Hides the member of the same name, so only questions asked from here on are counted.
    QStringList asked;
    Prompts::setAskHook([&asked](const QString &title, const QString &, const QList<Prompts::Choice> &) {
        asked.append(title);
        return 1;
    });
    // Declared after the list and so run before it is destroyed, even when a failed check returns
    // early. The hook refers to that list.
    const auto noHook = qScopeGuard([] { Prompts::setAskHook({}); });
    // Something in the form that an import without a file must neither clear nor ask about.
    window->_set("school", "HKU");
    window->_load();
    QCOMPARE(window->_get("school"), QStringLiteral("HKU"));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, Prompts::Kind::Information);
    QCOMPARE(shown[0].title, QStringLiteral("没有可导入的资料"));
    QVERIFY2(shown[0].text.contains(QDir::toNativeSeparators(window->DATA_FILE)), qPrintable(shown[0].text));

    fill();
    window->_save();
    QCOMPARE(asked, QStringList());
    // Both boxes are accounted for: the one that found no file and the one that confirms the
    // submit.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].title, QStringLiteral("已提交"));
    // The link is replaced; nothing is made where it pointed.
    QCOMPARE(pathKind(window->DATA_FILE), PathKind::File);
    QVERIFY(!QFileInfo::exists(dir->filePath("elsewhere.json")));
}

void TestSubmitImport::handEditedFile_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("named"); // the line of the box about what the form could not show
    // A marker, not a value: the test puts the field's content from before the import in its
    // place.
    const QString kept = "kept";
    // Stands for no box at all.
    const QString none;
    QTest::newRow("only some keys") << QByteArray(R"({"major": "Law"})") << "major"
                                    << "Law" << none;
    QTest::newRow("missing keys stay") << QByteArray(R"({"major": "Law"})") << "school" << kept << none;
    QTest::newRow("null empties a line field") << QByteArray(R"({"school": null})") << "school"
                                               << "" << none;
    QTest::newRow("null empties a text field") << QByteArray(R"({"duties": null})") << "duties"
                                               << "" << none;
    // A text field can show null as empty, but a combo has no such option, so it keeps its choice
    // and the box names the value as empty.
    QTest::newRow("null leaves a combo") << QByteArray(R"({"gender": null})") << "gender" << kept
                                         << QString::fromUtf8("性别 Gender：（空）");
    QTest::newRow("unknown option leaves a combo")
        << QByteArray(R"({"gender": "Female"})") << "gender" << kept << QString::fromUtf8("性别 Gender：Female");
    // The text has the right shape, but February has no 30th day.
    QTest::newRow("bad date leaves a date") << QByteArray(R"({"dob": "1990-02-30"})") << "dob" << kept
                                            << QString::fromUtf8("出生日期 Date of Birth：1990-02-30");
    QTest::newRow("unknown members ignored") << QByteArray(R"({"nickname": "x", "major": "Art"})") << "major"
                                             << "Art" << QString::fromUtf8("nickname：x");
    // The CR LF in the middle becomes one space and the last line break goes, giving "Flat A
    // 12/F". The field is named all the same, since it does not show what the file holds.
    QTest::newRow("line breaks in a line field") << QByteArray(R"({"address": "Flat A\r\n12/F\n"})") << "address"
                                                 << "Flat A 12/F" << QString::fromUtf8("通讯地址 Address：Flat A 12/F");
    // A number is taken over as text without a box, since nothing of it is lost.
    QTest::newRow("number as its text") << QByteArray(R"({"salary": 25000})") << "salary"
                                        << "25000" << none;
    // A value 200 000 characters long. Reading it by a function that calls itself for each bracket
    // would go 100 000 calls deep.
    QTest::newRow("100 000 nested arrays as their text")
        << "{\"school\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}"
        << "school" << QString(100000, '[') + QString(100000, ']') << none;
    QTest::newRow("any layout, CR LF") << QByteArray("{\r\n\"major\"\r\n:\r\n\"Law\"}\r\n") << "major"
                                       << "Law" << none;
}

// What the form cannot show is named in one box; the file stays as it is until a submit.
void TestSubmitImport::handEditedFile()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QFETCH(QString, named);
    // Values that differ from those in the rows, so that a field left alone can be told from one
    // the file has set.
    window->_set("school", "HKU");
    window->_set("duties", "typing");
    window->_set("gender", QString::fromUtf8("女 Female"));
    window->_set("dob", "2000-01-31");
    // Read before the import and through _get, so a kept field is compared with what the form
    // itself gave.
    const QString before = window->_get(key);
    writeFile(json);
    window->_load();
    QCOMPARE(window->_get(key), expected == "kept" ? before : expected);
    if (named.isEmpty()) {
        QVERIFY(shown.isEmpty());
    } else {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, Prompts::Kind::Information);
        QCOMPARE(shown[0].title, QString::fromUtf8("部分资料未能显示"));
        // The first line introduces the list. After it there must be exactly one line, so no other
        // field may be named.
        QCOMPARE(shown[0].text.split('\n').mid(1), QStringList{named});
    }
    QFile file(window->DATA_FILE);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The import must not write: what could not be shown would be lost from the file.
    QCOMPARE(file.readAll(), json);
}

// At start-up the box waits until the window can stand behind it.
void TestSubmitImport::unshownValuesAtStartAfterTheWindow()
{
    writeFile(R"({"gender": "Female", "major": "Law", "dob": "10/05/1990"})");
    window = std::make_unique<MainWindow>(dir->path());
    // The good value is in the form at once, while the box about the other two is still held back.
    QCOMPARE(window->_get("major"), QStringLiteral("Law"));
    QVERIFY(shown.isEmpty());
    window->show();
    // Polled, because the box need not come before show() returns.
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QString::fromUtf8("部分资料未能显示"));
    QCOMPARE(shown[0].text, QString::fromUtf8("以下资料未能在表单中显示，下次提交时会被替换：\n"
                                              "性别 Gender：Female\n出生日期 Date of Birth：10/05/1990"));
}

void TestSubmitImport::damagedFileChangesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("inText");
    const QString notJson = QString::fromUtf8("不是有效的 JSON");
    // The three bytes of a UTF-8 byte-order mark ahead of JSON that would otherwise be good.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"major\": \"Law\"}") << "(BOM)";
    // The byte FF occurs nowhere in valid UTF-8.
    QTest::newRow("not UTF-8") << QByteArray("{\"major\": \"L\xFF\"}") << QString::fromUtf8("不是有效的 UTF-8");
    QTest::newRow("not JSON") << QByteArray("{\"major\": \"Law\",") << notJson;
    QTest::newRow("top level array") << QByteArray("[{\"major\": \"Law\"}]") << QString::fromUtf8("不是 JSON 对象");
    QTest::newRow("empty file") << QByteArray() << QString::fromUtf8("文件是空的");
    // The value alone is as long as the limit. The 11 bytes before it and the 2 after it take the
    // file 13 bytes over.
    QTest::newRow("over the size limit") << "{\"major\": \"" + QByteArray(MAX_DATA_FILE_SIZE, 'x') + "\"}"
                                         << QString::fromUtf8("的上限");
}

void TestSubmitImport::damagedFileChangesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, inText);
    // init() has built a window already, but this file did not exist then; only a new window meets
    // it at its start.
    writeFile(bytes);

    // At start-up the box comes while the window is built, which then shows a fresh form.
    window = std::make_unique<MainWindow>(dir->path());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, Prompts::Kind::Warning);
    QCOMPARE(shown[0].title, QStringLiteral("载入失败"));
    QVERIFY2(shown[0].text.contains(inText), qPrintable(shown[0].text));
    QVERIFY2(shown[0].text.contains(QDir::toNativeSeparators(window->DATA_FILE)), qPrintable(shown[0].text));
    // The byte-order-mark row holds a readable "Law", yet nothing of a refused file may reach the
    // form.
    QCOMPARE(window->_get("major"), QString());

    // The second half imports the same bytes into a form that holds something, which has to stay.
    window->_set("major", "Maths");
    window->_load();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].title, QStringLiteral("载入失败"));
    QCOMPARE(window->_get("major"), QStringLiteral("Maths"));
}

// Opening a named pipe would wait for a writer: the window would never appear.
void TestSubmitImport::pipeInPlaceOfTheFile()
{
#ifdef Q_OS_UNIX
    QCOMPARE(mkfifo(QFile::encodeName(window->DATA_FILE).constData(), 0600), 0);
    window = std::make_unique<MainWindow>(dir->path());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("载入失败"));
    QVERIFY2(shown[0].text.contains(QString::fromUtf8("不是普通文件")), qPrintable(shown[0].text));
#else
    QSKIP("named pipes in the file system are a Unix thing");
#endif
}

void TestSubmitImport::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("advice");
    // A folder holding the data file's name cannot be replaced, even by root.
    QTest::newRow("a folder holds the file's name")
        << "folder" << QString::fromUtf8("这个名字已被一个文件夹占用（Filename refers to a directory）") << QString();
    // A program folder under C:\Program Files or /opt, for a user who may not write there.
    QTest::newRow("the program's folder refuses new files")
        << "denied" << QString::fromUtf8("没有权限（") + qt_error_string(EACCES) + QString::fromUtf8("）")
        << unwritableFolderAdvice();
    // The program's own words are followed by the system's text for the error, in full-width
    // brackets. That text is fetched here because it depends on the system and its language.
    QTest::newRow("the disk is full") << "full"
                                      << QString::fromUtf8("磁盘空间不足（") + qt_error_string(ENOSPC)
                                             + QString::fromUtf8("）")
                                      << fullDiskAdvice();
}

void TestSubmitImport::failedWriteKeepsTheOldFile()
{
    QFETCH(QString, trouble);
    QFETCH(QString, reason);
    QFETCH(QString, advice);
    if (!faultChildResult().isEmpty()) {
        // Takes the place of the window from init(), which works in the child's own temporary
        // folder and not in the one with the fault.
        window = std::make_unique<MainWindow>(faultFolder());
        fill();
        window->_save();
        // The kind as a number, the title, then the text, which may itself run over several lines.
        // "no box" would fail the parent's first comparison.
        reportToParent(shown.isEmpty() ? QStringLiteral("no box")
                                       : QString::number(int(shown.last().kind)) + '\n' + shown.last().title + '\n'
                                             + shown.last().text);
        return;
    }
    QString box;
    if (trouble == "folder") {
        // Needs no fault and no child: a folder with this name stops the write in the test's own
        // process.
        QVERIFY(QDir(dir->path()).mkdir("hk_app_data.json"));
        fill();
        window->_save();
        QCOMPARE(shown.size(), 1);
        // Built like the child's report, so that the checks below serve all three rows.
        box = QString::number(int(shown[0].kind)) + '\n' + shown[0].title + '\n' + shown[0].text;
        // A failed submit must leave the form filled, or the user would have to type it all again.
        QCOMPARE(window->_get("position"), QStringLiteral("Clerk"));
    } else {
#ifdef Q_OS_LINUX
        writeFile("{}");
        box = runWithFault(trouble, dir->path());
        QFile file(window->DATA_FILE);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The old content must be whole: a write that emptied the file before it failed would show
        // here.
        QCOMPARE(file.readAll(), QByteArray("{}"));
#else
        QSKIP("the fault shim needs LD_PRELOAD, which only Linux has here");
#endif
    }
    const QStringList lines = box.split('\n');
    QCOMPARE(lines.value(0), QString::number(int(Prompts::Kind::Critical)));
    QCOMPARE(lines.value(1), QStringLiteral("提交失败"));
    // Everything after the first two lines, put together again as the box had it.
    const QString text = lines.mid(2).join('\n');
    QVERIFY2(text.contains(QDir::toNativeSeparators(window->DATA_FILE) + QString::fromUtf8("：") + reason),
             qPrintable(text));
    // Without expected advice neither kind may appear; with it, the advice must close the text
    // after an empty line.
    if (advice.isEmpty())
        QVERIFY2(!text.contains(unwritableFolderAdvice()) && !text.contains(fullDiskAdvice()), qPrintable(text));
    else
        QVERIFY2(text.endsWith("\n\n" + advice), qPrintable(text));
    // The folder that held the name must not have been removed to make room.
    if (trouble == "folder")
        QVERIFY(QFileInfo(window->DATA_FILE).isDir());
}

void TestSubmitImport::focusMovesToFirstNamedField()
{
    window->show();
    window->activateWindow();
    // focusWidget() belongs to the application and is null while none of its windows is active, so
    // the test waits for that first.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    fill();
    // Two wrong fields, and the focus must go to the earlier one in form order.
    window->_set("hkid", "A123456");
    window->_set("email", "bad");
    // Starts on a field that is in order, so that the focus has to move.
    window->findChild<QWidget *>("remarks")->setFocus();
    window->_save();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(QApplication::focusWidget(), window->findChild<QWidget *>("hkid"));
}

void TestSubmitImport::longValuesSurvive_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Beyond QLineEdit's default maxLength of 32767, which cut such values silently.
    const QString line = QString::fromUtf8("Flat A/3，陈大文").repeated(10000) + "end";
    QTest::newRow("line field, 120 000 characters") << "address" << line;
    QTest::newRow("required line field, 120 000 characters") << "position" << line;
    QTest::newRow("text field, 110 000 characters")
        << "skills" << QString::fromUtf8("Word 文书处理\n").repeated(11000) + "end";
}

void TestSubmitImport::longValuesSurvive()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    fill();
    window->_set(key, value);
    // The lengths go first: if a value was cut, the failure gives two numbers and not two enormous
    // strings.
    QCOMPARE(window->_get(key).size(), value.size());
    QCOMPARE(window->_get(key), value);

    window->_save();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("已提交"));
    // Emptied before the import, so that the value can only come from the file.
    window->_clear();
    window->_load();
    QCOMPARE(window->_get(key).size(), value.size());
    QCOMPARE(window->_get(key), value);
}

// Random values in every field go through submit, clear and import and come
// back as _get gave them. Unpaired surrogates are left out: the file holds
// them as U+FFFD, which tst_datafile checks.
void TestSubmitImport::randomValuesSurvive()
{
    fill();
    // These keep their values from fill(): random text in them could be refused, and the round
    // would have nothing to import.
    const QStringList required = {"position", "name_cn", "name_en", "hkid", "phone", "email"};
    // A fixed seed, so that each run draws the same sequence and a failure can be repeated.
    RandomText random(20250105, false);
    // A reference, so that text and choices draw from one sequence; a copy would go its own way
    // from here.
    QRandomGenerator &pick = random.generator();
    for (int round = 0; round < 25; ++round) {
        for (const FieldSpec &f : ALL_FIELDS) {
            if (required.contains(f.key))
                continue;
            QString value, unused;
            switch (f.ftype) {
            case FieldKind::Line:
            case FieldKind::Text:
                random.next(40, &value, &unused);
                break;
            case FieldKind::Combo:
                // bounded() leaves out its upper limit, so the index runs from 0 to the last
                // option.
                value = f.opts.at(pick.bounded(f.opts.size()));
                break;
            // A birth is 16 years back plus up to 30 000 days, about 82 years: at most some 98,
            // short of the 100 that would bring the question. Other dates run from 1900 for under
            // 73 000 days and so end before 2100.
            case FieldKind::Date:
                // Births an adult's, so that no submit stops to ask about one.
                value = f.key == QLatin1String("dob")
                            ? QDate::currentDate().addYears(-16).addDays(-pick.bounded(30000)).toString("yyyy-MM-dd")
                            : QDate(1900, 1, 1).addDays(pick.bounded(73000)).toString("yyyy-MM-dd");
                break;
            }
            window->_set(f.key, value);
        }
        // The values as the form gives them, since an editor may have changed what was set, for
        // instance by trimming.
        const QHash<QString, QString> submitted = values();
        // Emptied in each round, so that the count below is of this round's boxes only.
        shown.clear();
        window->_save();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("已提交"));
        window->_clear();
        window->_load();
        for (const FieldSpec &f : ALL_FIELDS)
            QCOMPARE(window->_get(f.key), submitted.value(f.key));
    }
}

void TestSubmitImport::unlikelyBirthAskedOnce_data()
{
    QTest::addColumn<QDate>("dob");
    const QDate today = QDate::currentDate();
    QTest::newRow("today, as a new form has it") << today;
    QTest::newRow("next year") << today.addYears(1);
    QTest::newRow("under 15") << today.addYears(-10);
    // More than 100 years back, whatever today is.
    QTest::newRow("over 100") << QDate(1900, 1, 1);
}

// Asked once a submit, in both languages, naming the date, going back by
// default; the answer to let it stand holds until the date changes.
void TestSubmitImport::unlikelyBirthAskedOnce()
{
    QFETCH(QDate, dob);
    fill();
    window->_set("dob", dob.toString(DATE_FORMAT));
    QString text;
    QList<Prompts::Choice> choices;
    // The hook holds this by reference, so setting it later changes the reply without a new hook.
    // 0 goes back and 1 submits.
    int answer = 0;
    // Replaces the hook from init(), because this test also needs the question's text and choices.
    Prompts::setAskHook([&](const QString &title, const QString &t, const QList<Prompts::Choice> &c) {
        asked << title;
        text = t;
        choices = c;
        return answer;
    });

    window->_save();
    QCOMPARE(asked, QStringList(QStringLiteral("请核对出生日期")));
    const QStringList lines = text.split('\n');
    // The Chinese part comes first and the English part last, and each has to name the date.
    QVERIFY2(lines.first().contains(dob.toString(DATE_FORMAT)), qPrintable(text));
    QVERIFY2(lines.last().startsWith("The date of birth given is " + dob.toString(DATE_FORMAT)), qPrintable(text));
    // The seam's Enter and Escape both take the first choice that is not destructive: going back.
    QCOMPARE(choices.size(), 2);
    QCOMPARE(choices[0].text, QStringLiteral("返回修改"));
    QCOMPARE(choices[0].role, Prompts::Role::Reject);
    QCOMPARE(choices[0].en, QStringLiteral("Go back and change it"));
    QCOMPARE(choices[1].text, QStringLiteral("仍然提交"));
    // Going back ends the submit quietly: no box and no file.
    QVERIFY(shown.isEmpty());
    QVERIFY(!QFile::exists(window->DATA_FILE));

    // Going back has settled nothing, so the same date is asked about again, and this time it is
    // let stand.
    answer = 1;
    window->_save();
    QCOMPARE(asked.size(), 2);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("已提交"));
    // The same date once more: the form is submitted, but the number of questions stays at two.
    window->_save();
    QCOMPARE(asked.size(), 2);
    QCOMPARE(shown.size(), 2);

    // One day earlier is still unlikely in every row, so only the changed date can bring the third
    // question.
    window->_set("dob", dob.addDays(-1).toString(DATE_FORMAT));
    window->_save();
    QCOMPARE(asked.size(), 3);
}

QTEST_MAIN(TestSubmitImport)
#include "tst_submit_import.moc"
