/*
 * Drives the window's PDF export as a user would: fields are filled through _set, _export_pdf is
 * called, and the tests check which messages, questions and save dialogs came up and what landed
 * on disk. init puts hooks into Prompts that record what the window shows and hand back a prepared
 * reply. A test therefore sets answer and askAnswer first, exports second and reads the recorded
 * lists last. Every test starts with a fresh window, folder and set of lists. The registered PDF
 * font outlives a test, so the test that swaps it raises fontReplaced and cleanup puts it back.
 */
#include "export/pdffont.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"

#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Every field, each value found nowhere else on the page: no label holds it,
// and none is part of another.
const QList<QPair<QString, QString>> EVERY_FIELD = {
    {"position", "Clerk"},
    {"salary", "18000"},
    {"available", "2027-01-04"},
    {"name_cn", "陈大文"},
    {"name_en", "Chan Tai Man"},
    {"gender", "女 Female"},
    {"dob", "1990-02-28"},
    {"hkid", "A123456(3)"},
    {"nationality", "中国香港 Hong Kong, China"},
    {"marital", "已婚 Married"},
    {"phone", "91234567"},
    {"email", "a@b.hk"},
    {"address", "九龙旺角弥敦道 688 号"},
    {"edu_level", "硕士 Master"},
    {"school", "香港大学 HKU"},
    {"major", "Law"},
    {"grad_year", "2014"},
    {"company", "大文贸易有限公司"},
    {"job_title", "文员"},
    {"work_period", "2015-03 至 2026-06"},
    {"duties", "Filing\nand typing"},
    {"lang_canto", "流利 Fluent"},
    {"lang_eng", "良好 Good"},
    {"lang_mandarin", "不懂 None"},
    {"skills", "Excel、Word"},
    {"remarks", "可即时上班"},
};

// Line breaks and spaces depend on where the layout wraps; the characters do not.
QString withoutSpaces(QString text)
{
    // Takes out newlines and form feeds as well as blanks, so "Filing\nand typing" becomes
    // "Filingandtyping". Both sides of a comparison have to go through this.
    text.remove(QRegularExpression(QStringLiteral("\\s+")));
    return text;
}

} // namespace

// The export as the window offers it: validation first, then the dialog, then the file.
class TestWindowExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void refusedBeforeAnyDialog();
    void cancelledDialogDoesNothing();
    void dialogOpensInDocumentsThenTheLastFolder();
    void exportWritesTheChosenFile();
    void nameWithoutSuffixGetsPdf_data();
    void nameWithoutSuffixGetsPdf();
    void failedExportIsReported();
    void fontTroubleBeforeTheDialog_data();
    void fontTroubleBeforeTheDialog();
    void nothingLeftOutsideTheFolder();
    void unlikelyBirthAskedOnce();

private:
    void fillRequired();
    void fillEveryField();

    // dir is the folder each window is built on. home stays null on Windows. Both are declared
    // before window, so window is destroyed first.
    std::unique_ptr<QTemporaryDir> dir, home;
    // The folder the first save dialog is expected to propose.
    QString documents;
    std::unique_ptr<MainWindow> window;
    // kinds, titles and texts grow together, one entry for each message shown.
    QList<Prompts::Kind> kinds;
    // dialogs gets three entries for each save dialog: caption, proposed path, filter. questions
    // gets title and text, then the text of each choice.
    QStringList titles, texts, dialogs, questions;
    // The path the save dialog's hook returns; empty stands for a cancelled dialog.
    QString answer;
    // Index of the choice the ask hook reports, counted from 0; -1 matches none of them.
    int askAnswer = -1;
    // Set by a test that registered another font, so that cleanup knows to restore it.
    bool fontReplaced = false;
};

void TestWindowExport::initTestCase()
{
    registerPdfFont(pdfFontPath());
}

// Runs before each test, and before each row of a data-driven one. The hooks and the home folder
// are set up before the window is built, so its constructor already meets them.
void TestWindowExport::init()
{
    dir = std::make_unique<QTemporaryDir>();
    kinds.clear();
    titles.clear();
    texts.clear();
    dialogs.clear();
    answer.clear();
    questions.clear();
    askAnswer = -1;
    // Leaves the title at index 0, the message at 1 and the buttons from 2 on, which is how the
    // tests read the list back.
    Prompts::setAskHook([this](const QString &title, const QString &text, const QList<Prompts::Choice> &choices) {
        questions << title << text;
        for (const Prompts::Choice &choice : choices)
            questions << choice.text;
        return askAnswer;
    });
    Prompts::setMessageHook([this](Prompts::Kind kind, const QString &title, const QString &text) {
        kinds << kind;
        titles << title;
        texts << text;
    });
    Prompts::setSaveFileHook([this](const QString &caption, const QString &proposed, const QString &filter) {
        dialogs << caption << proposed << filter;
        return answer;
    });
#ifdef Q_OS_WIN
    // The real folder of the user; the tests only compare it with the proposed path and choose
    // their own targets inside dir.
    documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
#else
    // A home of the test's own, where XDG's documents folder is ~/Documents.
    home = std::make_unique<QTemporaryDir>();
    qputenv("HOME", home->path().toUtf8());
    // The XDG folder settings are looked up here. An empty place keeps the user's own settings
    // from moving the documents folder.
    qputenv("XDG_CONFIG_HOME", home->filePath(QStringLiteral(".config")).toUtf8());
    documents = home->filePath(QStringLiteral("Documents"));
    QVERIFY(QDir().mkpath(documents));
#endif
    window = std::make_unique<MainWindow>(dir->path());
}

