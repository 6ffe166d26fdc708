/*
 * Tests how form records become JSON bytes and come back, and how those bytes are written to, read
 * from and renamed on a disk that may be full, read-only or failing. Table functions supply rows
 * of input and expected result, and the function of the same name fetches them and compares. Each
 * row starts in a fresh temporary folder, the one state the tests share. Where a fault must be
 * injected, the test runs in two processes: the parent sets up the folder and starts the child,
 * which takes the early branch on faultChildResult(), works in the parent's folder and sends back
 * one text to be judged.
 */
#include "diskfile.h"
#include "faultshim.h"
#include "filesizelimit.h"
#include "randomtext.h"
#include "storage/datafile.h"
#include "storage/draftwriter.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>

// After windows.h, which they build on.
#include <aclapi.h>
#include <sddl.h>
#endif
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// addColumn() and QFETCH carry values in a QVariant, so both types must be known to Qt's meta-type
// system before any table uses them.
Q_DECLARE_METATYPE(FormRecord)
Q_DECLARE_METATYPE(HostSystem)

class TestDataFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    // Qt Test calls X_data() first and then X() once for each row it made. The column names and
    // types of a table must therefore agree with the QFETCH lines of its test; a mismatch shows up
    // only at run time.
    void fixtureBytes_data();
    void fixtureBytes();
    void smallRecords_data();
    void smallRecords();
    void independentReader_data();
    void independentReader();
    void roundTrip_data();
    void roundTrip();
    void randomValuesRoundTrip_data();
    void randomValuesRoundTrip();

    void parse_data();
    void parse();
    void refused_data();
    void refused();

    void writeThenRead_data();
    void writeThenRead();
    void readFailures_data();
    void readFailures();

    void renameIsSynced_data();
    void renameIsSynced();
    void writeIsOwnerOnly_data();
    void writeIsOwnerOnly();
    void writeFailures_data();
    void writeFailures();
    void folderPermissions_data();
    void folderPermissions();
    void troubledDisk_data();
    void troubledDisk();
    void failingDisk_data();
    void failingDisk();
    void setAsideNeverReplaces_data();
    void setAsideNeverReplaces();
    void linkSwappedInDuringDrafts();
    void otherThreadsKeepTheirMode();

private:
    // Held by pointer so that init() can swap in a new folder for each row. Deleting a
    // QTemporaryDir also removes the folder and what is in it.
    QScopedPointer<QTemporaryDir> dir;
};

