/*
 * Data-driven Qt tests that pin, word for word, the two-language hints given for typed form
 * values, together with the reading of typed dates and the page a date calendar opens on. Apart
 * from one test with its cases inline, a test body fetches a row of input and expected result from
 * its _data function and makes a few exact comparisons. Check digits, full-width forms and
 * plausibility meet in hintOf, so some rows also settle which hints appear together and which stay
 * silent. Code that depends on the current day takes it as an argument, so the results do not
 * change with the clock.
 */
#include "form/hints.h"
#include "form/hkidcheck.h"

#include "form/fullwidth.h"
#include "form/plausibility.h"
#include "form/schema.h"
#include "form/typeddate.h"

#include <QtTest>

namespace {

// Decodes the literal as UTF-8, which the Chinese wording and the full-width input depend on. The
// name is also a string prefix in C++, but only directly before a quote; with the parenthesis
// between them, u8("...") is an ordinary call to this function.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// The fixed day that most rows count from. Moving it shifts the expected results: the last
// accepted graduation year is 2026 + 6 = 2032, and the youngest birth date without a hint is
// 2011-12-21.
const QDate TODAY(2026, 12, 21);

// The full-width hint's two wordings: for a value that passes once folded, and for any other.
QString mend(const QString &forms)
{
    // The argument is the whole list of forms, full-width ones first and their replacements after
    // the arrow, such as "（ ） → ( )". The sentence is spelt out here, so a change of wording in
    // the hint code must be made here too.
    return u8("请使用半角字符：%1 · Please use half-width characters").arg(forms);
}

QString holds(const QString &forms)
{
    return u8("含有全角字符，建议改用半角：%1 · Holds full-width characters; half-width ones are safer").arg(forms);
}

QString separators(const QString &typed, const QString &passing)
{
    // The two-argument arg() fills both places in one pass, so a percent sign in the typed text
    // could not be taken for a placeholder. The typed text is shown unchanged beside a form that
    // passes.
    return u8("请去掉空格和连字符：%1 → %2 · Please remove spaces and hyphens").arg(typed, passing);
}

QString wideSeparators(const QString &typed, const QString &passing)
{
    return u8("请使用半角字符，并去掉空格和连字符：%1 → %2 · Please use half-width characters and remove spaces and "
              "hyphens")
        .arg(typed, passing);
}

} // namespace

// Hints beside the shape checks, never a refusal: the identity card's check
// digit, full-width forms, a phone number's separators, unlikely dates and years;
// and the dates typed whole.
class TestHints : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests and pairs a function with its rows by name:
    // checkDigit gets the rows of checkDigit_data. Renaming one without the other breaks the pair,
    // and QFETCH then finds no data.
    void checkDigit_data();
    void checkDigit();
    void hintOnlyForTheIdentityCard();
    void fullWidthHint_data();
    void fullWidthHint();
    void plausibility_data();
    void plausibility();
    void dobQuestion_data();
    void dobQuestion();
    void calendarPage_data();
    void calendarPage();
    void typedDate_data();
    void typedDate();
};

