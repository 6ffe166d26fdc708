#include "export/pdffont.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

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
    void exportWritesTheChosenFile();
    void nameWithoutSuffixGetsPdf_data();
    void nameWithoutSuffixGetsPdf();

private:
    void fillRequired();

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainWindow> window;
    QStringList titles, texts, dialogs, questions;
    QString answer;
    int askAnswer = -1;
};

void TestWindowExport::initTestCase()
{
    registerPdfFont(QString::fromUtf8(FONT_PATH));
}

void TestWindowExport::init()
{
    dir = std::make_unique<QTemporaryDir>();
    titles.clear();
    texts.clear();
    dialogs.clear();
    answer.clear();
    questions.clear();
    askAnswer = -1;
    Prompts::setAskHook([this](const QString &title, const QString &text, const QList<Prompts::Choice> &choices) {
        questions << title << text;
        for (const Prompts::Choice &choice : choices)
            questions << choice.text;
        return askAnswer;
    });
    Prompts::setMessageHook([this](Prompts::Kind, const QString &title, const QString &text) {
        titles << title;
        texts << text;
    });
    Prompts::setSaveFileHook([this](const QString &caption, const QString &proposed, const QString &filter) {
        dialogs << caption << proposed << filter;
        return answer;
    });
    window = std::make_unique<MainWindow>(dir->path());
}

void TestWindowExport::cleanup()
{
    window.reset();
    Prompts::setMessageHook({});
    Prompts::setSaveFileHook({});
    Prompts::setAskHook({});
}

void TestWindowExport::fillRequired()
{
    window->_set("position", "Clerk");
    window->_set("name_cn", QString::fromUtf8("陈大文"));
    window->_set("name_en", "Chan Tai Man");
    window->_set("hkid", "A123456(3)");
    window->_set("phone", "91234567");
    window->_set("email", "a@b.hk");
}

void TestWindowExport::refusedBeforeAnyDialog()
{
    window->_export_pdf();
    QCOMPARE(titles, QStringList{QStringLiteral("无法导出")});
    QCOMPARE(texts.first().split('\n'), window->_validate());
    QVERIFY(dialogs.isEmpty());
}

void TestWindowExport::cancelledDialogDoesNothing()
{
    fillRequired();
    window->_export_pdf();
    QCOMPARE(dialogs, QStringList({QStringLiteral("导出 PDF"), dir->filePath(QStringLiteral("求职申请表.pdf")),
                                   QStringLiteral("PDF (*.pdf)")}));
    QVERIFY(titles.isEmpty());
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList());
}

void TestWindowExport::exportWritesTheChosenFile()
{
    if (!QFile::exists(QString::fromUtf8(FONT_PATH)))
        QSKIP("The PDF font is not installed.");
    fillRequired();
    answer = dir->filePath("out.pdf");
    window->_export_pdf();
    QCOMPARE(titles, QStringList{QStringLiteral("完成")});
    QCOMPARE(texts.first(), QStringLiteral("PDF 已导出：\n") + QDir::toNativeSeparators(answer));
    QFile pdf(answer);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
    // The export reads the editors only: it neither writes the data file nor changes a field.
    QVERIFY(!QFile::exists(window->DATA_FILE));
    QCOMPARE(window->_get("name_cn"), QString::fromUtf8("陈大文"));
}

void TestWindowExport::nameWithoutSuffixGetsPdf_data()
{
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
    if (!QFile::exists(QString::fromUtf8(FONT_PATH)))
        QSKIP("The PDF font is not installed.");
    fillRequired();
    const QString target = dir->filePath(QStringLiteral("cv.pdf"));
    if (existing) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier");
    }
    answer = dir->filePath(QStringLiteral("cv"));
    this->askAnswer = askAnswer;
    window->_export_pdf();

    if (existing)
        QCOMPARE(questions, QStringList({QStringLiteral("导出 PDF"), QStringLiteral("“cv.pdf”已存在。要替换它吗？"),
                                         QStringLiteral("替换"), QStringLiteral("取消")}));
    else
        QVERIFY(questions.isEmpty());
    QFile pdf(target);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QCOMPARE(pdf.read(5), written ? QByteArray("%PDF-") : QByteArray("earli"));
    QCOMPARE(titles, written ? QStringList{QStringLiteral("完成")} : QStringList());
    if (written)
        QCOMPARE(texts.first(), QStringLiteral("PDF 已导出：\n") + QDir::toNativeSeparators(target));
    QVERIFY(!QFile::exists(answer));
}

QTEST_MAIN(TestWindowExport)
#include "tst_window_export.moc"
