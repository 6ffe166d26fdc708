/*
 * Checks what DataFileWatch::changeSince answers for pairs of a remembered state and a state on
 * disk. Each row of the table names one pair and the expected change; the test puts the watch in
 * the first state, builds the second in a fresh temporary folder and only then asks. The enums
 * travel through the table as ints, and the disk state as bytes in which a few bracketed words
 * stand for things other than file content.
 */
#include "storage/datafilewatch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// What a window remembers of the data file against what lies there now.
class TestDataFileWatch : public QObject
{
    Q_OBJECT

private slots:
    void changeSince_data();
    void changeSince();
};

namespace {

enum class Remembered { NoFile, Bytes, Unread };

// A failed check returns from this helper alone: the failure is recorded, but the calling test
// runs on.
void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

void TestDataFileWatch::changeSince_data()
{
    QTest::addColumn<int>("remembered");
    QTest::addColumn<QByteArray>("onDisk"); // "<none>", "<folder>", "<link to nothing>" or the file's bytes
    QTest::addColumn<int>("expected");
    const QByteArray mine = R"({"name_en": "Chan"})";
    const auto row = [](const char *name, Remembered r, const QByteArray &disk, DataFileWatch::Change c) {
        QTest::newRow(name) << int(r) << disk << int(c);
    };
    using C = DataFileWatch::Change;
    row("same bytes", Remembered::Bytes, mine, C::None);
    // Chan and Chen have the same length, so comparing sizes alone would miss this change.
    row("same size, other bytes", Remembered::Bytes, R"({"name_en": "Chen"})", C::Elsewhere);
    row("emptied", Remembered::Bytes, "", C::Elsewhere);
    row("deleted", Remembered::Bytes, "<none>", C::None);
    row("still no file", Remembered::NoFile, "<none>", C::None);
    row("a file appeared", Remembered::NoFile, mine, C::Elsewhere);
    row("a folder in its place", Remembered::NoFile, "<folder>", C::None);
    // A save puts the file where the link points: nothing is replaced.
    row("a link to nothing, no file before", Remembered::NoFile, "<link to nothing>", C::None);
    row("a link to nothing where the file was", Remembered::Bytes, "<link to nothing>", C::None);
    row("failed load, file still there", Remembered::Unread, mine, C::Unread);
    row("failed load, file gone since", Remembered::Unread, "<none>", C::None);
}

void TestDataFileWatch::changeSince()
{
    QFETCH(int, remembered);
    QFETCH(QByteArray, onDisk);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("hk_app_data.json");

    // A rewrite of the same bytes gets a new time stamp; the content decides.
    DataFileWatch watch;
    const QByteArray mine = R"({"name_en": "Chan"})";
    switch (Remembered(remembered)) {
    case Remembered::NoFile:
        watch.rememberNoFile();
        break;
    case Remembered::Bytes:
        watch.remember(mine);
        break;
    case Remembered::Unread:
        watch.rememberUnread();
        break;
    }
    if (onDisk == "<folder>") {
        QVERIFY(QDir(dir.path()).mkdir("hk_app_data.json"));
    } else if (onDisk == "<link to nothing>") {
#ifdef Q_OS_WIN
        QSKIP("Qt makes a shortcut file of a link on Windows, not a symbolic link");
#endif
        // The target elsewhere.json is not created, so the link exists but leads nowhere.
        QVERIFY(QFile::link(dir.filePath("elsewhere.json"), path));
    } else if (onDisk != "<none>") {
        put(path, onDisk);
    }
    QCOMPARE(int(watch.changeSince(path)), expected);
}

QTEST_GUILESS_MAIN(TestDataFileWatch)
#include "tst_datafilewatch.moc"