namespace {

QString u8(const char *text)
{
    // Reads up to the first NUL byte, so a text containing U+0000 has to be joined from pieces
    // with QChar(0), as the "escapes" row of parse_data() does.
    return QString::fromUtf8(text);
}

QString controlCharacters()
{
    // U+0001 to U+001F, 31 characters in all. U+0000 is left out here and has its own row in
    // smallRecords_data().
    QString text;
    for (ushort c = 0x01; c < 0x20; ++c)
        text += QChar(c);
    return text;
}

// The record behind tests/data/awkward_*.json.
FormRecord awkwardRecord()
{
    // The fixtures hold this record byte for byte, so a change to a member, its text or the order
    // here needs the same change in both files. The values mix quotes and backslashes, an empty
    // text, Chinese, control characters, three kinds of line ending, a slash in a closing tag, a
    // character outside the 16-bit range and separators that JSON allows unescaped.
    return {
        {"position", "Clerk \"Grade A\" \\ temp"},
        {"salary", ""},
        {"name_cn", u8("陈大文")},
        {"duties", controlCharacters()},
        {"remarks", "first line\nsecond line\r\nthird\n"},
        {"address", "Flat A/3, 1 Queen's Road </b>"},
        {"skills", u8("\U0001F600 DEL \x7f line separator \u2028 no-break space \u00a0")},
    };
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Goes through QFile directly and not through writeDataFile(), so that the set-up of a test
    // does not depend on the function being tested. A short write counts as failure.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

#ifdef Q_OS_WIN
// The accounts other than this user's and the system's that path's access list lets in.
QStringList othersAllowed(const QString &path)
{
    // list points into the memory of descriptor, so only descriptor is freed, and not before the
    // loop over the entries is done.
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // A failed query returns a text instead of an empty list: the caller takes an empty list to
    // mean that nobody else is let in, and must not get that answer by accident.
    if (GetNamedSecurityInfoW(QDir::toNativeSeparators(path).toStdWString().c_str(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION, nullptr, nullptr, &list, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return {"no access list could be read"};
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    // The first call has no buffer and serves only to learn the size; the second fills a buffer of
    // that size.
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    QByteArray user(int(size), '\0');
    GetTokenInformation(token, TokenUser, user.data(), size, &size);
    CloseHandle(token);
    // The SID lies inside the bytes of user, so that array has to live as long as me is used.
    const PSID me = reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid;
    QStringList others;
    for (DWORD i = 0; list && i < list->AceCount; ++i) {
        ACCESS_ALLOWED_ACE *entry = nullptr;
        // Only entries that grant access count. Others, such as denials, let nobody in and are
        // passed over.
        if (!GetAce(list, i, reinterpret_cast<void **>(&entry)) || entry->Header.AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        // The SID is stored in the entry itself, beginning at SidStart, so the address of that
        // field is the SID.
        const PSID sid = &entry->SidStart;
        if (EqualSid(sid, me))
            continue;
        LPWSTR text = nullptr;
        ConvertSidToStringSidW(sid, &text);
        // An entry whose SID cannot be put into text is still reported, as "?", and so still makes
        // the test fail.
        const QString name = QString::fromWCharArray(text ? text : L"?");
        LocalFree(text);
        // Wine, which keeps no access lists, shows one made from the mode, with LocalSystem in it.
        if (name != "S-1-5-18")
            others << name;
    }
    LocalFree(descriptor);
    return others;
}
#endif

// The description names the file and gives the reason after the colon.
bool describesFailureOf(const QString &error, const QString &path, const QString &reason)
{
    // The name is searched for together with the full-width colon behind it, and the reason only
    // in what follows. For ".../data.json" the text must hold ".../data.json：" and then the
    // reason, so a path that happens to contain the reason's words does not count as a match.
    const QString file = QDir::toNativeSeparators(path) + u8("：");
    return error.startsWith(QStringLiteral("无法")) && error.contains(file)
           && error.mid(error.indexOf(file) + file.size()).contains(reason);
}

// What the system says for an error code, as Qt's error strings quote it.
QString systemReason(int code)
{
    // Asked for at run time because the wording depends on the platform and may depend on its
    // language.
    return qt_error_string(code);
}

// A missing file and a missing folder: one errno on Unix, two codes on Windows.
int noSuchFile()
{
#ifdef Q_OS_WIN
    return ERROR_FILE_NOT_FOUND;
#else
    return ENOENT;
#endif
}

int noSuchFolder()
{
#ifdef Q_OS_WIN
    return ERROR_PATH_NOT_FOUND;
#else
    return ENOENT;
#endif
}

// Python's json module decodes each of the files (joined by NUL bytes, which
// JSON text never holds) and prints every member as hex UTF-8, so that
// nothing on the way back can hide a difference.
QByteArray membersByPython(const QList<QByteArray> &files)
{
    // object_pairs_hook=list makes Python hand over each object as a list of pairs, so the order
    // of members and any name given twice survive; a dict would merge repeated names. The script
    // calls encode() on each value, so it suits records whose values are all JSON strings, which
    // is what the serializer's expected bytes show.
    const char script[] = "import json, sys\n"
                          "for file in sys.stdin.buffer.read().split(b'\\0'):\n"
                          "    for k, v in json.loads(file.decode('utf-8'), object_pairs_hook=list):\n"
                          "        print(k.encode('utf-8').hex(), v.encode('utf-8').hex())\n";
    QProcess process;
    process.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script)});
    // Here and below, a failure is returned as text. It cannot equal the hex lines the caller
    // compares with, so the comparison fails and shows the reason.
    if (!process.waitForStarted())
        return "python3 did not start";
    // The script reads its input to the end before it prints, so the write channel must be closed;
    // otherwise Python would go on waiting for more and waitForFinished() would time out.
    process.write(files.join('\0'));
    process.closeWriteChannel();
    if (!process.waitForFinished() || process.exitCode() != 0)
        return "python3 failed: " + process.readAllStandardError();
    return process.readAllStandardOutput();
}

QByteArray membersAsHex(const FormRecord &record)
{
    // Has to build the very lines the Python script prints: key, one space, value, line feed. The
    // member {"a", "b"} gives "61 62\n".
    QByteArray hex;
    for (const auto &[key, value] : record)
        hex += key.toUtf8().toHex() + ' ' + value.toUtf8().toHex() + '\n';
    return hex;
}

QByteArray contents(const QString &path)
{
    // The marker tells a file that is missing or cannot be opened from one that is empty, which
    // would both give no bytes otherwise.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

// Qt Test calls this before each row, not just once per test function. The reset removes the
// previous row's folder, so nothing a row leaves behind can reach the next one.
void TestDataFile::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
}

// independentReader_data() uses this table too, so a row added here also runs there.
void TestDataFile::fixtureBytes_data()
{
    QTest::addColumn<HostSystem>("system");
    QTest::addColumn<QString>("fixtureName");
    QTest::newRow("line feeds") << HostSystem::Other << "awkward_lf.json";
    QTest::newRow("Windows CR LF") << HostSystem::Windows << "awkward_crlf.json";
}

void TestDataFile::fixtureBytes()
{
    QFETCH(HostSystem, system);
    QFETCH(QString, fixtureName);
    // Opened without QIODevice::Text, since that would turn CR LF into LF on Windows and spoil the
    // comparison of exact bytes.
    QFile expected(QStringLiteral(HK_TEST_DATA_DIR "/") + fixtureName);
    QVERIFY2(expected.open(QIODevice::ReadOnly), qPrintable(expected.errorString()));
    QCOMPARE(serializeRecord(awkwardRecord(), system), expected.readAll());
}

void TestDataFile::smallRecords_data()
{
    // The rows fix the layout to the byte: members indented by two spaces, one per line, and no
    // line break after the closing brace. An empty record still has a line break between its
    // braces.
    QTest::addColumn<FormRecord>("record");
    QTest::addColumn<HostSystem>("system");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty record") << FormRecord() << HostSystem::Other << QByteArray("{\n}");
    QTest::newRow("empty record, CR LF") << FormRecord() << HostSystem::Windows << QByteArray("{\r\n}");
    QTest::newRow("one member") << FormRecord({{"a", "b"}}) << HostSystem::Other << QByteArray("{\n  \"a\": \"b\"\n}");
    QTest::newRow("one member, CR LF") << FormRecord({{"a", "b"}}) << HostSystem::Windows
                                       << QByteArray("{\r\n  \"a\": \"b\"\r\n}");
    QTest::newRow("key escaped like a value")
        << FormRecord({{"a\"b\\c\n", "v"}}) << HostSystem::Other << QByteArray("{\n  \"a\\\"b\\\\c\\n\": \"v\"\n}");
    // A repeated key keeps its first place and takes its last value: a=1, b=2, a=3 is written as
    // a=3, b=2. parse_data() has a row that expects the same from the parser.
    QTest::newRow("key given twice") << FormRecord({{"a", "1"}, {"b", "2"}, {"a", "3"}}) << HostSystem::Other
                                     << QByteArray("{\n  \"a\": \"3\",\n  \"b\": \"2\"\n}");
    // Built from QChar(0) because the literal "\0" would convert to an empty string.
    QTest::newRow("NUL character") << FormRecord({{"a", QString(QChar(0))}}) << HostSystem::Other
                                   << QByteArray("{\n  \"a\": \"\\u0000\"\n}");
    // EF BF BD is U+FFFD in UTF-8, the replacement character. Half a surrogate pair has no UTF-8
    // form, so it is replaced and the text around it stays.
    QTest::newRow("unpaired high surrogate") << FormRecord({{"a", QString("x") + QChar(0xD800) + "y"}})
                                             << HostSystem::Other << QByteArray("{\n  \"a\": \"x\xEF\xBF\xBDy\"\n}");
    QTest::newRow("unpaired low surrogate at the end")
        << FormRecord({{"a", QString("x") + QChar(0xDC00)}}) << HostSystem::Other
        << QByteArray("{\n  \"a\": \"x\xEF\xBF\xBD\"\n}");
    // A low half followed by a high half is no pair: each counts as unpaired, which makes two
    // replacement characters and not one.
    QTest::newRow("surrogates in the wrong order")
        << FormRecord({{"a", QString(QChar(0xDE00)) + QChar(0xD83D)}}) << HostSystem::Other
        << QByteArray("{\n  \"a\": \"\xEF\xBF\xBD\xEF\xBF\xBD\"\n}");
}

void TestDataFile::smallRecords()
{
    QFETCH(FormRecord, record);
    QFETCH(HostSystem, system);
    QFETCH(QByteArray, bytes);
    QCOMPARE(serializeRecord(record, system), bytes);
}

void TestDataFile::independentReader_data()
{
    // The table's fixtureName column is not fetched by independentReader(); only the system
    // matters there.
    fixtureBytes_data();
}

// roundTrip() cannot see a mistake that serializeRecord() and parseRecord() make alike, since the
// two would cancel out. Python's decoder shares no code with either.
void TestDataFile::independentReader()
{
    QFETCH(HostSystem, system);
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        QSKIP("python3 is not installed, so there is no independent JSON reader");
    QCOMPARE(membersByPython({serializeRecord(awkwardRecord(), system)}), membersAsHex(awkwardRecord()));
}

void TestDataFile::roundTrip_data()
{
    QTest::addColumn<FormRecord>("record");
    QTest::addColumn<HostSystem>("system");
    QTest::newRow("awkward values") << awkwardRecord() << HostSystem::Other;
    QTest::newRow("awkward values, CR LF") << awkwardRecord() << HostSystem::Windows;
    QTest::newRow("empty record") << FormRecord() << HostSystem::Other;
    QTest::newRow("empty record, CR LF") << FormRecord() << HostSystem::Windows;
}

void TestDataFile::roundTrip()
{
    QFETCH(FormRecord, record);
    QFETCH(HostSystem, system);
    // Starts with a member that does not belong there, so a parser that appended instead of
    // replacing would be noticed, even in the rows with an empty record.
    FormRecord parsed = {{"left", "over"}};
    QString error;
    QVERIFY2(parseRecord(serializeRecord(record, system), &parsed, &error), qPrintable(error));
    QCOMPARE(parsed, record);
}

void TestDataFile::randomValuesRoundTrip_data()
{
    QTest::addColumn<HostSystem>("system");
    // The seeds stand in the table and are not taken from the clock, so the generator starts alike
    // on every run and a failure can be looked into.
    QTest::addColumn<quint32>("seed");
    QTest::newRow("line feeds") << HostSystem::Other << 20250101u;
    QTest::newRow("Windows CR LF") << HostSystem::Windows << 20250102u;
}

// 150 records of 16 random keys and values a row, read back by parseRecord
// and by Python. Unpaired surrogates come back as U+FFFD, everything else as it was.
void TestDataFile::randomValuesRoundTrip()
{
    QFETCH(HostSystem, system);
    QFETCH(quint32, seed);
    RandomText random(seed, true);
    // All files are kept for one Python run at the end, which saves starting a process per record.
    // expectedHex grows in the same order, since Python prints the files in the order they are
    // joined.
    QList<QByteArray> files;
    QByteArray expectedHex;
    for (int r = 0; r < 150; ++r) {
        FormRecord record, expected;
        for (int m = 0; m < 16; ++m) {
            // Each call fills two texts: the one to be written and the one expected back, which
            // differ where the first holds an unpaired surrogate.
            QString key, keyBack, value, valueBack;
            random.next(8, &key, &keyBack);
            random.next(60, &value, &valueBack);
            // The number keeps the keys apart once unpaired surrogates became U+FFFD.
            const QString tag = QString::number(m) + QLatin1Char(' ');
            // The same tag goes before both forms, so for m = 3 the written and the expected key
            // each begin with "3 ". Without it two keys could become equal, the parser would merge
            // them and the sizes would differ.
            record.append({tag + key, value});
            expected.append({tag + keyBack, valueBack});
        }
        files.append(serializeRecord(record, system));
        expectedHex += membersAsHex(expected);

        FormRecord parsed;
        QString error;
        QVERIFY2(parseRecord(files.last(), &parsed, &error), qPrintable(error));
        // The sizes are compared first because the loop below counts to parsed.size() and uses the
        // same index for expected.
        QCOMPARE(parsed.size(), expected.size());
        for (int m = 0; m < parsed.size(); ++m) {
            QCOMPARE(parsed[m].first, expected[m].first);
            QCOMPARE(parsed[m].second, expected[m].second);
        }
    }
    // Comes after the parseRecord() checks, so these have already run on a machine without Python,
    // although the row is then reported as skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        QSKIP("python3 is not installed, so there is no independent JSON reader");
    QCOMPARE(membersByPython(files), expectedHex);
}

void TestDataFile::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<FormRecord>("record");

    // A record need not be complete: only the members in the file are returned, with no empty ones
    // added for the rest.
    QTest::newRow("some of the fields") << QByteArray(R"({"position": "Clerk"})")
                                        << FormRecord({{"position", "Clerk"}});
    QTest::newRow("null is empty text") << QByteArray(R"({"remarks": null})") << FormRecord({{"remarks", ""}});
    // Numbers are read and written out again, not copied: 1e2 comes back as "100.0", while 12,
    // -2.5 and 0.1 look as before.
    QTest::newRow("numbers as JSON text") << QByteArray(R"({"a": 12, "b": -2.5, "c": 1e2, "d": 0.1})")
                                          << FormRecord({{"a", "12"}, {"b", "-2.5"}, {"c", "100.0"}, {"d", "0.1"}});
    QTest::newRow("booleans as JSON text")
        << QByteArray(R"({"a": true, "b": false})") << FormRecord({{"a", "true"}, {"b", "false"}});
    // White space between the tokens goes, but the order of members stays: z remains in front of
    // y, where sorting would swap them.
    QTest::newRow("array and object as compact JSON text")
        << QByteArray(R"({"a": [1, "x" , null], "b": { "z" : 1, "y": [] }})")
        << FormRecord({{"a", R"([1,"x",null])"}, {"b", R"({"z":1,"y":[]})"}});
    QTest::newRow("file order, unknown members kept") << QByteArray(R"({"zz": "1", "position": "2", "aa": "3"})")
                                                      << FormRecord({{"zz", "1"}, {"position", "2"}, {"aa", "3"}});
    QTest::newRow("name given twice: first place, last value")
        << QByteArray(R"({"a": "1", "b": "2", "a": "3"})") << FormRecord({{"a", "3"}, {"b", "2"}});
    QTest::newRow("empty object") << QByteArray("{}") << FormRecord();
    QTest::newRow("empty member name") << QByteArray(R"({"": "x"})") << FormRecord({{"", "x"}});
    QTest::newRow("CR LF, tabs and trailing line break")
        << QByteArray("{\r\n\t\"a\" :\t\"b\" ,\r\n\"c\":\"d\"\r\n}\r\n") << FormRecord({{"a", "b"}, {"c", "d"}});
    QTest::newRow("no white space") << QByteArray(R"({"a":"b","c":"d"})") << FormRecord({{"a", "b"}, {"c", "d"}});
    // The raw literal passes the backslashes on to the parser, which has to decode them. The
    // expected text is joined from pieces because u8() stops at a NUL.
    QTest::newRow("escapes") << QByteArray(R"({"a": "\u4e2d\ud83d\ude00\/\"\\\b\f\n\r\t\u0000\u00e9"})")
                             << FormRecord({{"a", u8("中\U0001F600/\"\\\b\f\n\r\t") + QChar(0) + u8("é")}});
    QTest::newRow("raw UTF-8") << QByteArray(R"({"name_cn": "陈大文 😀"})")
                               << FormRecord({{"name_cn", u8("陈大文 \U0001F600")}});
    // Merging of repeated names applies to the outermost object alone. Inside a value, both z
    // members and both y members are kept.
    QTest::newRow("names given twice inside a value stay")
        << QByteArray(R"({"a": {"z": 1, "z": [2, {"y": 3, "y": 4}]}})")
        << FormRecord({{"a", R"({"z":1,"z":[2,{"y":3,"y":4}]})"}});
    QTest::newRow("strings inside a value escaped as written")
        << QByteArray(R"({"a": ["\u0001\"\\\/", "中"]})") << FormRecord({{"a", u8(R"(["\u0001\"\\/","中"])")}});
    // The first number is 2^64 - 1, the largest unsigned 64-bit value, and the second -2^63, the
    // smallest signed one; both keep all their digits. The third is 2^64, one too many, and comes
    // back rounded as 1.8446744073709552e+19.
    QTest::newRow("integers beyond 64 bits become floating point")
        << QByteArray(R"({"a": [18446744073709551615, -9223372036854775808, 18446744073709551616]})")
        << FormRecord({{"a", "[18446744073709551615,-9223372036854775808,1.8446744073709552e+19]"}});

    // Far deeper than any stack would take if the nesting were walked by recursion.
    const int depth = 100000;
    QTest::newRow("100 000 nested arrays") << "{\"a\": " + QByteArray(depth, '[') + QByteArray(depth, ']') + "}"
                                           << FormRecord({{"a", QString(depth, '[') + QString(depth, ']')}});
    // Each round opens an object and an array, so this value is 200 000 levels deep. With a single
    // round the file would be {"a": {"k" : [null]}, "b": "after"}. The member b shows that the
    // parser finds its way back to the outermost object after such a value.
    QByteArray objects = "{\"a\": ";
    QString objectsText;
    for (int i = 0; i < depth; ++i) {
        objects += "{\"k\" : [";
        objectsText += R"({"k":[)";
    }
    // Each "]" becomes "]}", which closes the array and the object of one round in the right
    // order.
    objects += "null" + QByteArray(depth, ']').replace("]", "]}") + ", \"b\": \"after\"}";
    objectsText += "null" + QString(depth, ']').replace("]", "]}");
    QTest::newRow("100 000 nested objects in arrays") << objects << FormRecord({{"a", objectsText}, {"b", "after"}});
}