void TestWindowExport::cleanup()
{
    // The window goes while the hooks are still in, so anything it might show on closing is
    // recorded instead of opening a real box.
    window.reset();
    Prompts::setMessageHook({});
    Prompts::setSaveFileHook({});
    Prompts::setAskHook({});
    // Registration is not tied to a window: without this, later tests would export with the
    // missing or damaged font.
    if (fontReplaced)
        registerPdfFont(pdfFontFiles());
    fontReplaced = false;
}

// Today's date of birth, as a new form has it: asked before the dialog, going
// back by default; once let stand, not asked again for that date.
void TestWindowExport::unlikelyBirthAskedOnce()
{
    // answer stays empty throughout, so each dialog that opens counts as cancelled and the test is
    // about the question alone.
    fillRequired();
    const QString today = QDate::currentDate().toString(DATE_FORMAT);
    window->_set("dob", today);
    askAnswer = 0;
    window->_export_pdf();
    // value() gives an empty string when nothing was asked, so the comparison fails cleanly where
    // an index would run past the end.
    QCOMPARE(questions.value(0), QStringLiteral("请核对出生日期"));
    QVERIFY2(questions.value(1).contains(today), qPrintable(questions.value(1)));
    QCOMPARE(questions.mid(2), (QStringList{QStringLiteral("返回修改"), QStringLiteral("仍然导出")}));
    QCOMPARE(dialogs, QStringList());

    questions.clear();
    // Choice 1 is to export anyway. Going back the first time did not settle the date, so the same
    // question comes again.
    askAnswer = 1;
    window->_export_pdf();
    QCOMPARE(questions.value(0), QStringLiteral("请核对出生日期"));
    QCOMPARE(dialogs.size(), 3);

    // Only questions is emptied. dialogs keeps the three entries of the second export, and the
    // third adds three more, which makes 6.
    questions.clear();
    window->_export_pdf();
    QCOMPARE(questions, QStringList());
    QCOMPARE(dialogs.size(), 6);
}

// Enough to reach the save dialog without a message or a question. An untouched dob is not
// reported as missing, but the date a new form starts with would bring up the birth date question.
void TestWindowExport::fillRequired()
{
    window->_set("position", "Clerk");
    window->_set("name_cn", QString::fromUtf8("陈大文"));
    window->_set("name_en", "Chan Tai Man");
    window->_set("hkid", "A123456(3)");
    window->_set("phone", "91234567");
    window->_set("email", "a@b.hk");
    window->_set("dob", "1990-02-28");
}

void TestWindowExport::fillEveryField()
{
    for (const auto &[key, value] : EVERY_FIELD)
        window->_set(key, value);
}

// Only the phone is filled, and wrongly, so the message mixes a format complaint with those for
// empty fields.
void TestWindowExport::refusedBeforeAnyDialog()
{
    window->_set("phone", "123");
    window->_export_pdf();
    const QStringList expected = {
        QString::fromUtf8("申请职位（Position Applied）为必填项"),
        QString::fromUtf8("中文姓名（Name in Chinese）为必填项"),
        QString::fromUtf8("英文姓名（Name in English）为必填项"),
        QString::fromUtf8("香港身份证号码（HKID No.）为必填项"),
        QString::fromUtf8("联络电话格式不正确（香港 8 位号码，如 91234567）"),
        QString::fromUtf8("电邮地址（Email）为必填项"),
    };
    // One message for all six complaints, one to a line and in this order, so the user can mend
    // them in one go.
    QCOMPARE(kinds, QList<Prompts::Kind>{Prompts::Kind::Warning});
    QCOMPARE(titles, QStringList{QStringLiteral("无法导出")});
    QCOMPARE(texts.first().split('\n'), expected);
    QVERIFY(dialogs.isEmpty());
}

