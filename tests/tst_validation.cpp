/*
 * Pins down which phone numbers, identity card numbers and e-mail addresses the form accepts, and
 * which messages validateForm gives for a whole form. The format tests call the three checks
 * directly, first on chosen values and then with a sweep of characters through single positions.
 * Tests of altered forms start from validForm, change fields and go through validate, which gives
 * validateForm a function that looks values up by key. ALL_FIELDS supplies the expected order and
 * tells required fields from optional ones. The last test asks mayStillPass whether an unfinished
 * value could still become valid.
 */
#include "form/schema.h"
#include "form/validation.h"

#include <QtTest>

#include <algorithm>

class TestValidation : public QObject
{
    Q_OBJECT

private slots:
    void phone_data();
    void phone();
    void hkid_data();
    void hkid();
    void email_data();
    void email();
    void characterClasses_data();
    void characterClasses();

    void emptyFormNamesTheSixRequiredFields();
    void oneFieldChanged_data();
    void oneFieldChanged();
    void messagesComeInFormOrder_data();
    void messagesComeInFormOrder();
    void optionalFieldsAreNeverReported();
    void readsEveryFieldInFormOrder();
    void whatTypingMoreCouldMend_data();
    void whatTypingMoreCouldMend();
};

namespace {

// The parenthesis keeps this a call: written directly before a quote, u8 would be the language's
// own literal prefix and not give a QString.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// A form that passes validation; rows change one field of it.
QHash<QString, QString> validForm()
{
    return {
        {"position", "Clerk"},  {"name_cn", u8("陈大文")}, {"name_en", "Chan Tai Man"},
        {"hkid", "A123456(3)"}, {"phone", "91234567"},     {"email", "tm.chan@example.com"},
    };
}

QStringList validate(const QHash<QString, QString> &values)
{
    // QHash::value gives an empty string for an absent key, so a field left out and one left blank
    // count alike.
    return validateForm([&](const QString &key) { return values.value(key); });
}

using Check = bool (*)(const QString &);
using FieldValues = QHash<QString, QString>;

enum CharClass { WordChar, Digit, Space };

// Says by Qt's tables what characterClasses expects at a pattern position. WordChar takes in
// number characters beyond the decimal digits, so ² is a word character but no Digit.
bool inClass(CharClass cls, QChar c)
{
    switch (cls) {
    case WordChar:
        return c.isLetterOrNumber() || c == QLatin1Char('_');
    case Digit:
        return c.category() == QChar::Number_DecimalDigit;
    case Space:
        return c.isSpace();
    }
    return false;
}

} // namespace

// Needed to use these types as test columns. FieldValues has an alias because the comma in
// QHash<QString, QString> would split the macro argument.
Q_DECLARE_METATYPE(Check)
Q_DECLARE_METATYPE(CharClass)
Q_DECLARE_METATYPE(FieldValues)

void TestValidation::phone_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("valid");

    QTest::newRow("example from the message") << "91234567" << true;
    QTest::newRow("prefix") << "+85291234567" << true;
    QTest::newRow("prefix, space") << "+852 91234567" << true;
    QTest::newRow("prefix, hyphen") << "+852-91234567" << true;
    QTest::newRow("prefix, tab") << "+852\t91234567" << true;
    QTest::newRow("prefix, ideographic space") << u8("+852\u300091234567") << true;
    // Adding the string to the char puts the digit in front, giving 01234567 to 91234567; 0 and 1
    // must fail, 2 to 9 pass.
    for (char first = '0'; first <= '9'; ++first)
        QTest::addRow("first digit %c", first) << first + QStringLiteral("1234567") << (first >= '2');

    QTest::newRow("space inside the digits") << "9123 4567" << false;
    QTest::newRow("nine digits") << "912345678" << false;
    QTest::newRow("seven digits") << "9123456" << false;
    QTest::newRow("prefix without plus") << "85291234567" << false;
    QTest::newRow("two spaces after prefix") << "+852  91234567" << false;
    QTest::newRow("space and hyphen after prefix") << "+852 -91234567" << false;
    QTest::newRow("other country code") << "+86391234567" << false;
    QTest::newRow("full-width plus") << u8("＋85291234567") << false;
    // A pattern that ends in $ would let this through, since $ also matches before a final line
    // feed; the check has to hold to the very end of the string.
    QTest::newRow("trailing line feed") << "91234567\n" << false;
    QTest::newRow("leading space") << " 91234567" << false;
    QTest::newRow("letters") << "9123456a" << false;

    QTest::newRow("full-width digits after the first") << u8("9１２３４５６７") << true;
    QTest::newRow("Arabic-Indic digits after the first") << u8("9١٢٣٤٥٦٧") << true;
    // This digit takes two UTF-16 units, so the string is 9 QChars long yet counts as 8 digits:
    // the check must count code points.
    QTest::newRow("astral digit (U+1D7CE)") << u8("9123456\U0001D7CE") << true;
    // The first digit must be an ASCII 2 to 9, while the seven after it may be decimal digits of
    // other scripts.
    QTest::newRow("full-width first digit") << u8("９1234567") << false;
}