// The sum behind the expected digits, for A123456: a single letter is preceded by a blank worth
// 36, and A is 10, so 36×9 + 10×8 + 1×7 + 2×6 + 3×5 + 4×4 + 5×3 + 6×2 = 481. That leaves 8 when
// divided by 11, and 11 − 8 = 3.
void TestHints::checkDigit_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("differs");

    // Expected digits worked out by hand from the weights 9 ... 2.
    QTest::newRow("example from the message") << "A123456(3)" << false;
    QTest::newRow("lower case") << "a123456(3)" << false;
    // With two letters the first takes the place of the blank: 10×9 + 11×8 + 193 for the digits =
    // 371, which leaves 8 and gives 3.
    QTest::newRow("two letters") << "AB987654(3)" << false;
    // Shows that both letters count. With C and A the sum is 285, which leaves 10 and gives 1; C
    // alone after a blank would give 517 = 47×11 and so 0.
    QTest::newRow("two letters, not the first's digit") << "CA182361(1)" << false;
    QTest::newRow("two letters, Z and X") << "WX123456(9)" << false;
    // The sum is 749, which leaves 1, and 11 − 1 = 10 does not fit in one digit, so it is written
    // A.
    QTest::newRow("ten written as A") << "Z683365(A)" << false;
    QTest::newRow("ten written as lower-case a") << "g123456(a)" << false;
    // The sum is 324 + 20×8 = 484 = 44×11. With remainder 0, 11 − 0 would be 11, so the digit is 0
    // instead.
    QTest::newRow("sum a multiple of eleven gives 0") << "K000000(0)" << false;
    QTest::newRow("full-width digits count by value") << QString::fromUtf8("B１０００２２(0)") << false;
    // These mathematical digits take two UTF-16 units each in a QString. Code that walks the value
    // one QChar at a time would miss them; the row with the wrong check below proves they are
    // really added up and not just skipped as a shape that fails.
    QTest::newRow("digits beyond the BMP count by value") << QString::fromUtf8("A𝟏𝟐𝟑𝟒𝟓𝟔(3)") << false;
    QTest::newRow("digits beyond the BMP, wrong check") << QString::fromUtf8("A𝟏𝟐𝟑𝟒𝟓𝟔(4)") << true;
    // The full case mapping makes two letters of one ß, as the shape check reads it.
    QTest::newRow("sharp s read as SS") << QString::fromUtf8("ß123456(8)") << false;

    // One row for each other character that can stand in the parentheses, so 3 is shown to be the
    // only one accepted for A123456. The character is part of the row's name, which keeps the
    // names distinct in the test report.
    for (const char digit : QByteArray("012456789A")) {
        if (digit != '3')
            QTest::addRow("A123456(%c)", digit) << QStringLiteral("A123456(%1)").arg(QLatin1Char(digit)) << true;
    }
    // Swapping the letters changes the sum because their weights differ: 11×9 + 10×8 + 193 = 372
    // leaves 9 and gives 2, not 3.
    QTest::newRow("two letters swapped") << "BA987654(3)" << true;
    QTest::newRow("one digit changed") << "A123457(3)" << true;
    QTest::newRow("A where 0 belongs") << "K000000(A)" << true;

    // Without the card's shape there is no check digit to compare.
    QTest::newRow("no parentheses") << "A1234564" << false;
    // The only letter that can be a check digit is A, so B fails the shape and false here means
    // "nothing to compare", not "the digit is right".
    QTest::newRow("B in parentheses") << "A123456(B)" << false;
    QTest::newRow("three letters") << "ABC123456(3)" << false;
    QTest::newRow("empty") << "" << false;
}

void TestHints::checkDigit()
{
    QFETCH(QString, value);
    QFETCH(bool, differs);
    QCOMPARE(hkidCheckDigitDiffers(value), differs);
}

void TestHints::hintOnlyForTheIdentityCard()
{
    // The same value is tried under two keys, which shows that the key and not the look of the
    // value selects the check. The last argument says that the value is the applicant's;
    // plausibility() covers the case where it is not.
    QCOMPARE(hintOf(QStringLiteral("hkid"), QStringLiteral("A123456(4)"), TODAY, true),
             QString::fromUtf8(HKID_CHECK_DIGIT_HINT));
    QCOMPARE(hintOf(QStringLiteral("hkid"), QStringLiteral("A123456(3)"), TODAY, true), QString());
    QCOMPARE(hintOf(QStringLiteral("remarks"), QStringLiteral("A123456(4)"), TODAY, true), QString());
    // Two hints for one value, one a line.
    QCOMPARE(hintOf(QStringLiteral("hkid"), u8("A１２３４５６(4)"), TODAY, true),
             QString::fromUtf8(HKID_CHECK_DIGIT_HINT) + '\n' + holds(u8("１ ２ ３ ４ ５ ６ → 1 2 3 4 5 6")));
}

