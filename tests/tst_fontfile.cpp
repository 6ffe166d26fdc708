/*
 * Tests how one face is taken out of a font collection as a font of its own, where the PDF font is
 * looked for, and what the user is told when it cannot be used. The helpers build a tiny
 * collection byte by byte, spoil copies of it for the refusals, and read tables back so that a
 * face can be compared before and after. Rows over the installed font skip themselves when it is
 * no collection, while the built one runs on each machine. The shared collection bytes and font
 * folders are filled once, before the data functions put them into rows.
 */
#include "export/fontcollection.h"
#include "export/fontfolder.h"
#include "export/pdffont.h"
#include "fontwords.h"
#include "platform.h"

#include <QFile>
#include <QRawFont>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

// QTest::addColumn and QFETCH carry values by metatype. The declarations have to stand at global
// scope, before the first use in a test.
Q_DECLARE_METATYPE(HostSystem)
Q_DECLARE_METATYPE(FontTrouble)

namespace {

// The face's tables by tag, as the offset table points at them; head's
// checksum adjustment, which depends on the whole file, as zero.
QHash<QByteArray, QByteArray> tablesOf(const QByteArray &font, int faceOffset)
{
    QHash<QByteArray, QByteArray> tables;
    // An offset table is 12 bytes, with the table count at byte 4. The 16-byte records after it
    // hold tag, checksum, offset and length, hence the + 8 and + 12 below. Offsets count from the
    // start of the file, not of the face, so the same code reads a collection and a font of its
    // own.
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

// Font files store their numbers with the high byte first: be32(0x20) gives the bytes 00 00 00 20
// on any machine.
QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray be16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

using Tables = QList<QPair<QByteArray, QByteArray>>;

// A collection of faces, each with tables of its own: the header, every
// face's offset table and records, then the tables, each padded to four
// bytes but the last.
QByteArray collection(const QList<Tables> &faces)
{
    QByteArray header = "ttcf" + be32(0x00010000) + be32(quint32(faces.size()));
    // The place of the first table, after the header and all directories. It must be known before
    // any record is written: two faces of two tables give 12 + 8 + 2 * (12 + 32) = 108.
    int at = 12 + 4 * int(faces.size());
    for (const Tables &tables : faces)
        at += 12 + 16 * int(tables.size());
    QByteArray directories, data;
    for (const Tables &tables : faces) {
        // The directories gathered so far give this face's offset, so this must come before they
        // grow. In twoFaces() the faces start at 20 and at 64.
        header += be32(quint32(12 + 4 * faces.size() + directories.size()));
        directories += be32(0x00010000) + be16(quint16(tables.size())) + QByteArray(6, '\0');
        for (const auto &[tag, table] : tables) {
            // Padding goes in before a table, not after it, which leaves the last one unpadded.
            // "first" takes 5 bytes at 108, so the head after it starts at 116.
            data = data.leftJustified((data.size() + 3) & ~3, '\0');
            directories += tag + be32(wordSum(table.leftJustified((table.size() + 3) & ~3, '\0')))
                           + be32(quint32(at + data.size())) + be32(quint32(table.size()));
            data += table;
        }
    }
    return header + directories + data;
}

// Two small faces; the second's head is the last table, cut short of its padding.
QByteArray twoFaces()
{
    // 54 bytes, two short of a multiple of four. The four zero bytes stand at 8, where the
    // checksum adjustment belongs, so the checksum recorded by collection() is the one for a zero
    // adjustment.
    const QByteArray head = QByteArray(8, '\1') + QByteArray(4, '\0') + QByteArray(42, '\2');
    return collection({{{"cmap", "first"}, {"head", head}}, {{"glyf", QByteArray(9, 'g')}, {"head", head}}});
}

// bytes with value written over them at at.
QByteArray patched(QByteArray bytes, int at, const QByteArray &value)
{
    // As many bytes go out as come in, so the offsets elsewhere in the file stay true. The
    // argument is a copy and the caller's bytes are left alone.
    return bytes.replace(at, value.size(), value);
}

} // namespace

// Qt Test runs initTestCase() first, then each test once for every row that the function of the
// same name with _data has added.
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
    void filesLookedFor_data();
    void filesLookedFor();
    void troubleMessage_data();
    void troubleMessage();

private:
    QByteArray m_collection; // the system's, when the PDF font is installed as a collection
    QTemporaryDir m_fonts;   // a user's and a system's font folders
};