void TestValidation::phone()
{
    QFETCH(QString, value);
    QFETCH(bool, valid);
    QCOMPARE(isValidHkPhone(value), valid);
}

void TestValidation::hkid_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("valid");

    QTest::newRow("example from the message") << "A123456(3)" << true;
    QTest::newRow("lower case") << "a123456(3)" << true;
    QTest::newRow("two letters") << "AB123456(3)" << true;
    // A123456 passes with 3 and with A alike, so the check looks at the shape and does not compute
    // the character in parentheses from the rest.
    QTest::newRow("A in parentheses") << "A123456(A)" << true;
    QTest::newRow("lower-case a in parentheses") << "a123456(a)" << true;
    QTest::newRow("full-width digits") << u8("A１２３４５６(3)") << true;
    // Only the full case mapping turns one ß into two letters.
    QTest::newRow("sharp s upper-cases to SS") << u8("ß123456(3)") << true;
    // Upper-cased this is SSA, one letter over the limit of two.
    QTest::newRow("sharp s and a letter make three") << u8("ßA123456(3)") << false;

    QTest::newRow("B in parentheses") << "A123456(B)" << false;
    QTest::newRow("no parentheses") << "A1234563" << false;
    QTest::newRow("three letters") << "ABC123456(3)" << false;
    QTest::newRow("no letter") << "123456(3)" << false;
    QTest::newRow("five digits") << "A12345(3)" << false;
    QTest::newRow("seven digits") << "A1234567(3)" << false;
    QTest::newRow("full-width parentheses") << u8("A123456（3）") << false;
    QTest::newRow("full-width letter") << u8("Ａ123456(3)") << false;
    QTest::newRow("full-width digit in parentheses") << u8("A123456(３)") << false;
    QTest::newRow("Greek capital letter") << u8("Α123456(3)") << false;
    QTest::newRow("space before parentheses") << "A123456 (3)" << false;
    QTest::newRow("trailing line feed") << "A123456(3)\n" << false;
}

void TestValidation::hkid()
{
    QFETCH(QString, value);
    QFETCH(bool, valid);
    QCOMPARE(isValidHkid(value), valid);
}

void TestValidation::email_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain") << "a@b.cd" << true;
    QTest::newRow("dots, plus and hyphens") << "first.last+tag@mail-host.example.hk" << true;
    QTest::newRow("several dots after the at") << "a@b.c.d" << true;
    // Behind the first dot after the at sign, dots are ordinary characters and may repeat;
    // directly after the at sign a dot fails, as a row below shows.
    QTest::newRow("two dots in a row after the first") << "a@b.c..d" << true;
    QTest::newRow("underscores") << "_a_@_b_._c_" << true;
    QTest::newRow("Chinese word characters") << u8("陈大文@例子.香港") << true;
    QTest::newRow("astral letter (U+20000)") << u8("\U00020000@b.c") << true;

    QTest::newRow("no dot after the at") << "a@bcd" << false;
    QTest::newRow("two at signs") << "a@b@c.d" << false;
    QTest::newRow("space") << "a b@c.d" << false;
    QTest::newRow("dot right after the at") << "a@.b.c" << false;
    QTest::newRow("nothing before the at") << "@b.c" << false;
    QTest::newRow("nothing after the dot") << "a@b." << false;
    QTest::newRow("plus after the at") << "a@b+c.d" << false;
    QTest::newRow("full-width at") << u8("a＠b.c") << false;
    QTest::newRow("ideographic full stop") << u8("a@b。c") << false;
    QTest::newRow("trailing line feed") << "a@b.c\n" << false;
}

void TestValidation::email()
{
    QFETCH(QString, value);
    QFETCH(bool, valid);
    QCOMPARE(isValidEmail(value), valid);
}