void TestDataFile::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(FormRecord, record);
    FormRecord parsed = {{"left", "over"}};
    QString error;
    QVERIFY2(parseRecord(bytes, &parsed, &error), qPrintable(error));
    QCOMPARE(parsed, record);
}

void TestDataFile::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A part of the message that must be present, not the whole of it. Rows that name a line and a
    // column check where the parser stopped; rows with just "JSON" leave the position open.
    QTest::addColumn<QString>("inError");

    const QString notUtf8 = "UTF-8";
    const QString notObject = u8("不是 JSON 对象");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"a\": \"b\"}") << "(BOM)";
    QTest::newRow("empty file") << QByteArray() << u8("空");
    QTest::newRow("only white space") << QByteArray("  \n") << u8("第 2 行第 1 列");
    // The input has nine characters, so the end, where the missing brace is noticed, is column 10.
    QTest::newRow("truncated object") << QByteArray(R"({"a": "b")") << u8("第 1 行第 10 列");
    QTest::newRow("truncated string") << QByteArray(R"({"a": "b)") << u8("第 1 行");
    QTest::newRow("position on a later line") << QByteArray("{\n  \"a\": x\n}") << u8("第 2 行第 8 列");
    // The x is the seventh character but the ninth byte, since 陈 takes three bytes in UTF-8.
    QTest::newRow("column counts characters, not bytes") << QByteArray(R"({"陈": x})") << u8("第 1 行第 7 列");
    QTest::newRow("trailing garbage") << QByteArray(R"({"a": "b"}x)") << u8("第 1 行第 11 列");
    QTest::newRow("second object") << QByteArray("{}{}") << "JSON";
    // The length is passed because a QByteArray made from a plain literal would end at the NUL and
    // leave a valid "{}".
    QTest::newRow("NUL after the object") << QByteArray("{}\0", 3) << u8("第 1 行第 3 列");
    QTest::newRow("NUL and more after the object") << QByteArray("{}\n\0{}", 6) << u8("第 2 行第 1 列");
    QTest::newRow("NUL in a string") << QByteArray("{\"a\": \"\0\"}", 10) << "JSON";
    QTest::newRow("trailing comma") << QByteArray(R"({"a": "b",})") << "JSON";
    QTest::newRow("single quotes") << QByteArray("{'a': 'b'}") << "JSON";
    QTest::newRow("comment") << QByteArray("{} // note") << "JSON";
    QTest::newRow("top-level array") << QByteArray(R"([{"a": "b"}])") << notObject;
    QTest::newRow("top-level string") << QByteArray(R"("text")") << notObject;
    QTest::newRow("top-level number") << QByteArray("42") << notObject;
    QTest::newRow("top-level null") << QByteArray("null") << notObject;
    QTest::newRow("top-level true") << QByteArray("true") << notObject;
    // Well-formed JSON, so it must be refused for not being an object and not for its depth. The
    // next row has the same depth but never closes, and must be refused as malformed.
    QTest::newRow("top-level 100 000 nested arrays") << QByteArray(100000, '[') + QByteArray(100000, ']') << notObject;
    QTest::newRow("100 000 nested arrays never closed") << "{\"a\": " + QByteArray(100000, '[') << u8("第 1 行");
    QTest::newRow("unpaired surrogate escape") << QByteArray(R"({"a": "\ud800"})") << "JSON";
    QTest::newRow("surrogate escapes in the wrong order") << QByteArray(R"({"a": "\udc00\ud800"})") << "JSON";
    QTest::newRow("raw control character") << QByteArray("{\"a\": \"\x01\"}") << "JSON";
    QTest::newRow("raw line feed in a string") << QByteArray("{\"a\": \"x\ny\"}") << "JSON";
    // A double ends near 1.8e308. The number is valid JSON grammar, so it gets its own message
    // instead of becoming infinity.
    QTest::newRow("number out of range") << QByteArray(R"({"a": 1e400})") << u8("数字");
    QTest::newRow("byte FF") << QByteArray("{\"a\": \"\xFF\"}") << notUtf8;
    QTest::newRow("lone continuation byte") << QByteArray("{\"a\": \"\x80\"}") << notUtf8;
    // C0 AF spells the slash, byte 2F, in two bytes. UTF-8 allows only the shortest form.
    QTest::newRow("overlong slash") << QByteArray("{\"a\": \"\xC0\xAF\"}") << notUtf8;
    // ED A0 80 would be U+D800, a surrogate, which UTF-8 does not allow to be encoded.
    QTest::newRow("encoded surrogate") << QByteArray("{\"a\": \"\xED\xA0\x80\"}") << notUtf8;
    // E9 opens a sequence of three bytes, but the closing quote stands where the third should be.
    QTest::newRow("cut-off sequence") << QByteArray("{\"a\": \"\xE9\x99\"}") << notUtf8;
    QTest::newRow("Latin-1 text") << QByteArray("{\"a\": \"caf\xE9\"}") << notUtf8;
}

