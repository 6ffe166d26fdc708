#include "storage/datafile.h"

#include <QTemporaryDir>
#include <QtTest>

// Data files hundreds of times larger than any form, made at test time: the
// program refuses them as files before reading them, and parseRecord, which
// has no such limit, still reads every shape of them in linear time.
class TestBigFiles : public QObject
{
    Q_OBJECT

private slots:
    void bigInput_data();
    void bigInput();
};

namespace {

struct BigInput
{
    QByteArray bytes;
    FormRecord expected; // members beyond the first and last are checked by count only
    int members = 0;
};

QByteArray member(const QByteArray &key, const QByteArray &json)
{
    return '"' + key + "\": " + json;
}

BigInput make(const QString &shape, int size)
{
    BigInput input;
    QByteArray &b = input.bytes;
    b.reserve(size + 1024);
    b = "{\n";
    if (shape == "one huge string") {
        const QByteArray chunk = R"(Flat A/3 陈大文 \u4e2d \" \\ \ud83d\ude00 \n)";
        const QString text = QString::fromUtf8("Flat A/3 陈大文 中 \" \\ \U0001F600 \n");
        const int times = size / chunk.size() + 1;
        b += member("remarks", '"' + chunk.repeated(times) + '"');
        input.expected = {{"remarks", text.repeated(times)}};
        input.members = 1;
    } else if (shape == "many members") {
        const QByteArray value(80, 'v');
        int i = 0;
        while (b.size() < size) {
            if (i > 0)
                b += ",\n";
            b += member("k" + QByteArray::number(i++), '"' + value + '"');
        }
        input.expected
            = {{"k0", QString::fromLatin1(value)}, {"k" + QString::number(i - 1), QString::fromLatin1(value)}};
        input.members = i;
    } else if (shape == "one name again and again") {
        const QByteArray chunk = member("remarks", R"("again")") + ",\n";
        b += chunk.repeated(size / chunk.size() + 1) + member("remarks", R"("last")");
        input.expected = {{"remarks", "last"}};
        input.members = 1;
    } else if (shape == "huge array") {
        // Written compact already, so the member's text is the array as it stands.
        const QByteArray chunk = R"("x\"y",12345678901,-2.5,true,null,{"k":[]},)";
        const QByteArray array = '[' + chunk.repeated(size / chunk.size() + 1) + "0]";
        b += member("skills", array);
        input.expected = {{"skills", QString::fromLatin1(array)}};
        input.members = 1;
    }
    b += "\n}";
    return input;
}

// AddressSanitizer in a debug build parses some fifteen times slower; there
// the files are a fifth as large, still well over the size limit.
#ifdef HK_SANITIZED_BUILD
constexpr int SHRINK = 5;
#else
constexpr int SHRINK = 1;
#endif

} // namespace

void TestBigFiles::bigInput_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("megabytes");
    const struct
    {
        const char *shape;
        int megabytes;
    } rows[] = {
        // clang-format off
        {"one huge string",          100},
        {"one huge string",          300},
        {"many members",             100},
        {"many members",             300},
        {"one name again and again", 100},
        {"huge array",               100},
        // clang-format on
    };
    for (const auto &row : rows)
        QTest::addRow("%s, %d MB", row.shape, row.megabytes / SHRINK) << row.shape << row.megabytes / SHRINK;
}

void TestBigFiles::bigInput()
{
    QFETCH(QString, shape);
    QFETCH(int, megabytes);
    const BigInput input = make(shape, megabytes * 1024 * 1024);
    QVERIFY(input.bytes.size() >= megabytes * 1024 * 1024);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("hk_app_data.json");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(input.bytes), qint64(input.bytes.size()));
    }
    QByteArray read("unchanged");
    QString error;
    QVERIFY(!readDataFile(path, &read, &error));
    QVERIFY2(error.contains(QString::fromUtf8("的上限")), qPrintable(error));
    QCOMPARE(read, QByteArray("unchanged"));

    FormRecord record;
    QVERIFY2(parseRecord(input.bytes, &record, &error), qPrintable(error));
    QCOMPARE(record.size(), input.members);
    QCOMPARE(record.first(), input.expected.first());
    QCOMPARE(record.last(), input.expected.last());
}

QTEST_GUILESS_MAIN(TestBigFiles)
#include "tst_bigfiles.moc"