void TestFontFile::initTestCase()
{
    QFile file(pdfFontPath());
    // peek() leaves the position at the start, so readAll() still returns the whole file. For a
    // missing or single font the member stays empty, which eachFaceStandsAlone() takes as its sign
    // to skip.
    if (file.open(QIODevice::ReadOnly) && file.peek(4) == "ttcf")
        m_collection = file.readAll();
    // The files stay empty, as the search is tested by path alone. The name both.ttc is in the
    // user's and the system's folder, to show which comes first; wqy.ttc lies two folders down.
    for (const char *font : {"user/both.ttc", "system/truetype/both.ttc", "system/truetype/wqy/wqy.ttc"}) {
        const QString path = m_fonts.filePath(font);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile made(path);
        QVERIFY(made.open(QIODevice::WriteOnly));
    }
}

void TestFontFile::eachFaceStandsAlone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("face");
    QTest::newRow("first face of the system's collection") << m_collection << 0;
    QTest::newRow("second face of the system's collection") << m_collection << 1;
    QTest::newRow("face whose last table ends the file unpadded") << twoFaces() << 1;
}

void TestFontFile::eachFaceStandsAlone()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, face);
    // Has to come before the face count is read at byte 8, which empty bytes do not have.
    if (bytes.isEmpty())
        QSKIP("The PDF font is not installed as a collection.");
    // Faces count from 0: a collection of one face has no face 1, and 1 <= 1 skips the row.
    if (int(u32(bytes, 8)) <= face)
        QSKIP("The collection has fewer faces.");
    const QByteArray font = collectionFace(bytes, face);
    QVERIFY(!font.isEmpty());
    QCOMPARE(u32(font, 0), 0x00010000u);

    // Every table of the face, byte for byte, each at a four-byte boundary
    // inside the new file, with the checksum it is recorded with.
    const QHash<QByteArray, QByteArray> original = tablesOf(bytes, int(u32(bytes, 12 + 4 * face)));
    const QHash<QByteArray, QByteArray> copied = tablesOf(font, 0);
    // Only tags and contents are compared. Offsets may differ, since the tables move when the face
    // gets a file of its own.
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
            QCOMPARE(wordSum(font.mid(int(offset), int((u32(font, record + 12) + 3) & ~3u))), u32(font, record + 4));
    }
    // A font's head adjustment is set so that the whole file adds up to this constant. The value
    // copied from the collection would not do for the new file, so this shows that it was worked
    // out again.
    QCOMPARE(wordSum(font), 0xB1B0AFBAu);
    // The built faces hold filler instead of real tables, so only the installed font can be opened
    // below.
    if (bytes != m_collection)
        return;

    // The font system opens it from memory as the same face it opens from the collection.
    const QRawFont fromFace(font, 12);
    QVERIFY(fromFace.isValid());
    QRawFont fromCollection;
    fromCollection.loadFromData(bytes, 12, QFont::PreferDefaultHinting);
    // loadFromData() takes no face number, so only face 0 can be compared by name. A font system
    // may also refuse a collection from memory, and then there is nothing to compare.
    if (face == 0 && fromCollection.isValid())
        QCOMPARE(fromFace.familyName(), fromCollection.familyName());
    // Glyph 0 stands for a character the font lacks, so none among the indexes means that both
    // characters can be drawn.
    QVERIFY(!fromFace.glyphIndexesForString(QStringLiteral("香港")).contains(0));
}

void TestFontFile::plainFontUnchanged()
{
    // A face already taken out serves as the plain font. It must come back byte for byte, and as
    // it is a single face, asking for face 1 gives nothing.
    const QByteArray font = collectionFace(twoFaces(), 1);
    QVERIFY(!font.isEmpty());
    QCOMPARE(collectionFace(font), font);
    QVERIFY(collectionFace(font, 1).isEmpty());
}

