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

private:
    void fillRequired();

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainWindow> window;
    QStringList titles, texts, dialogs;
    QString answer;
};

void TestWindowExport::initTestCase()
{
    registerPdfFont(pdfFontPath());
}

void TestWindowExport::init()
{
    dir = std::make_unique<QTemporaryDir>();
    titles.clear();
    texts.clear();
    dialogs.clear();
    answer.clear();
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
    if (!QFile::exists(pdfFontPath()))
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

QTEST_MAIN(TestWindowExport)
#include "tst_window_export.moc"