// Every character Qt knows is tried in each class position of the patterns,
// against Qt's own classification. Characters newer than Qt's Unicode tables
// are left out: the regular expression library may already know them.
void TestValidation::characterClasses_data()
{
    QTest::addColumn<Check>("check");
    QTest::addColumn<QString>("shape");
    QTest::addColumn<CharClass>("cls");
    QTest::addColumn<QString>("alsoAllowed");

    // Each shape is valid but for the one place marked %1, so the character put there decides the
    // result. The last column lists punctuation accepted besides the class.
    QTest::newRow("e-mail before the at") << &isValidEmail << "%1@b.c" << WordChar << ".+-";
    QTest::newRow("e-mail after the at") << &isValidEmail << "a@%1.c" << WordChar << "-";
    QTest::newRow("e-mail after the dot") << &isValidEmail << "a@b.%1" << WordChar << ".-";
    QTest::newRow("phone digit") << &isValidHkPhone << "9123456%1" << Digit << "";
    QTest::newRow("phone separator") << &isValidHkPhone << "+852%191234567" << Space << "-";
    QTest::newRow("identity card digit") << &isValidHkid << "A12345%1(3)" << Digit << "";
}

void TestValidation::characterClasses()
{
    QFETCH(Check, check);
    QFETCH(QString, shape);
    QFETCH(CharClass, cls);
    QFETCH(QString, alsoAllowed);
    QStringList wrong;
    // A QChar has 16 bits, so the sweep ends at U+FFFF; the astral rows of the phone and e-mail
    // tests try surrogate pairs. A lone surrogate is no character and is skipped.
    for (uint u = 0; u <= 0xFFFF; ++u) {
        const QChar c(u);
        if (c.isSurrogate() || c.unicodeVersion() == QChar::Unicode_Unassigned)
            continue;
        const bool expected = inClass(cls, c) || alsoAllowed.contains(c);
        // This uses replace because arg would read the marker in +852%191234567 as %19 and swallow
        // the first digit of the number. The copy keeps shape intact for the next round.
        if (check(QString(shape).replace(QLatin1String("%1"), c)) != expected)
            wrong << QStringLiteral("U+%1").arg(u, 4, 16, QLatin1Char('0'));
    }
    // Comparing the joined list with an empty string reports the mismatches in one failure,
    // written like U+00b2, instead of stopping at the first.
    QCOMPARE(wrong.join(QLatin1Char(' ')), QString());
}

void TestValidation::emptyFormNamesTheSixRequiredFields()
{
    QCOMPARE(validate({}), QStringList({
                               u8("申请职位（Position Applied）为必填项"),
                               u8("中文姓名（Name in Chinese）为必填项"),
                               u8("英文姓名（Name in English）为必填项"),
                               u8("香港身份证号码（HKID No.）为必填项"),
                               u8("联络电话（Contact No.）为必填项"),
                               u8("电邮地址（Email）为必填项"),
                           }));
}

void TestValidation::oneFieldChanged_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("messages");

    const QStringList none;
    // Writes back the value validForm already has, so this row shows that the unchanged form gives
    // no messages; the rows below rest on that.
    QTest::newRow("valid form") << "position"
                                << "Clerk" << none;
    QTest::newRow("bad e-mail") << "email"
                                << "a@b" << QStringList(u8("电邮地址格式不正确"));
    QTest::newRow("bad phone") << "phone"
                               << "1234567" << QStringList(u8("联络电话格式不正确（香港 8 位号码，如 91234567）"));
    QTest::newRow("bad identity card") << "hkid"
                                       << "A1234563" << QStringList(u8("香港身份证格式不正确（如 A123456(3)）"));
    QTest::newRow("phone number in the e-mail field") << "email"
                                                      << "91234567" << QStringList(u8("电邮地址格式不正确"));
    QTest::newRow("e-mail in the phone field")
        << "phone"
        << "a@b.cd" << QStringList(u8("联络电话格式不正确（香港 8 位号码，如 91234567）"));
    QTest::newRow("lower-case identity card") << "hkid"
                                              << "a123456(3)" << none;
    // An empty value gives the required message alone; the format check must not add a second one.
    QTest::newRow("empty e-mail is missing, not malformed") << "email"
                                                            << "" << QStringList(u8("电邮地址（Email）为必填项"));
    QTest::newRow("empty identity card") << "hkid"
                                         << "" << QStringList(u8("香港身份证号码（HKID No.）为必填项"));
    QTest::newRow("empty English name") << "name_en"
                                        << "" << QStringList(u8("英文姓名（Name in English）为必填项"));
}

void TestValidation::oneFieldChanged()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QStringList, messages);
    QHash<QString, QString> form = validForm();
    form[key] = value;
    QCOMPARE(validate(form), messages);
}

