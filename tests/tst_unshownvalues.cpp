/*
 * Checks which members of a data file are reported because the form's editors would not take them,
 * and how that report reads. Key and value pairs go through unshownValues, whose result
 * unshownValuesText turns into text with one line per entry. The oneLine cases cover what becomes
 * of line breaks in a single-line field and where the cursor ends up. The tests share no state and
 * can run in any order.
 */
#include "form/unshownvalues.h"

#include <QtTest>

using Members = QList<QPair<QString, QString>>;
// Qt Test keeps column data by metatype. The alias is needed because the comma in QPair<QString,
// QString> would split the macro's argument in two.
Q_DECLARE_METATYPE(Members)

// What of a data file the form's editors would not take, without the editors.
class TestUnshownValues : public QObject
{
    Q_OBJECT

private slots:
    void namesWhatTheEditorsRefuse_data();
    void namesWhatTheEditorsRefuse();
    void oneShortLineEach();
    void lineFieldsHoldOneLine_data();
    void lineFieldsHoldOneLine();
};

void TestUnshownValues::namesWhatTheEditorsRefuse_data()
{
    QTest::addColumn<Members>("members");
    QTest::addColumn<QStringList>("named");
    QTest::newRow("options and dates as written") << Members{{"gender", "女 Female"},
                                                             {"lang_eng", "不懂 None"},
                                                             {"dob", "1990-02-28"},
                                                             {"available", "9999-12-31"}}
                                                  << QStringList();
    // An empty line field is accepted, though an empty combo or date below is not, and remarks may
    // hold the breaks that address may not.
    QTest::newRow("line and text fields take anything")
        << Members{{"name_cn", ""}, {"salary", "100.0"}, {"remarks", "\r\n[1, 2]\u2028"}} << QStringList();
    QTest::newRow("a line field on two lines") << Members{{"address", "Flat A\n12/F"}} << QStringList{"address"};
    QTest::newRow("an option's English word alone") << Members{{"gender", "Female"}} << QStringList{"gender"};
    QTest::newRow("an option in other case") << Members{{"marital", "已婚 married"}} << QStringList{"marital"};
    QTest::newRow("an option with spaces around it")
        << Members{{"edu_level", " 中学 Secondary"}} << QStringList{"edu_level"};
    QTest::newRow("empty or null in a combo") << Members{{"lang_canto", ""}} << QStringList{"lang_canto"};
    QTest::newRow("30 February") << Members{{"dob", "1990-02-30"}} << QStringList{"dob"};
    QTest::newRow("month 13") << Members{{"dob", "1990-13-01"}} << QStringList{"dob"};
    QTest::newRow("year 0") << Members{{"dob", "0000-01-01"}} << QStringList{"dob"};
    QTest::newRow("a date in another form") << Members{{"available", "04/01/2027"}} << QStringList{"available"};
    QTest::newRow("a date with a time") << Members{{"available", "2027-01-04T09:00"}} << QStringList{"available"};
    QTest::newRow("an empty date") << Members{{"dob", ""}} << QStringList{"dob"};
    QTest::newRow("a member the form lacks")
        << Members{{"nickname", "Ming"}, {"major", "Art"}} << QStringList{"nickname"};
    // The two form fields come first, sorted as on the form, then the unknown keys in the order
    // given, the empty key among them.
    QTest::newRow("fields in form order, then the rest as given")
        << Members{{"zz", "1"}, {"dob", "x"}, {"", "2"}, {"gender", "x"}} << QStringList{"gender", "dob", "zz", ""};
}

void TestUnshownValues::namesWhatTheEditorsRefuse()
{
    QFETCH(Members, members);
    QFETCH(QStringList, named);
    QStringList keys;
    for (const UnshownValue &v : unshownValues(members)) {
        keys << v.key;
        // The value must come back exactly as given, breaks included; flattening and shortening
        // are left to unshownValuesText.
        QVERIFY(members.contains({v.key, v.value}));
    }
    QCOMPARE(keys, named);
}

void TestUnshownValues::oneShortLineEach()
{
    // A known key shows its form label, an unknown one the key itself. An empty value shows as
    // （空）, a line break becomes a space, and 100 characters are cut to 40 plus an ellipsis.
    const QList<UnshownValue> few = unshownValues(
        {{"gender", "Female"}, {"dob", ""}, {"note", "first line\nsecond line"}, {"long", QString(100, 'x')}});
    QCOMPARE(unshownValuesText(few), QStringLiteral("性别 Gender：Female\n出生日期 Date of Birth：（空）\n"
                                                    "note：first line second line\nlong：")
                                         + QString(40, 'x') + QStringLiteral("…"));

    Members many;
    for (int i = 0; i < 12; ++i)
        many.append({QStringLiteral("extra%1").arg(i), QString::number(i)});
    // 12 entries with a limit of 10 give 10 lines and a last one counting the 2 left out, so 11.
    // The size check returns on failure, before the indexes below could run past the end.
    const QStringList lines = unshownValuesText(unshownValues(many), 10).split('\n');
    QCOMPARE(lines.size(), 11);
    QCOMPARE(lines[9], QStringLiteral("extra9：9"));
    QCOMPARE(lines[10], QStringLiteral("……另有 2 项"));
}

void TestUnshownValues::lineFieldsHoldOneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("moved"); // where the cursor stands in line
    QTest::newRow("one line stays") << "Flat A, 12/F" << 3 << "Flat A, 12/F" << 3;
    // The run from index 7 to 13, seven characters, shrinks to one space, so a cursor behind it
    // moves back by six: 16 becomes 10, still between 12 and the slash.
    QTest::newRow("a run of breaks and the blanks around it: one space")
        << "Flat A, \r\n\r\n\t 12/F" << 16 << "Flat A, 12/F" << 10;
    QTest::newRow("CR alone, form feed, Unicode's separators") << "a\rb\fc\u2028d\u2029e" << 5 << "a b c d e" << 5;
    QTest::newRow("a cursor before the break stays") << "ab\ncd" << 1 << "ab cd" << 1;
    QTest::newRow("a cursor just after it") << "ab\n\ncd" << 4 << "ab cd" << 3;
    QTest::newRow("breaks at both ends") << "\nab\n" << 4 << " ab " << 4;
    QTest::newRow("the ideographic space is no blank here") << "甲\u3000\n乙" << 0 << "甲\u3000 乙" << 0;
}

void TestUnshownValues::lineFieldsHoldOneLine()
{
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QString, line);
    QFETCH(int, moved);
    int at = cursor;
    // The cursor is rewritten through the pointer, hence the copy; the call without a pointer must
    // give the same text.
    QCOMPARE(oneLine(text, &at), line);
    QCOMPARE(at, moved);
    QCOMPARE(oneLine(text), line);
}

QTEST_GUILESS_MAIN(TestUnshownValues)
#include "tst_unshownvalues.moc"