// The expected hint depends on three readings of the value: as typed, with full-width forms
// folded, and, for a phone number, also without separators. Forms are listed once each, in the
// order they first appear, so the rows are sensitive to order as well as to wording.
void TestHints::fullWidthHint_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("hint");

    // As a Chinese input method types them: every full-width form is named.
    QTest::newRow("identity card, full-width brackets") << "hkid" << u8("A123456（3）") << mend(u8("（ ） → ( )"));
    QTest::newRow("identity card, full-width letter") << "hkid" << u8("Ａ123456(3)") << mend(u8("Ａ → A"));
    QTest::newRow("identity card, every character full-width")
        << "hkid" << u8("Ａ１２３４５６（３）") << mend(u8("Ａ １ ２ ３ ４ ５ ６ （ ） → A 1 2 3 4 5 6 ( )"));
    QTest::newRow("identity card, lower case, the digits named once")
        << "hkid" << u8("ａ１２３４５６（３）") << mend(u8("ａ １ ２ ３ ４ ５ ６ （ ） → a 1 2 3 4 5 6 ( )"));
    // Only the brackets are named, although 4 is the wrong digit: with full-width brackets the
    // value lacks the card's shape, so there is no check digit to compare yet. With ASCII brackets
    // and full-width digits, as in hintOnlyForTheIdentityCard, both hints appear.
    QTest::newRow("identity card, wrong check digit in full-width brackets")
        << "hkid" << u8("A123456（4）") << mend(u8("（ ） → ( )"));
    QTest::newRow("phone, full-width plus") << "phone" << u8("＋85291234567") << mend(u8("＋ → +"));
    // Folding alone gives +852-91234567, which passes with its hyphen after the prefix, so the
    // hint names the forms and does not ask for separators to be removed.
    QTest::newRow("phone, full-width plus and minus") << "phone" << u8("＋852－91234567") << mend(u8("＋ － → + -"));
    // The ideographic space is not named among the forms, yet the value counts as passing once the
    // plus is folded.
    QTest::newRow("phone, ideographic space beside a full-width plus")
        << "phone" << u8("＋852　91234567") << mend(u8("＋ → +"));
    QTest::newRow("phone, every digit full-width")
        << "phone" << u8("９１２３４５６７") << mend(u8("９ １ ２ ３ ４ ５ ６ ７ → 9 1 2 3 4 5 6 7"));
    QTest::newRow("e-mail, full-width at") << "email" << u8("chan＠example.hk") << mend(u8("＠ → @"));
    QTest::newRow("e-mail, full-width dot") << "email" << u8("chan@example．hk") << mend(u8("． → ."));
    // The second a, e and h are left out of the list, since each form is named only at its first
    // appearance.
    QTest::newRow("e-mail, all full-width")
        << "email" << u8("ｃｈａｎ＠ｅｘａｍｐｌｅ．ｈｋ")
        << mend(u8("ｃ ｈ ａ ｎ ＠ ｅ ｘ ｍ ｐ ｌ ． ｋ → c h a n @ e x m p l . k"));

    // Accepted as they are, or failing for more than their forms: still named.
    QTest::newRow("phone, full-width digits after the first pass")
        << "phone" << u8("9１２３４５６７") << holds(u8("１ ２ ３ ４ ５ ６ ７ → 1 2 3 4 5 6 7"));
    QTest::newRow("identity card, full-width digits pass")
        << "hkid" << u8("A１２３４５６(3)") << holds(u8("１ ２ ３ ４ ５ ６ → 1 2 3 4 5 6"));
    QTest::newRow("e-mail, full-width letters pass")
        << "email" << u8("ａ@ｂ.ｃｏｍ") << holds(u8("ａ ｂ ｃ ｏ ｍ → a b c o m"));
    QTest::newRow("year of graduation in full-width digits")
        << "grad_year" << u8("２０１４") << holds(u8("２ ０ １ ４ → 2 0 1 4"));
    QTest::newRow("phone starting with 1, full-width plus") << "phone" << u8("＋852 12345678") << holds(u8("＋ → +"));
    // Folding the brackets gives A123456(B), which still fails, so the hint may not promise that
    // half-width characters are enough and takes the other wording.
    QTest::newRow("identity card, B in full-width brackets")
        << "hkid" << u8("A123456（B）") << holds(u8("（ ） → ( )"));
    QTest::newRow("e-mail without a dot, full-width at") << "email" << u8("chan＠example") << holds(u8("＠ → @"));

    // Spaces and hyphens in a phone number, the way people write them, with
    // full-width forms folded into the same hint.
    QTest::newRow("phone, space inside") << "phone"
                                         << "9123 4567" << separators("9123 4567", "91234567");
    QTest::newRow("phone, hyphen inside") << "phone"
                                          << "9123-4567" << separators("9123-4567", "91234567");
    // Once a separator has to go, all of them go from the suggested number, even the space after
    // the prefix, which would pass if it stood alone as in "+852 91234567".
    QTest::newRow("phone, prefix and spaces") << "phone"
                                              << "+852 9123 4567" << separators("+852 9123 4567", "+85291234567");
    QTest::newRow("phone, prefix, hyphen and space")
        << "phone"
        << "+852-9123 4567" << separators("+852-9123 4567", "+85291234567");
    QTest::newRow("phone, full-width digits and a space")
        << "phone" << u8("９１２３ ４５６７") << wideSeparators(u8("９１２３ ４５６７"), "91234567");
    QTest::newRow("phone, full-width digits and an ideographic space")
        << "phone" << u8("９１２３　４５６７") << wideSeparators(u8("９１２３　４５６７"), "91234567");
    // Folding gives 9123-4567, which still fails on its hyphen, so one hint asks for both changes
    // and shows only the final number.
    QTest::newRow("phone, full-width hyphen")
        << "phone" << u8("9123－4567") << wideSeparators(u8("9123－4567"), "91234567");

    // Nothing to say.
    QTest::newRow("identity card as it should be") << "hkid"
                                                   << "A123456(3)"
                                                   << "";
    QTest::newRow("phone with a space after the prefix passes") << "phone"
                                                                << "+852 91234567"
                                                                << "";
    // The separators hint appears only if removing them leads to a number that passes. Here
    // 9123456 has seven digits, so the hint would send the applicant to another failure.
    QTest::newRow("phone with spaces, too short even without them") << "phone"
                                                                    << "9123 456"
                                                                    << "";
    QTest::newRow("phone with spaces, first digit 1") << "phone"
                                                      << "1234 5678"
                                                      << "";
    QTest::newRow("e-mail with an ideographic space") << "email" << u8("chan　@example.hk") << "";
    // A circled 9 has a digit value in Unicode but is not a full-width form, so folding must not
    // turn it into 9.
    QTest::newRow("circled digits are no full-width forms") << "phone" << u8("⑨1234567") << "";
    QTest::newRow("empty required field") << "hkid"
                                          << ""
                                          << "";
    QTest::newRow("field without a check") << "remarks" << u8("（３）") << "";
    // Full-width brackets are normal in a Chinese name, so this field must stay without the hint
    // even though the same characters are named for the identity card.
    QTest::newRow("Chinese name with full-width brackets") << "name_cn" << u8("陈大文（小文）") << "";
}