void TestDataFile::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, inError);
    // A refused file must leave the caller's record as it was, so a parser that filled it while
    // reading and failed halfway would be caught here.
    const FormRecord before = {{"position", "kept"}};
    FormRecord record = before;
    QString error;
    QVERIFY(!parseRecord(bytes, &record, &error));
    QVERIFY2(error.contains(inError), qPrintable(error));
    QCOMPARE(record, before);
}

void TestDataFile::writeThenRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Neither function looks at what the bytes say.
    QTest::newRow("bytes the parser refuses") << QByteArray("\xEF\xBB\xBF{\r\n\0\xFF}", 9);
    // The limit itself is allowed. One byte more is refused, as readFailures() and writeFailures()
    // check.
    QTest::newRow("exactly the size limit") << QByteArray(MAX_DATA_FILE_SIZE, 'x');
}

void TestDataFile::writeThenRead()
{
    QFETCH(QByteArray, bytes);
    const QString path = dir->filePath("data.json");
    QString error;
    QVERIFY2(writeDataFile(path, bytes, &error), qPrintable(error));
    // Looks at the file through contents() before readDataFile() is tried, so that a change made
    // in writing and undone in reading would not go unnoticed.
    QVERIFY(contents(path) == bytes);
    QByteArray read;
    QVERIFY2(readDataFile(path, &read, &error), qPrintable(error));
    QVERIFY(read == bytes);
}

