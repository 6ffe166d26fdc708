#include "export/fontcollection.h"
#include "export/fontfolder.h"
#include "export/pdffont.h"

#include <QFile>
#include <QRawFont>
#include <QtEndian>
#include <QtTest>

namespace {

quint32 u32(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

quint32 sum(const QByteArray &bytes)
{
    quint32 total = 0;
    for (int at = 0; at + 4 <= bytes.size(); at += 4)
        total += u32(bytes, at);
    return total;
}

// The face's tables by tag, as the offset table points at them; head's
// checksum adjustment, which depends on the whole file, as zero.
QHash<QByteArray, QByteArray> tablesOf(const QByteArray &font, int faceOffset)
{
    QHash<QByteArray, QByteArray> tables;
    const int count = qFromBigEndian<quint16>(font.constData() + faceOffset + 4);
    for (int i = 0; i < count; ++i) {
        const int record = faceOffset + 12 + 16 * i;
        QByteArray table = font.mid(int(u32(font, record + 8)), int(u32(font, record + 12)));
        if (font.mid(record, 4) == "head")
            qToBigEndian(quint32(0), table.data() + 8);
        tables.insert(font.mid(record, 4), table);
    }
    return tables;
}

} // namespace

class TestFontFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void eachFaceStandsAlone_data();
    void eachFaceStandsAlone();
    void plainFontUnchanged();
    void refused_data();
    void refused();
    void fileInFolder_data();
    void fileInFolder();

private:
    QByteArray m_collection;
};

void TestFontFile::initTestCase()
{
    QFile file(pdfFontPath());
    if (!file.open(QIODevice::ReadOnly))
        QSKIP("The PDF font is not installed.");
    m_collection = file.readAll();
    QVERIFY(m_collection.startsWith("ttcf"));
}

void TestFontFile::eachFaceStandsAlone_data()
{
    QTest::addColumn<int>("face");
    QTest::newRow("first face") << 0;
    QTest::newRow("second face") << 1;
}

void TestFontFile::eachFaceStandsAlone()
{
    QFETCH(int, face);
    if (int(u32(m_collection, 8)) <= face)
        QSKIP("The collection has fewer faces.");
    const QByteArray font = collectionFace(m_collection, face);
    QVERIFY(!font.isEmpty());
    QCOMPARE(u32(font, 0), 0x00010000u);

    // Every table of the face, byte for byte, each at a four-byte boundary
    // inside the new file, with the checksum it is recorded with.
    const QHash<QByteArray, QByteArray> original = tablesOf(m_collection, int(u32(m_collection, 12 + 4 * face)));
    const QHash<QByteArray, QByteArray> copied = tablesOf(font, 0);
    QCOMPARE(copied, original);
    const int count = qFromBigEndian<quint16>(font.constData() + 4);
    for (int i = 0; i < count; ++i) {
        const int record = 12 + 16 * i;
        const quint32 offset = u32(font, record + 8);
        QCOMPARE(offset % 4, 0u);
        QVERIFY(offset + u32(font, record + 12) <= quint32(font.size()));
        // head's recorded checksum is whatever the font's maker wrote; the
        // whole file's sum below covers it.
        if (font.mid(record, 4) != "head")
            QCOMPARE(sum(font.mid(int(offset), int((u32(font, record + 12) + 3) & ~3u))), u32(font, record + 4));
    }
    QCOMPARE(sum(font), 0xB1B0AFBAu);

    // The font system opens it from memory as the same face it opens from the collection.
    const QRawFont fromFace(font, 12);
    QVERIFY(fromFace.isValid());
    QRawFont fromCollection;
    fromCollection.loadFromData(m_collection, 12, QFont::PreferDefaultHinting);
    if (face == 0 && fromCollection.isValid())
        QCOMPARE(fromFace.familyName(), fromCollection.familyName());
    QVERIFY(!fromFace.glyphIndexesForString(QStringLiteral("香港")).contains(0));
}

void TestFontFile::plainFontUnchanged()
{
    const QByteArray font = collectionFace(m_collection);
    QCOMPARE(collectionFace(font), font);
    QVERIFY(collectionFace(font, 1).isEmpty());
}

void TestFontFile::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("face");
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("no font") << QByteArray("{\"position\": \"x\"}") << 0;
    QTest::newRow("negative face") << m_collection << -1;
    QTest::newRow("face beyond the collection") << m_collection << 99;
    QTest::newRow("cut inside its header") << m_collection.left(13) << 0;
    QTest::newRow("cut inside the face's tables") << m_collection.left(int(u32(m_collection, 12)) + 200) << 0;
}

void TestFontFile::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, face);
    QVERIFY(collectionFace(bytes, face).isEmpty());
}

void TestFontFile::fileInFolder_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bare name in the system's folder") << "msyh.ttc"
                                                      << "D:/WINNT/Fonts"
                                                      << "D:/WINNT/Fonts/msyh.ttc";
    QTest::newRow("absolute path as it is") << "/usr/share/fonts/x.ttc"
                                            << "D:/WINNT/Fonts"
                                            << "/usr/share/fonts/x.ttc";
    QTest::newRow("no folder reported") << "msyh.ttc"
                                        << ""
                                        << "msyh.ttc";
}

void TestFontFile::fileInFolder()
{
    QFETCH(QString, configured);
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    QCOMPARE(fontFileIn(configured, folder), expected);
}

QTEST_MAIN(TestFontFile)
#include "tst_fontfile.moc"