void TestHints::fullWidthHint()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, hint);
    // QString compares null and empty as equal, so an expected "" matches whichever of the two
    // hintOf returns.
    QCOMPARE(hintOf(key, value, TODAY, true), hint);
}

// Most rows come in pairs on either side of a limit, so an off-by-one comparison fails one of
// them. Values here must hold no full-width forms: plausibility() expects hintOf to return exactly
// the plausibility hint, and a second hint would add a line.
void TestHints::plausibility_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("hint");

    const QString future
        = u8("出生日期是今天或以后的日期，请核对 · The date of birth is today or later; please check it");
    const QString young
        = u8("按此出生日期未满 15 岁，请核对 · By this date of birth you are under 15; please check it");
    const QString old
        = u8("按此出生日期已超过 100 岁，请核对 · By this date of birth you are over 100; please check it");
    const QString past = u8("可到职日期早于今天，请核对 · The date available is before today; please check it");
    const QString year
        = u8("毕业年份应为 1950 至 2032 年之间的四位数字 · The year of graduation should be a four-digit "
             "year from 1950 to 2032");

    // Today itself already counts as a doubtful birth date, not only later days.
    QTest::newRow("birth today, the editor's first date") << "dob"
                                                          << "2026-12-21" << TODAY << future;
    QTest::newRow("birth next year") << "dob"
                                     << "2027-01-01" << TODAY << future;
    QTest::newRow("birth yesterday") << "dob"
                                     << "2026-12-20" << TODAY << young;
    // Born 2011-12-22, the applicant turns 15 on 2026-12-22, one day after TODAY; the row after
    // this one is born a day earlier and is old enough.
    QTest::newRow("fifteen tomorrow") << "dob"
                                      << "2011-12-22" << TODAY << young;
    QTest::newRow("fifteen today") << "dob"
                                   << "2011-12-21" << TODAY << "";
    QTest::newRow("a hundred today") << "dob"
                                     << "1926-12-21" << TODAY << "";
    // Exactly 100 years is still accepted; the hint starts one day beyond it.
    QTest::newRow("a hundred yesterday") << "dob"
                                         << "1926-12-20" << TODAY << old;
    QTest::newRow("a year typed wrong") << "dob"
                                        << "1234-05-06" << TODAY << old;
    QTest::newRow("an ordinary birth date") << "dob"
                                            << "1990-05-17" << TODAY << "";
    // Adding 15 years to this birth date with QDate::addYears would give 28 February 2023 and fail
    // the row. Taking 15 years from today gives 2008-02-28, a day before the birth, which matches
    // the expected result.
    QTest::newRow("born on 29 February, not 15 on the 28th") << "dob"
                                                             << "2008-02-29" << QDate(2023, 2, 28) << young;
    QTest::newRow("born on 29 February, 15 on 1 March") << "dob"
                                                        << "2008-02-29" << QDate(2023, 3, 1) << "";

    QTest::newRow("available today") << "available"
                                     << "2026-12-21" << TODAY << "";
    QTest::newRow("available yesterday") << "available"
                                         << "2026-12-20" << TODAY << past;
    QTest::newRow("available next month") << "available"
                                          << "2027-01-04" << TODAY << "";

    QTest::newRow("graduated 2014") << "grad_year"
                                    << "2014" << TODAY << "";
    QTest::newRow("the earliest year") << "grad_year"
                                       << "1950" << TODAY << "";
    QTest::newRow("before the earliest") << "grad_year"
                                         << "1949" << TODAY << year;
    QTest::newRow("six years ahead") << "grad_year"
                                     << "2032" << TODAY << "";
    QTest::newRow("seven years ahead") << "grad_year"
                                       << "2033" << TODAY << year;
    // The upper limit is the year of today plus 6: 2027 gives 2033, so 2034 is out of range and
    // the wording must show the new limit.
    QTest::newRow("the range follows today")
        << "grad_year"
        << "2034" << QDate(2027, 1, 1)
        << u8("毕业年份应为 1950 至 2033 年之间的四位数字 · The year of graduation should be a four-digit year "
              "from 1950 to 2033");
    QTest::newRow("two digits") << "grad_year"
                                << "14" << TODAY << year;
    QTest::newRow("five digits") << "grad_year"
                                 << "20140" << TODAY << year;
    QTest::newRow("a year with its character") << "grad_year" << u8("2014年") << TODAY << year;
    QTest::newRow("a year in Chinese numerals") << "grad_year" << u8("二零一四") << TODAY << year;
    // Being a decimal digit in Unicode is not enough here, whereas the full-width ２０１４ in
    // fullWidthHint_data gets only the hint about its forms and none about the range.
    QTest::newRow("Arabic-Indic digits") << "grad_year" << u8("٢٠١٤") << TODAY << year;
    QTest::newRow("no year given") << "grad_year"
                                   << "" << TODAY << "";

    QTest::newRow("a date in a field without the check") << "remarks"
                                                         << "1234-05-06" << TODAY << "";
}