void TestDataFile::readFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    const QString notAFile = u8("这不是普通文件。");
    // One byte over the 16 MB limit is already given as about 17 MB: the size is rounded up, so
    // the message does not say that 16 MB is more than 16 MB.
    const QString tooLarge = u8("大小约 17 MB，超过了资料文件 16 MB 的上限。");
    QTest::newRow("no such file") << "missing.json"
                                  << "" << systemReason(noSuchFile());
    QTest::newRow("a folder") << "folder.json"
                              << "" << u8("这是一个文件夹，不是文件。");
    // Opening a pipe would wait for a writer for ever, reading the device would never end.
    QTest::newRow("a named pipe") << "pipe.json"
                                  << "" << notAFile;
    QTest::newRow("a named pipe with a writer") << "written pipe.json"
                                                << "" << notAFile;
    // A link is not followed, wherever it points.
    const QString link = u8("这是一个链接，不是普通文件");
    QTest::newRow("a link to an endless device") << "zero.json"
                                                 << "" << link;
    QTest::newRow("a link to nothing") << "dangling.json"
                                       << "" << link;
    QTest::newRow("a link to a data file") << "linked.json"
                                           << "" << link;
    QTest::newRow("one byte over the size limit") << "large.json"
                                                  << "" << tooLarge;
    // The file is small when it is looked at and grows past the limit before it is read.
    QTest::newRow("a file that grows while being read") << "small.json"
                                                        << "grow" << tooLarge;
}

void TestDataFile::readFailures()
{
    QFETCH(QString, name);
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    // The child must use the folder its parent prepared, not the one in its own dir.
    const QString path = (faultChildResult().isEmpty() ? dir->path() : faultFolder()) + '/' + name;
    // The parent cannot see the child's buffer, so the child checks it: if bytes changed, it
    // reports "read N bytes" in place of the error, which describesFailureOf() then turns down
    // because it does not begin as a failure does.
    if (!faultChildResult().isEmpty()) {
        QByteArray bytes("unchanged");
        QString error;
        readDataFile(path, &bytes, &error);
        reportToParent(bytes == "unchanged" ? error : QStringLiteral("read %1 bytes").arg(bytes.size()));
        return;
    }
    // All the obstacles are made for each row, although a row reads only one of them; this keeps
    // the set-up free of cases.
    QVERIFY(QDir(dir->path()).mkdir("folder.json"));
    QVERIFY(writeFile(dir->filePath("small.json"), "{}"));
#ifdef Q_OS_UNIX
    QCOMPARE(mkfifo(QFile::encodeName(dir->filePath("pipe.json")).constData(), 0600), 0);
    QCOMPARE(mkfifo(QFile::encodeName(dir->filePath("written pipe.json")).constData(), 0600), 0);
    QVERIFY(QFile::link("/dev/zero", dir->filePath("zero.json")));
    QVERIFY(QFile::link(dir->filePath("nowhere.json"), dir->filePath("dangling.json")));
    QVERIFY(QFile::link(dir->filePath("small.json"), dir->filePath("linked.json")));
    // Read and write: a writer that is there without waiting for a reader.
    const int writer = open(QFile::encodeName(dir->filePath("written pipe.json")).constData(), O_RDWR);
    QVERIFY(writer >= 0);
    // The writer has to stay open until the read has been tried, or this pipe would be no
    // different from the other one.
    const auto closeWriter = qScopeGuard([writer] { close(writer); });
#else
    if (name.contains("pipe") || name == "zero.json" || name == "dangling.json" || name == "linked.json")
        QSKIP("named pipes, /dev/zero and symbolic links are Unix things");
#endif
    QFile large(dir->filePath("large.json"));
    // resize() sets the length without any bytes being written, which is enough here because the
    // file is to be refused for its size.
    QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(MAX_DATA_FILE_SIZE + 1));
    large.close();

    QByteArray bytes("unchanged");
    QString error;
    if (fault.isEmpty()) {
        QVERIFY(!readDataFile(path, &bytes, &error));
    } else {
#ifdef Q_OS_LINUX
        error = runWithFault(fault, dir->path(), {"HKFAULT_GROW=" + QString::number(MAX_DATA_FILE_SIZE)});
#else
        QSKIP("the fault shim needs LD_PRELOAD, which only Linux has here");
#endif
    }
    QVERIFY2(describesFailureOf(error, path, reason), qPrintable(error));
    // In the row with a fault this buffer was never passed to readDataFile(); the child has
    // checked its own.
    QCOMPARE(bytes, QByteArray("unchanged"));
}

void TestDataFile::renameIsSynced_data()
{
    QTest::addColumn<bool>("draft");
    QTest::newRow("the data file") << false;
    QTest::newRow("a draft, on the draft's thread") << true;
}

// After a power cut the folder must name the new file: its sync comes after the rename.
void TestDataFile::renameIsSynced()
{
    // The draft goes through DraftWriter and the data file straight through writeDataFile(), but
    // the rest of the test expects the same syncs from both.
    QFETCH(bool, draft);
    const QString name = draft ? "hk_app_data.draft.json" : "hk_app_data.json";
    if (!faultChildResult().isEmpty()) {
        QString error = QStringLiteral("written");
        if (draft) {
            DraftWriter writer;
            QSignalSpy written(&writer, &DraftWriter::written);
            writer.write(faultFolder() + '/' + name, "{\n}");
            writer.finish();
            // wait() runs the event loop until the signal arrives, for ten seconds at most. The
            // second argument of the signal has to be empty for the draft to count as written.
            if (!written.wait(10000) || !written.first().at(1).toString().isEmpty())
                error = "the draft was not written";
        } else {
            writeDataFile(faultFolder() + '/' + name, "{\n}", &error);
        }
        reportToParent(error);
        return;
    }
#ifdef Q_OS_LINUX
    QTemporaryDir channel;
    // The log lies in a folder of its own, so that it adds nothing to the folder under test.
    const QString log = channel.filePath("syncs");
    QCOMPARE(runWithFault("none", dir->path(), {"HKFAULT_SYNCLOG=" + log}), QStringLiteral("written"));
    QCOMPARE(contents(dir->filePath(name)), QByteArray("{\n}"));
    const QStringList syncs = QString::fromUtf8(contents(log)).split('\n', Qt::SkipEmptyParts);
    QVERIFY2(syncs.size() >= 2, qPrintable(syncs.join('\n')));
    // The new file's bytes first (unnamed yet, or under a temporary name), then the folder.
    QVERIFY2(syncs.first().startsWith("fdatasync " + QDir(dir->path()).canonicalPath() + '/'),
             qPrintable(syncs.join('\n')));
    // canonicalPath() resolves links in the temporary path, since the log is compared with the
    // real path. The first sync must be of something below the folder, hence the slash at the end
    // there; the last must be of the folder itself, so no slash here.
    QCOMPARE(syncs.last(), "fsync " + QDir(dir->path()).canonicalPath());
#else
    Q_UNUSED(name);
    QSKIP("the fault shim needs LD_PRELOAD, which only Linux has here; Windows has no folder to sync");
#endif
}