void TestWindowExport::cancelledDialogDoesNothing()
{
    fillRequired();
    window->_export_pdf();
    QCOMPARE(dialogs,
             QStringList({QStringLiteral("导出 PDF"), QDir(documents).filePath(QStringLiteral("求职申请表.pdf")),
                          QStringLiteral("PDF (*.pdf)")}));
    QVERIFY(titles.isEmpty());
    // Files only; the data file would show up here too if a cancelled export wrote one to this
    // folder.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList());
}

// Not the program's folder, which may be a build folder or the unpacked zip;
// a cancelled dialog leaves the next one where it was.
void TestWindowExport::dialogOpensInDocumentsThenTheLastFolder()
{
    // Four dialogs in turn: cancelled, answered with a path in elsewhere, cancelled, then one from
    // a second window. Only the third should open in elsewhere.
    fillRequired();
    const QString name = QStringLiteral("求职申请表.pdf");
    const QString elsewhere = dir->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    window->_export_pdf();
    // The name typed here is not carried over: the next proposal has the new folder but the usual
    // file name.
    answer = QDir(elsewhere).filePath(QStringLiteral("cv"));
    window->_export_pdf();
    answer.clear();
    window->_export_pdf();
    // Built on the same folder, yet it starts in the documents folder again: the last folder
    // belongs to one window. Copying the fields gets it past validation.
    MainWindow another(dir->path());
    for (const FieldSpec &f : ALL_FIELDS)
        another._set(f.key, window->_get(f.key));
    another._export_pdf();
    QStringList proposed;
    // The proposed paths sit at 1, 4, 7 and 10, the middle entry of each group of three.
    for (int i = 1; i < dialogs.size(); i += 3)
        proposed << dialogs[i];
    QCOMPARE(proposed, QStringList({QDir(documents).filePath(name), QDir(documents).filePath(name),
                                    QDir(elsewhere).filePath(name), QDir(documents).filePath(name)}));
}

void TestWindowExport::exportWritesTheChosenFile()
{
    if (!QFile::exists(pdfFontPath()))
        QSKIP("The PDF font is not installed.");
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("poppler's pdftotext is not installed.");
    fillEveryField();
    answer = dir->filePath("out.pdf");
    window->_export_pdf();
    QCOMPARE(kinds, QList<Prompts::Kind>{Prompts::Kind::Information});
    QCOMPARE(titles, QStringList{QStringLiteral("完成")});
    QCOMPARE(texts.first(), QStringLiteral("PDF 已导出：\n") + QDir::toNativeSeparators(answer));

    QProcess pdftotext;
    // The final "-" sends the text to standard output, so no second file is made.
    pdftotext.start("pdftotext", {"-enc", "UTF-8", answer, "-"});
    QVERIFY(pdftotext.waitForFinished(30000));
    QVERIFY2(pdftotext.exitCode() == 0, pdftotext.readAllStandardError().constData());
    const QString text = withoutSpaces(QString::fromUtf8(pdftotext.readAllStandardOutput()));
    // As no value occurs elsewhere on the page, finding it proves that its own field was printed.
    // The failure text names the field.
    for (const auto &[key, value] : EVERY_FIELD)
        QVERIFY2(text.contains(withoutSpaces(value)), qPrintable(key + ": " + value));

    // The export reads the editors only: it neither writes the data file nor changes a field.
    QVERIFY(!QFile::exists(window->DATA_FILE));
    QCOMPARE(window->_get("name_cn"), QString::fromUtf8("陈大文"));
}

void TestWindowExport::nameWithoutSuffixGetsPdf_data()
{
    // Choice 0 replaces the file and 1 keeps it. The new file's row has -1, since no question
    // should come.
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("askAnswer");
    QTest::addColumn<bool>("written");
    QTest::newRow("new file") << false << -1 << true;
    QTest::newRow("existing file replaced") << true << 0 << true;
    QTest::newRow("existing file kept") << true << 1 << false;
}

// The dialog asks before replacing only the name as typed; the added suffix
// names another file, which the export asks about itself.
void TestWindowExport::nameWithoutSuffixGetsPdf()
{
    QFETCH(bool, existing);
    QFETCH(int, askAnswer);
    QFETCH(bool, written);
    if (!QFile::exists(pdfFontPath()))
        QSKIP("The PDF font is not installed.");
    fillRequired();
    const QString target = dir->filePath(QStringLiteral("cv.pdf"));
    if (existing) {
        // The block closes before the export, so the destructor of old has flushed and closed the
        // file by then.
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier");
    }
    answer = dir->filePath(QStringLiteral("cv"));
    // QFETCH declared a local of the same name, which hides the member the hook reads.
    this->askAnswer = askAnswer;
    window->_export_pdf();

    if (existing)
        QCOMPARE(questions,
                 QStringList({QStringLiteral("导出 PDF"),
                              QStringLiteral("“cv.pdf”已存在。要替换它吗？\n“cv.pdf” exists already. Replace it?"),
                              QStringLiteral("替换"), QStringLiteral("取消")}));
    else
        QVERIFY(questions.isEmpty());
    QFile pdf(target);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // Five bytes tell the two apart: a PDF begins with "%PDF-", while the kept file still begins
    // with "earli".
    QCOMPARE(pdf.read(5), written ? QByteArray("%PDF-") : QByteArray("earli"));
    QCOMPARE(titles, written ? QStringList{QStringLiteral("完成")} : QStringList());
    if (written)
        QCOMPARE(texts.first(), QStringLiteral("PDF 已导出：\n") + QDir::toNativeSeparators(target));
    // The name as typed must not turn up as a file, whatever was answered.
    QVERIFY(!QFile::exists(answer));
}

