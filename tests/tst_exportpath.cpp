/*
 * Checks two functions that work out where an export goes: one completes the chosen file name, the
 * other picks a start folder. The name rows compare strings only and need no files. The folder
 * rows use words such as "last" and "home", because the temporary folder's path is known only once
 * the test runs; the test turns them into real paths around the call.
 */
#include "export/exportpath.h"

#include <QTemporaryDir>
#include <QtTest>

// The name an export writes to, from the name chosen in the dialog.
class TestExportPath : public QObject
{
    Q_OBJECT

private slots:
    void withPdfSuffix_data();
    void withPdfSuffix();
    void exportStartFolder_data();
    void exportStartFolder();
};

void TestExportPath::withPdfSuffix_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("no suffix") << "/home/a/cv"
                               << "/home/a/cv.pdf";
    QTest::newRow("Chinese name, no suffix")
        << QString::fromUtf8("/home/a/求职申请表") << QString::fromUtf8("/home/a/求职申请表.pdf");
    // The dot already there is used, so the result has one dot and not two.
    QTest::newRow("ends with a dot") << "/home/a/cv."
                                     << "/home/a/cv.pdf";
    QTest::newRow("dot in the folder only") << "/home/a.b/cv"
                                            << "/home/a.b/cv.pdf";
    QTest::newRow("Windows path, no suffix") << "C:/Users/a/cv"
                                             << "C:/Users/a/cv.pdf";
    QTest::newRow(".pdf kept") << "/home/a/cv.pdf"
                               << "/home/a/cv.pdf";
    QTest::newRow(".PDF kept as typed") << "/home/a/CV.PDF"
                                        << "/home/a/CV.PDF";
    QTest::newRow("another suffix kept") << "/home/a/cv.2024"
                                         << "/home/a/cv.2024";
    // An empty name must stay empty; as ".pdf" it would look like a real choice.
    QTest::newRow("cancelled dialog") << ""
                                      << "";
}

void TestExportPath::withPdfSuffix()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    // The slot of the same name hides the free function inside the class, so the leading :: is
    // needed to reach it.
    QCOMPARE(::withPdfSuffix(chosen), written);
}

void TestExportPath::exportStartFolder_data()
{
    QTest::addColumn<QString>("lastUsed");
    QTest::addColumn<bool>("documentsExists");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first time: documents") << "" << true << "documents";
    QTest::newRow("first time, no documents folder: home") << "" << false << "home";
    QTest::newRow("then the folder last used") << "last" << true << "last";
    QTest::newRow("last used wins over a missing documents folder") << "last" << false << "last";
}

void TestExportPath::exportStartFolder()
{
    QFETCH(QString, lastUsed);
    QFETCH(bool, documentsExists);
    QFETCH(QString, expected);
    const QTemporaryDir dir;
    const QString documents = dir.filePath(QStringLiteral("Documents"));
    // Of the three folders only this one is ever created. "last" is expected back although it is
    // not on disk, so its existence plays no part in the choice.
    if (documentsExists)
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Documents")));
    const QString folders[] = {dir.filePath(QStringLiteral("last")), documents, dir.filePath(QStringLiteral("home"))};
    const QString last = lastUsed.isEmpty() ? QString() : folders[0];
    const QString result = ::exportStartFolder(last, documents, folders[2]);
    QCOMPARE(result, expected == "last" ? folders[0] : expected == "documents" ? folders[1] : folders[2]);
}

QTEST_GUILESS_MAIN(TestExportPath)
#include "tst_exportpath.moc"