// Missing and malformed fields mixed: one list in form order, not grouped by kind.
void TestValidation::messagesComeInFormOrder_data()
{
    QTest::addColumn<FieldValues>("changes");
    QTest::addColumn<QStringList>("messages");
    // A hash keeps no order, so the order of the messages can come only from validateForm.
    QTest::newRow("missing field before malformed ones")
        << FieldValues({{"email", "no at sign"}, {"phone", "0000"}, {"hkid", "X"}, {"position", ""}})
        << QStringList({
               u8("申请职位（Position Applied）为必填项"),
               u8("香港身份证格式不正确（如 A123456(3)）"),
               u8("联络电话格式不正确（香港 8 位号码，如 91234567）"),
               u8("电邮地址格式不正确"),
           });
    QTest::newRow("malformed field before missing ones")
        << FieldValues({{"name_en", ""}, {"hkid", "X"}, {"phone", ""}, {"email", "a@b"}})
        << QStringList({
               u8("英文姓名（Name in English）为必填项"),
               u8("香港身份证格式不正确（如 A123456(3)）"),
               u8("联络电话（Contact No.）为必填项"),
               u8("电邮地址格式不正确"),
           });
}

void TestValidation::messagesComeInFormOrder()
{
    QFETCH(FieldValues, changes);
    QFETCH(QStringList, messages);
    QHash<QString, QString> form = validForm();
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        form[it.key()] = it.value();
    QCOMPARE(validate(form), messages);
}

void TestValidation::optionalFieldsAreNeverReported()
{
    QHash<QString, QString> form = validForm();
    int optional = 0;
    for (const FieldSpec &field : ALL_FIELDS) {
        if (!field.req) {
            // This text fits none of the three formats, so a format check applied to an optional
            // field would show up as a message.
            form[field.key] = "@@ not (an) e-mail, phone or A123456";
            ++optional;
        }
    }
    // Guards against a loop that matched nothing; a new optional field in ALL_FIELDS means raising
    // this number.
    QCOMPARE(optional, 20);
    QCOMPARE(validate(form), QStringList());

    // Then the other extreme: the same fields, present but empty, must not count as missing.
    for (const FieldSpec &field : ALL_FIELDS) {
        if (!field.req)
            form[field.key].clear();
    }
    QCOMPARE(validate(form), QStringList());
}

void TestValidation::readsEveryFieldInFormOrder()
{
    QStringList asked;
    // Answers with an empty string each time, so required fields fail from the start; the
    // comparison then proves that validateForm still asks for each field once, in order, optional
    // ones included, without stopping early.
    validateForm([&](const QString &key) {
        asked << key;
        return QString();
    });
    QStringList keys;
    for (const FieldSpec &field : ALL_FIELDS)
        keys << field.key;
    QCOMPARE(asked, keys);
}

void TestValidation::whatTypingMoreCouldMend_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("mayPass");

    QTest::newRow("phone, a first digit") << "phone"
                                          << "9" << true;
    QTest::newRow("phone, the area code begun") << "phone"
                                                << "+85" << true;
    QTest::newRow("phone, a letter") << "phone"
                                     << "9a" << false;
    QTest::newRow("phone, a first digit no number has") << "phone"
                                                        << "1" << false;
    // The first eight digits form a valid number, but typing more cannot take the ninth away.
    QTest::newRow("phone, a digit too many") << "phone"
                                             << "912345678" << false;
    QTest::newRow("e-mail, a name begun") << "email"
                                          << "ch" << true;
    QTest::newRow("e-mail, a space") << "email"
                                     << "ch an@" << false;
    QTest::newRow("identity card, lower case") << "hkid"
                                               << "a12" << true;
    QTest::newRow("identity card, a digit first") << "hkid"
                                                  << "1" << false;
    // A field without a format has nothing to fail, so even letters in salary may still pass.
    QTest::newRow("no format") << "salary"
                               << "abc" << true;
}

void TestValidation::whatTypingMoreCouldMend()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, mayPass);
    // A key not in ALL_FIELDS would leave field at the end iterator, which must not be
    // dereferenced, so each row above has to name a real form field.
    const auto field
        = std::find_if(ALL_FIELDS.cbegin(), ALL_FIELDS.cend(), [&](const FieldSpec &f) { return f.key == key; });
    QCOMPARE(mayStillPass(*field, value), mayPass);
}

// Runs on a QCoreApplication, enough since nothing here uses widgets. The moc output follows
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same unit.
QTEST_GUILESS_MAIN(TestValidation)
#include "tst_validation.moc"