void TestHints::plausibility()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QDate, today);
    QFETCH(QString, hint);
    QCOMPARE(plausibilityHint(key, value, today), hint);
    // Only a hint, in the same place as the others, and only once the value is the applicant's.
    QCOMPARE(hintOf(key, value, today, true), hint);
    // The same doubtful value gives no hint at all while it is not yet the applicant's, for
    // example a date the editor has filled in by itself.
    QCOMPARE(hintOf(key, value, today, false), QString());
}

// Separates two results: doubt is what is odd about the date, asks is whether to raise it. A date
// that equals the accepted one is not asked about again, but its doubt remains.
void TestHints::dobQuestion_data()
{
    QTest::addColumn<QString>("dob");
    QTest::addColumn<QString>("accepted");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<QString>("doubt");

    QTest::newRow("today, a new form's") << "2026-12-21"
                                         << "" << true << "The date of birth is today or later";
    QTest::newRow("tomorrow") << "2026-12-22"
                              << "" << true << "The date of birth is today or later";
    QTest::newRow("under 15") << "2020-01-01"
                              << "" << true << "By this date of birth you are under 15";
    QTest::newRow("over 100") << "1900-01-01"
                              << "" << true << "By this date of birth you are over 100";
    QTest::newRow("an adult's") << "1985-12-25"
                                << "" << false << "";
    QTest::newRow("let stand before") << "2020-01-01"
                                      << "2020-01-01" << false << "By this date of birth you are under 15";
    // Acceptance holds for one exact date. Changing the birth date by a single day brings the
    // question back, though the doubt is the same.
    QTest::newRow("another date let stand") << "2020-01-02"
                                            << "2020-01-01" << true << "By this date of birth you are under 15";
}