void TestDataFile::writeIsOwnerOnly_data()
{
    QTest::addColumn<bool>("replacing");
    QTest::newRow("new file") << false;
    QTest::newRow("replacing a file others could read") << true;
}

void TestDataFile::writeIsOwnerOnly()
{
    QFETCH(bool, replacing);
    if (!faultChildResult().isEmpty()) {
        QString error = QStringLiteral("written");
        writeDataFile(faultFolder() + "/data.json", "{\n}", &error);
        reportToParent(error);
        return;
    }
#ifdef Q_OS_WIN
    // On Windows the access list decides who may read the file, so it is checked in place of the
    // mode bits, and the test ends here.
    QString why;
    QVERIFY2(writeDataFile(dir->filePath("data.json"), "{\n}", &why), qPrintable(why));
    const QStringList others = othersAllowed(dir->filePath("data.json"));
    QVERIFY2(others.isEmpty(), qPrintable(others.join(' ')));
    return;
#endif
    const QString path = dir->filePath("data.json");
    // The nine permission bits. QFileInfo also reports what the current user may do, in separate
    // ReadUser and WriteUser flags; the mask takes these out, as the comparison below would fail
    // with them.
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                          | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
                          | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    if (replacing) {
        // The old file is readable by all, so a save that carried its mode over to the new one
        // would be noticed.
        QVERIFY(writeFile(path, "old"));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                | QFileDevice::ReadOther));
    }

#ifdef Q_OS_LINUX
    QStringList created;
    // Looks at the mode a file has when it is created, not just at the end. A save that made the
    // file readable by others and narrowed it afterwards would pass the check of the finished file
    // but not this one.
    QCOMPARE(runWatchingCreation(dir->path(), &created), QStringLiteral("written"));
    QVERIFY2(!created.isEmpty(), "the save created no file in the folder");
    for (const QString &file : created)
        QVERIFY2(file.startsWith("600 "), qPrintable(file));
#else
    QString error;
    QVERIFY2(writeDataFile(path, "{\n}", &error), qPrintable(error));
#endif
    QCOMPARE(contents(path), QByteArray("{\n}"));
    QCOMPARE(QFileInfo(path).permissions() & everyone, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // No temporary file may be left beside the data file, hidden ones included.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList("data.json"));
}

// These failures hold for everyone, root included.
void TestDataFile::writeFailures_data()
{
    // The name is relative to the test folder, and size is the number of bytes to write. Each row
    // is to be refused for one reason alone, so the other values are kept harmless.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder does not exist") << "missing/data.json" << 3 << false << systemReason(noSuchFolder());
    QTest::newRow("name taken by a folder")
        << "taken" << 3 << false << u8("这个名字已被一个文件夹占用（Filename refers to a directory）");
    QTest::newRow("one byte over the size limit")
        << "data.json" << int(MAX_DATA_FILE_SIZE) + 1 << false << u8("大小约 17 MB，超过了资料文件 16 MB 的上限。");
    // Qt's own sentence names the file with forward slashes, also on Windows.
    QTest::newRow("read-only file") << "data.json" << 3 << true
                                    << u8("文件是只读的，或没有写入它的权限（Existing file ");
}

void TestDataFile::writeFailures()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(bool, readOnly);
    QFETCH(QString, reason);
    QDir root(dir->path());
    // The folder and both files are there in each row, so the checks at the end can be the same
    // whatever the reason for the failure.
    QVERIFY(root.mkdir("taken"));
    QVERIFY(writeFile(dir->filePath("taken/inside.json"), "old"));
    QVERIFY(writeFile(dir->filePath("data.json"), "old"));
    const QString path = dir->filePath(name);
    if (readOnly) {
#ifdef Q_OS_UNIX
        if (geteuid() == 0)
            QSKIP("root may replace a read-only file");
#endif
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    }
    // Gives the write permission back even when a check below fails and returns early: on Windows
    // a read-only file cannot be deleted, and the temporary folder would stay behind.
    const auto writable = qScopeGuard([&] {
        if (readOnly)
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    });

    QString error;
    QVERIFY(!writeDataFile(path, QByteArray(size, ' '), &error));
    QVERIFY2(describesFailureOf(error, path, reason), qPrintable(error));
    // Qt's own sentences use forward slashes, so on Windows one left in the message means that a
    // path in it was not put into native form.
    if (hostSystem() == HostSystem::Windows)
        QVERIFY2(!error.contains('/'), qPrintable(error));
    // A failed save must leave no trace: no new entry in the folder, and the old contents of both
    // files as they were.
    QCOMPARE(root.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"data.json", "taken"}));
    QCOMPARE(contents(dir->filePath("taken/inside.json")), QByteArray("old"));
    QCOMPARE(contents(dir->filePath("data.json")), QByteArray("old"));
}

void TestDataFile::folderPermissions_data()
{
    QTest::addColumn<bool>("listable");
    QTest::addColumn<bool>("writable");
    QTest::newRow("read-only folder") << true << false;
    // A drop box: new files may be made, but the folder cannot be listed.
    QTest::newRow("a folder that may be written but not listed") << false << true;
}

// Root may write anywhere whatever the permission bits say; for root the
// read-only file system of troubledDisk() stands in for a read-only folder.
void TestDataFile::folderPermissions()
{
    QFETCH(bool, listable);
    QFETCH(bool, writable);
#ifdef Q_OS_UNIX
    if (geteuid() == 0)
        QSKIP("root ignores permission bits; troubledDisk() covers a read-only file system instead");
    const QString path = dir->filePath("data.json");
    QVERIFY(writeFile(path, "old"));
    // The search bit is set in both rows, because without it the path could not be reached at all.
    // The first row is then r-x and the second -wx.
    QFileDevice::Permissions bits = QFileDevice::ExeOwner;
    if (listable)
        bits |= QFileDevice::ReadOwner;
    if (writable)
        bits |= QFileDevice::WriteOwner;
    QVERIFY(QFile::setPermissions(dir->path(), bits));
    // Without read and write permission the temporary folder could not be emptied and removed. The
    // guard also acts on the early return below and when a check fails.
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });

    QString error;
    WriteFailure failure = WriteFailure::Other;
    // The expected result is the column itself: the save succeeds just when the folder may be
    // written. In the drop box it must succeed although the folder cannot be opened for reading.
    QCOMPARE(writeDataFile(path, "{\n}", &error, &failure), writable);
    if (writable) {
        QCOMPARE(contents(path), QByteArray("{\n}"));
        return;
    }
    QVERIFY2(describesFailureOf(error, path, systemReason(EACCES)), qPrintable(error));
    QCOMPARE(failure, WriteFailure::FolderNotWritable);
    QCOMPARE(contents(path), QByteArray("old"));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList("data.json"));