void TestFontFile::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("face");

    const QByteArray fonts = twoFaces();
    // This comes to 32. The first face's table count is then at records - 8 = 24, and its first
    // record's offset and length are at records + 8 and records + 12.
    const int records = 12 + 4 * 2 + 12; // the first face's records, after the header and its offset table
    const QByteArray plain = collectionFace(fonts, 1);
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("no font") << QByteArray("{\"position\": \"x\"}") << 0;
    QTest::newRow("negative face") << fonts << -1;
    QTest::newRow("face beyond the collection") << fonts << 2;
    // 13 bytes hold the 12-byte header and a single byte of the first face's offset.
    QTest::newRow("cut inside its header") << fonts.left(13) << 0;
    // 20 bytes of records: the first one whole and only the tag of the second.
    QTest::newRow("cut inside the face's records") << fonts.left(records + 20) << 0;
    // The second face's head ends the file without padding, so one byte less already cuts into it.
    QTest::newRow("cut inside the face's tables") << fonts.left(fonts.size() - 1) << 1;
    // In 32 bits 12 + 4 * 0xFFFFFFFF wraps round to 8, which would seem to fit in the file.
    QTest::newRow("face count beyond the file") << patched(fonts, 8, be32(0xFFFFFFFF)) << 1;
    // Chosen to wrap as well: 0xFFFFFFF4 plus the 12 bytes of an offset table is 0 in 32 bits.
    QTest::newRow("face offset beyond the file") << patched(fonts, 12, be32(0xFFFFFFF4)) << 0;
    // Offset 0 leads back to the collection's own header, where "ttcf" stands in place of a font's
    // version.
    QTest::newRow("face that is no font") << patched(fonts, 12, be32(0)) << 0;
    QTest::newRow("no tables") << patched(fonts, records - 8, be16(0)) << 0;
    QTest::newRow("table count beyond the file") << patched(fonts, records - 8, be16(0xFFFF)) << 0;
    // The table starts at 108, so a length equal to the file's 238 bytes runs past the end.
    QTest::newRow("table beyond the end") << patched(fonts, records + 12, be32(quint32(fonts.size()))) << 0;
    // The sum 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, an end that looks well inside the file.
    QTest::newRow("table offset past 32 bits") << patched(fonts, records + 8, be32(0xFFFFFFF0) + be32(0x20)) << 0;
    // Each record covers the whole file, so the face would be larger than the collection.
    QTest::newRow("tables overlapping") << patched(fonts, records + 8,
                                                   be32(0) + be32(quint32(fonts.size())) + QByteArray("head") + be32(0)
                                                       + be32(0) + be32(quint32(fonts.size())))
                                        << 0;
    // 16,384 records covering its 262,172 bytes: the face's size, added up, is
    // 2^32 bytes and more, beyond any 32-bit count.
    QFile overlapping(QStringLiteral(HK_TEST_DATA_DIR "/overlapping_tables.ttc"));
    // A failure here leaves the function, so the rows below would not be added.
    QVERIFY(overlapping.open(QIODevice::ReadOnly));
    QTest::newRow("tables overlapping past 4 GiB") << overlapping.readAll() << 0;
    // A plain font has no collection header: its records start at 12, and the first one's length
    // is at 12 + 12.
    QTest::newRow("plain font, table beyond the end") << patched(plain, 12 + 12, be32(quint32(plain.size()))) << 0;
    QTest::newRow("plain font, cut inside its records") << plain.left(12 + 20) << 0;
}

void TestFontFile::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, face);
    QVERIFY(collectionFace(bytes, face).isEmpty());
}

void TestFontFile::filesLookedFor_data()
{
    QTest::addColumn<HostSystem>("system");
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("expected");
    // The result lists paths to try in order and does not promise that they exist. The system is
    // an argument, so the Windows rows run on any host.
    QTest::newRow("Windows: the collection, then the single font of Windows 7")
        << HostSystem::Windows << "msyh.ttc" << QStringList{"D:/WINNT/Fonts"}
        << QStringList{"D:/WINNT/Fonts/msyh.ttc", "D:/WINNT/Fonts/msyh.ttf"};
    QTest::newRow("Windows: a single font by name")
        << HostSystem::Windows << "simsun.ttf" << QStringList{"C:/Windows/Fonts"}
        << QStringList{"C:/Windows/Fonts/simsun.ttf"};
    // An absolute path ignores the folders and, unlike the bare msyh.ttc above, gets no .ttf
    // beside it.
    QTest::newRow("Windows: an absolute path as it is")
        << HostSystem::Windows << "/opt/fonts/msyh.ttc" << QStringList{"C:/Windows/Fonts"}
        << QStringList{"/opt/fonts/msyh.ttc"};
    QTest::newRow("Windows: no folder reported")
        << HostSystem::Windows << "msyh.ttc" << QStringList() << QStringList{"msyh.ttc", "msyh.ttf"};
    QTest::newRow("Linux: the configured path as it is")
        << HostSystem::Other << "/usr/share/fonts/x.ttc" << QStringList() << QStringList{"/usr/share/fonts/x.ttc"};
    QTest::newRow("Linux: a bare name found nowhere, in each folder")
        << HostSystem::Other << "x.ttc" << QStringList{"/no/user/fonts", "/no/fonts"}
        << QStringList{"/no/user/fonts/x.ttc", "/no/fonts/x.ttc"};
    // As Debian installs fonts: each package in a folder of its own.
    const QString user = m_fonts.filePath("user");
    const QString system = m_fonts.filePath("system");
    // Once the font is found somewhere, only the found path is listed; the user's folder, which
    // lacks it, adds no guess as in the row before.
    QTest::newRow("Linux: a bare name in a package's subfolder")
        << HostSystem::Other << "wqy.ttc" << QStringList{user, system} << QStringList{system + "/truetype/wqy/wqy.ttc"};
    QTest::newRow("Linux: the user's font before the system's")
        << HostSystem::Other << "both.ttc" << QStringList{user, system}
        << QStringList{user + "/both.ttc", system + "/truetype/both.ttc"};
}