void TestHints::dobQuestion()
{
    QFETCH(QString, dob);
    QFETCH(QString, accepted);
    QFETCH(bool, asks);
    QFETCH(QString, doubt);
    QCOMPARE(mustAskAboutDob(dob, accepted, TODAY), asks);
    const Doubt found = dobDoubt(QDate::fromString(dob, DATE_FORMAT), TODAY);
    QCOMPARE(found.en, doubt);
    // Both languages must be filled or both empty, so a doubt cannot appear in English only or in
    // Chinese only.
    QCOMPARE(found.zh.isEmpty(), doubt.isEmpty());
}

void TestHints::calendarPage_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<QDate>("page");

    // A birth date that still equals today is treated as not chosen, and the calendar opens 30
    // years back, 2026 − 30 = 1996. A chosen date opens on itself, and the date available keeps
    // today.
    QTest::newRow("date of birth still today") << "dob" << TODAY << QDate(1996, 12, 21);
    QTest::newRow("date of birth chosen") << "dob" << QDate(2020, 5, 1) << QDate(2020, 5, 1);
    QTest::newRow("date available today") << "available" << TODAY << TODAY;
}

void TestHints::calendarPage()
{
    QFETCH(QString, key);
    QFETCH(QDate, shown);
    QFETCH(QDate, page);
    // The leading :: is needed because this test has the same name as the function it calls;
    // without it the name would find the member, which takes no arguments.
    QCOMPARE(::calendarPage(key, shown, TODAY), page);
}

// The date column holds what the text reads as, with a null QDate for text that is refused. The
// whole column tells whether typing is complete, which is a separate matter: 30 February is whole
// and still no date.
void TestHints::typedDate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("whole");

    const QDate christmas(1985, 12, 25);
    QTest::newRow("year first, hyphens") << "1985-12-25" << christmas << true;
    QTest::newRow("year first, slashes") << "1985/12/25" << christmas << true;
    QTest::newRow("day first") << "25/12/1985" << christmas << true;
    // Readable but not whole, because another digit could follow the day. Day first, as in
    // 5/6/1985, the text ends in a four-digit year, so it is whole even with one-digit parts.
    QTest::newRow("one-digit month and day") << "1985-6-5" << QDate(1985, 6, 5) << false;
    QTest::newRow("one-digit day and month, day first") << "5/6/1985" << QDate(1985, 6, 5) << true;
    QTest::newRow("both parts 12 or less, day first as in Hong Kong") << "05/06/1985" << QDate(1985, 6, 5) << true;
    QTest::newRow("full-width, as an input method types it") << u8("１９８５－１２－２５") << christmas << true;
    QTest::newRow("spaces around") << " 1985-12-25 " << christmas << true;
    QTest::newRow("29 February in a leap year") << "2000-02-29" << QDate(2000, 2, 29) << true;

    // There is no fallback to month first: 25 would be the month, so the text is refused, not
    // reinterpreted.
    QTest::newRow("month first, year last") << "12/25/1985" << QDate() << true;
    QTest::newRow("two-digit year") << "25/12/85" << QDate() << false;
    QTest::newRow("two-digit year first") << "85-12-25" << QDate() << false;
    // Slashes are accepted in either order, hyphens only with the year first.
    QTest::newRow("hyphens, day first") << "25-12-1985" << QDate() << true;
    QTest::newRow("mixed separators") << "1985-12/25" << QDate() << true;
    QTest::newRow("year and month only") << "1985-12" << QDate() << false;
    QTest::newRow("no separators") << "19851225" << QDate() << false;
    QTest::newRow("30 February") << "1985-02-30" << QDate() << true;
    QTest::newRow("29 February in a common year") << "29/02/1985" << QDate() << true;
    QTest::newRow("month 13") << "1985-13-01" << QDate() << true;
    QTest::newRow("day 0") << "1985-12-00" << QDate() << true;
    // QDate has no year 0, so the text is complete but gives no valid date.
    QTest::newRow("year 0") << "0000-12-25" << QDate() << true;
    QTest::newRow("empty") << "" << QDate() << false;
}

void TestHints::typedDate()
{
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    QFETCH(bool, whole);
    QCOMPARE(readTypedDate(typed), date);
    // The text is trimmed before this call, while readTypedDate gets it as typed and has to cope
    // with the surrounding spaces itself.
    QCOMPARE(typedDateIsWhole(typed.trimmed()), whole);
    // A date is whole at its last digit, not one before it.
    if (whole && date.isValid())
        QVERIFY(!typedDateIsWhole(typed.trimmed().chopped(1)));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestHints)
#include "tst_hints.moc"