#else
    Q_UNUSED(listable);
    Q_UNUSED(writable);
    QSKIP("permission bits are checked on Unix only");
#endif
}

void TestDataFile::troubledDisk_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("reason");
    // Sizes either side of a 16 KB buffer: were the file written buffered,
    // the small record would reach the disk only in flush().
    QTest::newRow("full disk, small record") << "full" << 200 << systemReason(ENOSPC);
    QTest::newRow("full disk, record larger than the disk") << "full" << 256 * 1024 << systemReason(ENOSPC);
    // The old file is looked at before anything is written.
    QTest::newRow("read-only file system") << "read-only" << 200 << systemReason(EROFS);
    // The same two ways of failing without root: a file may grow to 100 bytes only.
    QTest::newRow("file size limit, small record") << "size limit" << 200 << systemReason(EFBIG);
    QTest::newRow("file size limit, large record") << "size limit" << 256 * 1024 << systemReason(EFBIG);
}

void TestDataFile::troubledDisk()
{
    QFETCH(QString, trouble);
    QFETCH(int, size);
    QFETCH(QString, reason);
#ifdef Q_OS_UNIX
    QString folder = dir->path();
    // Set up before the mount, so it is in force for whatever fails after it. folder changes only
    // once the mount has succeeded, and until then there is nothing to unmount.
    const auto unmount = qScopeGuard([&] {
        if (folder != dir->path())
            QProcess::execute("umount", {folder});
    });
    if (trouble != "size limit") {
        if (geteuid() != 0)
            QSKIP("needs root to mount a small tmpfs as the troubled disk");
        QVERIFY(QDir(dir->path()).mkdir("disk"));
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", dir->filePath("disk")}) != 0)
            QSKIP("mount -t tmpfs failed here, so there is no small disk to fill");
        folder = dir->filePath("disk");
    }

    const QString path = folder + "/data.json";
    const QByteArray old("{\n  \"position\": \"old\"\n}");
    QString error;
    // The old file is written while the disk is still in order; the trouble begins only after
    // this.
    QVERIFY2(writeDataFile(path, old, &error), qPrintable(error));

    // Blocks of 4096 bytes are added until one no longer fits, at most 16 of them on a disk of 64
    // KB. The flush() in the loop matters: QFile buffers its writes, so write() alone could report
    // success for bytes the disk has no room for.
    if (trouble == "full") {
        QFile filler(folder + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
    } else if (trouble == "read-only") {
        QCOMPARE(QProcess::execute("mount", {"-o", "remount,ro", folder}), 0);
    }
    // Taken after the trouble was set up, so the filler is in the list and any other new name
    // would be something the failed save left behind.
    const QStringList entriesBefore = QDir(folder).entryList(QDir::Files | QDir::Hidden);

    const QByteArray bytes(size, 'y');
    WriteFailure failure = WriteFailure::Other;
    // The text starts as "written" so that a save which unexpectedly succeeds does not look like a
    // failure: describesFailureOf() would turn it down.
    const auto write = [&] {
        QString text = QStringLiteral("written");
        writeDataFile(path, bytes, &text, &failure);
        return text;
    };
    // Both sizes, 200 bytes and 256 KB, are over the limit of 100 bytes. The limit is set around
    // this one save only, after the old file has been written.
    error = trouble == "size limit" ? runWithFileSizeLimit(100, write) : write();
    QVERIFY2(describesFailureOf(error, path, reason), qPrintable(error));
    // A full disk is no reason to move the program; a read-only one is.
    QCOMPARE(failure == WriteFailure::FolderNotWritable, trouble == "read-only");
    // Compared as truth values, so each row also checks that the kinds which do not apply are not
    // reported.
    QCOMPARE(failure == WriteFailure::DiskFull, trouble == "full");
    QCOMPARE(contents(path), old);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), entriesBefore);
#else
    Q_UNUSED(trouble);
    Q_UNUSED(size);
    Q_UNUSED(reason);
    QSKIP("needs a small tmpfs or a file size limit, which only Unix has");
#endif
}

void TestDataFile::failingDisk_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("replacing");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("folderNotWritable");
    // The reason is expected with its brackets closed, so the system's text must stand in them
    // whole and alone.
    const QString ioError = u8("磁盘读写出错（") + systemReason(EIO) + u8("）");
    // A failing USB stick, a network share over quota: the disk takes the
    // bytes, then says at the sync or the close that they are lost.
    QTest::newRow("write fails") << "write" << true << ioError << false;
    QTest::newRow("sync fails") << "fsync" << true << ioError << false;
    // With no old file to keep, this row checks that the failed save does not leave a new one
    // either.
    QTest::newRow("sync fails, no file yet") << "fsync" << false << ioError << false;
    QTest::newRow("close fails") << "close" << true << ioError << false;
    QTest::newRow("the folder refuses new files")
        << "denied" << true << u8("没有权限（") + systemReason(EACCES) + u8("）") << true;
}

void TestDataFile::failingDisk()
{
    QFETCH(QString, fault);
    QFETCH(bool, replacing);
    QFETCH(QString, reason);
    QFETCH(bool, folderNotWritable);
    const QString name = QStringLiteral("data.json");
    if (!faultChildResult().isEmpty()) {
        QString error = QStringLiteral("written");
        WriteFailure failure = WriteFailure::Other;
        writeDataFile(faultFolder() + '/' + name, "{\n  \"position\": \"new\"\n}", &error, &failure);
        // Two answers have to travel in one text: the message first, then the kind of failure as
        // the last line, which the parent splits off again.
        reportToParent(error + (failure == WriteFailure::FolderNotWritable ? "\nfolder" : "\nother"));
        return;
    }
#ifdef Q_OS_LINUX
    const QString path = dir->filePath(name);
    const QByteArray old("{\n  \"position\": \"old\"\n}");
    if (replacing)
        QVERIFY(writeFile(path, old));
    const QStringList entriesBefore = QDir(dir->path()).entryList(QDir::Files | QDir::Hidden);

    const QStringList answer = runWithFault(fault, dir->path()).split('\n');
    // Joins all but the last line, so a message with line breaks of its own comes through whole.
    // "message\nfolder" gives the error "message" and the answer "folder".
    const QString error = answer.mid(0, answer.size() - 1).join('\n');
    QVERIFY2(describesFailureOf(error, path, reason), qPrintable(answer.join('\n')));
    QCOMPARE(answer.last() == "folder", folderNotWritable);
    // For the row without an old file this list is empty, so it must be empty afterwards as well.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), entriesBefore);
    if (replacing)
        QCOMPARE(contents(path), old);
#else
    Q_UNUSED(replacing);
    Q_UNUSED(reason);
    Q_UNUSED(folderNotWritable);
    QSKIP("the fault shim needs LD_PRELOAD, which only Linux has here");
#endif
}