void TestFontFile::filesLookedFor()
{
    QFETCH(HostSystem, system);
    QFETCH(QString, configured);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, expected);
    QCOMPARE(fontFilesFor(system, configured, folders), expected);
}

void TestFontFile::troubleMessage_data()
{
    QTest::addColumn<HostSystem>("system");
    QTest::addColumn<FontTrouble>("trouble");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("mentions");
    QTest::addColumn<QString>("otherSystems");

    const QString windowsAdvice = QStringLiteral("“中文(简体)补充字体”");
    const QString windowsAdviceEn = QStringLiteral("“Chinese (Simplified) Supplemental Fonts”");
    const QString linuxAdvice = QStringLiteral("fonts-wqy-microhei");
    const QString linuxAdviceEn = QStringLiteral("Install (or reinstall) the font package");
    // toNativeSeparators() follows the host that runs the test, not the row's system, so the
    // expected folder is spelt as the message spells it there.
    QTest::newRow("Windows, neither file")
        << HostSystem::Windows << FontTrouble::Missing
        << QStringList{"C:/Windows/Fonts/msyh.ttc", "C:/Windows/Fonts/msyh.ttf"}
        << QStringList{"msyh.ttc 或 msyh.ttf", QDir::toNativeSeparators("C:/Windows/Fonts"), windowsAdvice,
                       "The PDF font is not in the folder", windowsAdviceEn}
        << linuxAdvice;
    // The space before the file name tells it from the full path, where a separator comes before
    // it.
    QTest::newRow("Linux, no file") << HostSystem::Other << FontTrouble::Missing
                                    << QStringList{"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"}
                                    << QStringList{" wqy-microhei.ttc",
                                                   QDir::toNativeSeparators("/usr/share/fonts/truetype/wqy"),
                                                   linuxAdvice, linuxAdviceEn}
                                    << windowsAdvice;
    QTest::newRow("unreadable") << HostSystem::Other << FontTrouble::Unreadable << QStringList{"/fonts/a.ttc"}
                                << QStringList{QDir::toNativeSeparators("/fonts/a.ttc"), "Permission denied",
                                               "cannot be read", linuxAdviceEn}
                                << windowsAdvice;
    QTest::newRow("damaged") << HostSystem::Windows << FontTrouble::Damaged << QStringList{"D:/Fonts/msyh.ttc"}
                             << QStringList{QDir::toNativeSeparators("D:/Fonts/msyh.ttc"), "已损坏", windowsAdvice,
                                            "is damaged", windowsAdviceEn}
                             << linuxAdvice;
}

void TestFontFile::troubleMessage()
{
    QFETCH(HostSystem, system);
    QFETCH(FontTrouble, trouble);
    QFETCH(QStringList, files);
    QFETCH(QStringList, mentions);
    QFETCH(QString, otherSystems);
    // Each row passes the same reason, but only the unreadable one expects to find it in the
    // message.
    const QString message = pdfFontMessage(system, trouble, files, QStringLiteral("Permission denied"));
    for (const QString &mention : mentions)
        QVERIFY2(message.contains(mention), qPrintable(mention + " not in: " + message));
    // Advice for the wrong system would send the user after a package that system does not have.
    QVERIFY2(!message.contains(otherSystems), qPrintable(message));
}

// QRawFont needs the application object that this main creates. The moc file is included because
// the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestFontFile)
#include "tst_fontfile.moc"