void TestWindowExport::failedExportIsReported()
{
    if (!QFile::exists(pdfFontPath()))
        QSKIP("The PDF font is not installed.");
    fillRequired();
    // The folder "missing" does not exist. The export has to report that with the path; it may
    // neither create the folder nor leave a partial file.
    answer = dir->filePath("missing/out.pdf");
    window->_export_pdf();
    QCOMPARE(kinds, QList<Prompts::Kind>{Prompts::Kind::Critical});
    QCOMPARE(titles, QStringList{QStringLiteral("导出失败")});
    QVERIFY2(texts.first().contains(QDir::toNativeSeparators(answer)), qPrintable(texts.first()));
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestWindowExport::fontTroubleBeforeTheDialog_data()
{
    // mentions lists what the message must contain: for a missing font its folder and its file
    // name, for a damaged one the whole path.
    QTest::addColumn<QString>("font");
    QTest::addColumn<QStringList>("mentions");
    const QString missing = QDir::temp().filePath("no such folder/msyh.ttc");
    const QString damaged = QStringLiteral(HK_TEST_DATA_DIR "/overlapping_tables.ttc");
    QTest::newRow("missing") << missing << QStringList{QDir::toNativeSeparators(QFileInfo(missing).path()), "msyh.ttc"};
    QTest::newRow("damaged") << damaged << QStringList{QDir::toNativeSeparators(damaged)};
}

// The user learns of the font before choosing where the PDF goes, not after.
void TestWindowExport::fontTroubleBeforeTheDialog()
{
    QFETCH(QString, font);
    QFETCH(QStringList, mentions);
    fillRequired();
    registerPdfFont(font);
    // Raised before the first check, because a failing check returns at once and cleanup still has
    // to restore the font.
    fontReplaced = true;
    // A usable target, so that an export running on in spite of the font would leave a file for
    // the last check to find.
    answer = dir->filePath("out.pdf");
    window->_export_pdf();
    QVERIFY(dialogs.isEmpty());
    QCOMPARE(kinds, QList<Prompts::Kind>{Prompts::Kind::Critical});
    QVERIFY2(titles.first().contains(QStringLiteral("PDF 字体")), qPrintable(titles.first()));
    for (const QString &mention : mentions)
        QVERIFY2(texts.first().contains(mention), qPrintable(texts.first()));
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// Qt's own file dialog, not a stand-in: it keeps its folder and history in
// the user's settings unless told otherwise.
void TestWindowExport::nothingLeftOutsideTheFolder()
{
#ifdef Q_OS_WIN
    QSKIP("The zip's test looks for Qt's key in a fresh registry.");
#endif
    if (!QFile::exists(pdfFontPath()))
        QSKIP("The PDF font is not installed.");
    // Lists full paths at every depth, hidden entries included, since settings usually live in
    // folders such as .config.
    const auto everything = [](const QString &folder) {
        QStringList found;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    };
    const QStringList before = everything(home->path());
    fillRequired();
    // Only the save hook is taken out; messages still go to the lists.
    Prompts::setSaveFileHook({});
    const QString pdf = dir->filePath(QStringLiteral("form.pdf"));
    bool shown = false;
    // Queued before the export, which blocks while the dialog is open; the timer then fires inside
    // the dialog's own event loop. A failing check leaves only this lambda, hence the test of
    // shown afterwards.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        shown = true;
        dialog->selectFile(pdf);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept();
    });
    window->_export_pdf();
    QVERIFY(shown);
    QVERIFY(QFile::exists(pdf));
    // Saving and loading are put to the same test: neither may leave anything in the home folder.
    window->_save();
    QVERIFY(QFile::exists(window->DATA_FILE));
    window->_load();
    QCOMPARE(titles, QStringList({QStringLiteral("完成"), QStringLiteral("已提交")}));
    // Destroyed before the second listing, so that whatever is written on closing counts as well.
    window.reset();
    QCOMPARE(everything(home->path()), before);
}

// The .moc include below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestWindowExport)
#include "tst_window_export.moc"