void TestDataFile::setAsideNeverReplaces_data()
{
    QTest::addColumn<QString>("there"); // what has the name already
    QTest::newRow("nothing") << "";
    QTest::newRow("a file") << "file";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a link to nothing") << "dangling";
}

void TestDataFile::setAsideNeverReplaces()
{
    QFETCH(QString, there);
    const QString from = dir->filePath("hk_app_data.draft.json");
    const QString to = dir->filePath("hk_app_data.draft-20270101-120000.json");
    QVERIFY(writeFile(from, "draft"));
    if (there == "file") {
        QVERIFY(writeFile(to, "older"));
    } else if (there == "folder") {
        QVERIFY(QDir(dir->path()).mkdir(QFileInfo(to).fileName()));
    } else if (there == "dangling") {
#ifdef Q_OS_WIN
        QSKIP("Qt makes a shortcut file of a link on Windows, not a symbolic link");
#endif
        // QFileInfo::exists() follows links and says no for one that points to nothing, so a
        // rename guarded by such a check would replace this link.
        QVERIFY(QFile::link(dir->filePath("elsewhere.json"), to));
    }
    QString reason;
    bool taken = false;
    const bool moved = renameWithoutReplacing(from, to, &reason, &taken);
    // Moved and taken must be opposites here: with a free name the rename succeeds, and in the
    // other rows it is refused for the stated cause and for no other.
    QCOMPARE(moved, there.isEmpty());
    QCOMPARE(taken, !there.isEmpty());
    // The draft must be at exactly the place the result says, so a refused rename loses nothing.
    QCOMPARE(contents(there.isEmpty() ? to : from), QByteArray("draft"));
    if (there == "file")
        QCOMPARE(contents(to), QByteArray("older"));
    if (there == "dangling") {
        QCOMPARE(pathKind(to), PathKind::Link);
        // The draft must not have gone through the link to the place it points to.
        QVERIFY(!QFileInfo::exists(dir->filePath("elsewhere.json")));
    }
}

// Another program puts a link at the draft's place and takes it away again
// while drafts are written: a check before the write cannot see what comes
// after it, so only a rename that replaces the link keeps the form inside the folder.
void TestDataFile::linkSwappedInDuringDrafts()
{
#ifdef Q_OS_UNIX
    QTemporaryDir elsewhere;
    const QString kept = elsewhere.filePath("kept.json");
    QVERIFY(writeFile(kept, "outside"));
    const QString draft = dir->filePath("hk_app_data.draft.json");
    const QByteArray planted = QFile::encodeName(dir->filePath("planted"));
    const QByteArray draftName = QFile::encodeName(draft);
    std::atomic<bool> done{false};
    std::atomic<int> swaps{0};
    QScopedPointer<QThread> swapper(QThread::create([&] {
        // Two ways to be led astray: even rounds link to a file that exists, whose contents would
        // change, and odd rounds to a name that does not, where a new file would appear. The two
        // checks at the end look for one each.
        const QByteArray targets[] = {QFile::encodeName(kept), QFile::encodeName(elsewhere.filePath("new.json"))};
        for (int i = 0; !done; ++i) {
            // Atomic swaps: the link takes the draft's place, then goes.
            unlink(planted.constData());
            if (symlink(targets[i % 2].constData(), planted.constData()) == 0
                && rename(planted.constData(), draftName.constData()) == 0)
                ++swaps;
            // Every third round takes the name away, so the writer also meets a folder with no
            // draft and no link in it.
            if (i % 3 == 0)
                unlink(draftName.constData());
        }
    }));
    swapper->start();
    {
        DraftWriter writer;
        QElapsedTimer clock;
        clock.start();
        // Until both have done enough, on a loaded machine too.
        for (int i = 0; (i < 2000 || swaps < 2000) && clock.elapsed() < 10000; ++i) {
            writer.write(draft, QByteArray(R"({"remarks": ")") + QByteArray::number(i) + "\"}");
            // One write at a time: a waiting job would give way to the next.
            writer.finish();
        }
    }
    // The thread uses local variables by reference, so it is told to stop and waited for before
    // they go out of scope and before the results are looked at.
    done = true;
    swapper->wait();
    // With too few swaps the two would hardly have met, and the checks below would pass without
    // having tried anything.
    QVERIFY2(swaps > 100, qPrintable(QString::number(swaps)));
    QCOMPARE(contents(kept), QByteArray("outside"));
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList("kept.json"));
#else
    QSKIP("links planted by another program are tried on Unix");
#endif
}

// The mode of a new file is given to its open call: the process's umask,
// shared by every thread, is never narrowed for a save.
void TestDataFile::otherThreadsKeepTheirMode()
{
#ifdef Q_OS_UNIX
    // With a umask of 022 a file asked for with mode 0666 gets 0644, the one value the other
    // thread accepts. Were a save to narrow the umask to 077 for a moment, a file made in that
    // moment would get 0600.
    const mode_t mask = umask(022);
    const auto restore = qScopeGuard([mask] { umask(mask); });
    QTemporaryDir other;
    std::atomic<bool> done{false};
    // Neither narrowed nor made is guarded by a lock: the thread alone touches them while it runs,
    // and they are read here only after wait().
    QStringList narrowed;
    int made = 0;
    QScopedPointer<QThread> maker(QThread::create([&] {
        for (; !done; ++made) {
            // The names go round from 0 to 99, so the folder never holds more than a hundred files
            // however long the loop runs.
            const QByteArray path = QFile::encodeName(other.filePath(QString::number(made % 100)));
            // The umask applies only when a file is created, so the old one has to go first;
            // O_EXCL then makes sure that this call created the file.
            unlink(path.constData());
            const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            struct stat info;
            if (fd >= 0 && fstat(fd, &info) == 0 && (info.st_mode & 0777) != 0644)
                narrowed << QString::number(info.st_mode & 0777, 8);
            if (fd >= 0)
                close(fd);
        }
    }));
    maker->start();
    QElapsedTimer clock;
    clock.start();
    QString error;
    // Ends after 2000 saves or five seconds, whichever comes first, so a slow disk does not hold
    // up the run.
    for (int i = 0; i < 2000 && clock.elapsed() < 5000; ++i)
        QVERIFY2(writeDataFile(dir->filePath("data.json"), "{\n}", &error), qPrintable(error));
    done = true;
    maker->wait();
    QVERIFY2(made > 100, qPrintable(QString::number(made)));
    QVERIFY2(
        narrowed.isEmpty(),
        qPrintable(QString("%1 of %2 files: %3").arg(narrowed.size()).arg(made).arg(narrowed.mid(0, 5).join(' '))));
    // The saved file must be closed to group and others even though the umask of 022 would have
    // let both read it.
    QCOMPARE(QFileInfo(dir->filePath("data.json")).permissions() & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());
#else
    QSKIP("the umask is a Unix thing");
#endif
}

// Builds a main() without a GUI application, so no display is needed. The moc output is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_datafile.moc"
