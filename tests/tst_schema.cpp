/*
 * Pins the form's table of fields and groups to fixed expectations, so that an accidental change
 * to a key, a label, an order or a choice fails a test. The tests only read the shared tables
 * ALL_FIELDS and GROUPS, so they do not depend on each other or on the order they run in. A
 * deliberate change to the form has to be made here as well.
 */
#include "form/schema.h"

#include <QSet>
#include <QtTest>

class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    void orderAndTotals();
    void requiredFieldsAreTheSixLineFields();
    void exactTexts_data();
    void exactTexts();
    void groupTitles();
    void comboOptions();
};

void TestSchema::orderAndTotals()
{
    QStringList keys;
    QSet<QString> unique;
    for (const FieldSpec &f : ALL_FIELDS) {
        keys << f.key;
        unique << f.key;
    }
    QCOMPARE(keys.size(), 26);
    // The set drops repeats and the list does not, so equal sizes prove that no key occurs twice.
    QCOMPARE(unique.size(), 26);
    QCOMPARE(keys.mid(0, 4), QStringList({"position", "salary", "available", "name_cn"}));
    // With 26 keys, everything from index 23 on is the last three.
    QCOMPARE(keys.mid(23), QStringList({"lang_mandarin", "skills", "remarks"}));

    QHash<QString, int> kinds;
    for (const FieldSpec &f : ALL_FIELDS)
        ++kinds[fieldKindName(f.ftype)];
    // The four counts add up to 26, which leaves no room for a field of another kind.
    QCOMPARE(kinds["line"], 15);
    QCOMPARE(kinds["text"], 3);
    QCOMPARE(kinds["combo"], 6);
    QCOMPARE(kinds["date"], 2);

    // Lower-case words joined by single underscores: name_cn passes, while a digit, a capital, a
    // doubled underscore or one at either end fails.
    QRegularExpression keyShape("^[a-z]+(_[a-z]+)*$");
    for (const FieldSpec &f : ALL_FIELDS) {
        QVERIFY2(keyShape.match(f.key).hasMatch(), qPrintable(f.key));
        // Works both ways: a combo must offer options, and a field of another kind must have none.
        QCOMPARE(f.opts.isEmpty(), f.ftype != FieldKind::Combo);
    }
}

void TestSchema::requiredFieldsAreTheSixLineFields()
{
    QStringList required;
    for (const FieldSpec &f : ALL_FIELDS) {
        if (f.req) {
            required << f.key;
            QCOMPARE(f.ftype, FieldKind::Line);
        }
    }
    // Compares the order too, which is that of ALL_FIELDS.
    QCOMPARE(required, QStringList({"position", "name_cn", "name_en", "hkid", "phone", "email"}));
}

void TestSchema::exactTexts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("zh");
    QTest::addColumn<QString>("en");
    QTest::newRow("ascii parentheses after one space")
        << "salary" << QString::fromUtf8("期望月薪 (HKD)") << "Expected Salary";
    QTest::newRow("spaced slash") << "skills" << QString::fromUtf8("技能 / 证书") << "Skills / Certificates";
    QTest::newRow("hkid") << "hkid" << QString::fromUtf8("香港身份证号码") << "HKID No.";
    QTest::newRow("position") << "position" << QString::fromUtf8("申请职位") << "Position Applied";
    QTest::newRow("job title") << "job_title" << QString::fromUtf8("职位") << "Position";
}

void TestSchema::exactTexts()
{
    QFETCH(QString, key);
    QFETCH(QString, zh);
    QFETCH(QString, en);
    auto it = std::find_if(ALL_FIELDS.begin(), ALL_FIELDS.end(), [&](const FieldSpec &f) { return f.key == key; });
    // Must come before the iterator is used, as an unknown key leaves it at the end.
    QVERIFY(it != ALL_FIELDS.end());
    QCOMPARE(it->zh, zh);
    QCOMPARE(it->en, en);
}

void TestSchema::groupTitles()
{
    QStringList titles;
    for (const FieldGroup &g : GROUPS)
        titles << g.title;
    QCOMPARE(titles, QStringList({
                         QString::fromUtf8("申请职位 \u00b7 Job Applied For"),
                         QString::fromUtf8("个人资料 \u00b7 Personal Particulars"),
                         QString::fromUtf8("联络方式 \u00b7 Contact"),
                         QString::fromUtf8("教育背景 \u00b7 Education"),
                         QString::fromUtf8("工作经验 \u00b7 Work Experience"),
                         QString::fromUtf8("语言能力 \u00b7 Languages"),
                         QString::fromUtf8("其他 \u00b7 Others"),
                     }));
    int languageGroups = 0;
    for (const QString &t : titles) {
        QVERIFY(t.contains(QStringLiteral(" \u00b7 ")));
        // Adds 1 for each title that starts with the prefix. The total must be exactly 1, so that
        // the prefix singles out one group.
        languageGroups += t.startsWith(QString::fromUtf8(LANGUAGES_TITLE_PREFIX));
    }
    QCOMPARE(languageGroups, 1);
}

void TestSchema::comboOptions()
{
    const QStringList levels = {QString::fromUtf8("流利 Fluent"), QString::fromUtf8("良好 Good"),
                                QString::fromUtf8("一般 Fair"), QString::fromUtf8("不懂 None")};
    QHash<QString, QStringList> opts;
    for (const FieldSpec &f : ALL_FIELDS)
        if (f.ftype == FieldKind::Combo)
            opts[f.key] = f.opts;
    // A key used twice would overwrite its entry and lower this count.
    QCOMPARE(opts.size(), 6);
    QCOMPARE(opts["gender"], QStringList({QString::fromUtf8("男 Male"), QString::fromUtf8("女 Female")}));
    QCOMPARE(opts["marital"], QStringList({QString::fromUtf8("单身 Single"), QString::fromUtf8("已婚 Married")}));
    QCOMPARE(opts["edu_level"].size(), 6);
    QCOMPARE(opts["edu_level"].first(), QString::fromUtf8("中学 Secondary"));
    QCOMPARE(opts["edu_level"].last(), QString::fromUtf8("博士 Doctorate"));
    // The three languages must share the same levels in the same order.
    for (const char *key : {"lang_canto", "lang_eng", "lang_mandarin"})
        QCOMPARE(opts[key], levels);
    QCOMPARE(fieldKindName(FieldKind::Combo), QStringLiteral("combo"));
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
