/*
 * Runs hkidCheckDigitDiffers() and hintOf() against tables of values. Each _data() slot fills
 * columns that the slot of the same name fetches by name, once per row. The digit rows call the
 * arithmetic directly; the hint rows pass a field key as well, so they also fix which fields get a
 * hint and which hint wins when two could apply. Nothing is kept between rows, so they can be
 * added or reordered freely.
 */
#include "form/hkidcheck.h"

#include "form/fullwidth.h"

#include <QtTest>

namespace {

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Hints beside the shape checks, never a refusal: the identity card's check
// digit, and full-width forms where they alone make a value fail.
class TestHkidCheck : public QObject
{
    Q_OBJECT

private slots:
    void checkDigit_data();
    void checkDigit();
    void hintOnlyForTheIdentityCard();
    void fullWidthHint_data();
    void fullWidthHint();
};

// For A123456(3) a blank counting 36 stands before the single letter, and A to Z count 10 to 35:
// 36*9 + 10*8 + 1*7 + 2*6 + 3*5 + 4*4 + 5*3 + 6*2 = 481. 481 mod 11 is 8, and 11 - 8 gives 3.
void TestHkidCheck::checkDigit_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("differs");

    // Expected digits worked out by hand from the weights 9 ... 2.
    QTest::newRow("example from the message") << "A123456(3)" << false;
    QTest::newRow("lower case") << "a123456(3)" << false;
    QTest::newRow("two letters") << "AB987654(3)" << false;
    QTest::newRow("two letters, not the first's digit") << "CA182361(1)" << false;
    QTest::newRow("two letters, Z and X") << "WX123456(9)" << false;
    // The sum is 749, which leaves 1 over a multiple of eleven; 11 - 1 is ten, and ten has no
    // single digit, so it is written A.
    QTest::newRow("ten written as A") << "Z683365(A)" << false;
    QTest::newRow("ten written as lower-case a") << "g123456(a)" << false;
    QTest::newRow("sum a multiple of eleven gives 0") << "K000000(0)" << false;
    QTest::newRow("full-width digits count by value") << QString::fromUtf8("B１０００２２(0)") << false;
    QTest::newRow("digits beyond the BMP count by value") << QString::fromUtf8("A𝟏𝟐𝟑𝟒𝟓𝟔(3)") << false;
    QTest::newRow("digits beyond the BMP, wrong check") << QString::fromUtf8("A𝟏𝟐𝟑𝟒𝟓𝟔(4)") << true;
    // The full case mapping makes two letters of one ß, as the shape check reads it.
    QTest::newRow("sharp s read as SS") << QString::fromUtf8("ß123456(8)") << false;

    // One value has one right check character, here 3; the other ten must each be reported.
    for (const char digit : QByteArray("012456789A")) {
        if (digit != '3')
            QTest::addRow("A123456(%c)", digit) << QStringLiteral("A123456(%1)").arg(QLatin1Char(digit)) << true;
    }
    // Swapping the letters moves the sum from 371 to 372, so the right digit moves from 3 to 2.
    // This fails if both letters get the same weight.
    QTest::newRow("two letters swapped") << "BA987654(3)" << true;
    QTest::newRow("one digit changed") << "A123457(3)" << true;
    QTest::newRow("A where 0 belongs") << "K000000(A)" << true;

    // Without the card's shape there is no check digit to compare.
    QTest::newRow("no parentheses") << "A1234564" << false;
    // A check character is 0 to 9 or A, so B makes the value misshapen rather than wrong, and
    // false is expected.
    QTest::newRow("B in parentheses") << "A123456(B)" << false;
    QTest::newRow("three letters") << "ABC123456(3)" << false;
    QTest::newRow("empty") << "" << false;
}

void TestHkidCheck::checkDigit()
{
    QFETCH(QString, value);
    QFETCH(bool, differs);
    QCOMPARE(hkidCheckDigitDiffers(value), differs);
}

// The same wrong number gives the hint under "hkid" and none under "remarks": the key decides, not
// the look of the value.
void TestHkidCheck::hintOnlyForTheIdentityCard()
{
    QCOMPARE(hintOf(QStringLiteral("hkid"), QStringLiteral("A123456(4)")), QString::fromUtf8(HKID_CHECK_DIGIT_HINT));
    QCOMPARE(hintOf(QStringLiteral("hkid"), QStringLiteral("A123456(3)")), QString());
    QCOMPARE(hintOf(QStringLiteral("remarks"), QStringLiteral("A123456(4)")), QString());
}

void TestHkidCheck::fullWidthHint_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("wide"); // the characters named; empty: no hint
    QTest::addColumn<QString>("narrow");

    // As a Chinese input method types them.
    QTest::newRow("identity card, full-width brackets") << "hkid" << u8("A123456（3）") << u8("（ ）") << "( )";
    QTest::newRow("identity card, full-width letter") << "hkid" << u8("Ａ123456(3)") << u8("Ａ") << "A";
    // The full-width digits １ to ６ are not named, since the shape check takes them as they are.
    // The check digit is named before the brackets, although it stands between them.
    QTest::newRow("identity card, all full-width: the letter, the check digit, the brackets")
        << "hkid" << u8("ａ１２３４５６（３）") << u8("ａ ３ （ ）") << "a 3 ( )";
    // Both hints could apply, as 3 would be the right digit; the one about width is expected,
    // because it concerns what makes the value fail.
    QTest::newRow("identity card, wrong check digit in full-width brackets")
        << "hkid" << u8("A123456（4）") << u8("（ ）") << "( )";
    QTest::newRow("phone, full-width plus") << "phone" << u8("＋85291234567") << u8("＋") << "+";
    QTest::newRow("phone, full-width plus and minus") << "phone" << u8("＋852－91234567") << u8("＋ －") << "+ -";
    QTest::newRow("phone, ideographic space beside a full-width plus")
        << "phone" << u8("＋852　91234567") << u8("＋") << "+";
    QTest::newRow("e-mail, full-width at") << "email" << u8("chan＠example.hk") << u8("＠") << "@";
    QTest::newRow("e-mail, full-width dot") << "email" << u8("chan@example．hk") << u8("．") << ".";
    QTest::newRow("e-mail, all full-width") << "email" << u8("ｃｈａｎ＠ｅｘａｍｐｌｅ．ｈｋ") << u8("＠ ．") << "@ .";

    // Values that pass, or fail for something folding does not mend.
    QTest::newRow("identity card as it should be") << "hkid"
                                                   << "A123456(3)"
                                                   << ""
                                                   << "";
    QTest::newRow("phone in full-width digits: only the first must be half-width")
        << "phone" << u8("９１２３４５６７") << u8("９") << "9";
    QTest::newRow("full-width digits after the first pass") << "phone" << u8("9１２３４５６７") << ""
                                                            << "";
    // Folding the plus leaves a number that starts with 1 and still fails, so the hint would
    // promise too much.
    QTest::newRow("phone starting with 1, full-width plus") << "phone" << u8("＋852 12345678") << ""
                                                            << "";
    QTest::newRow("identity card, B in full-width brackets") << "hkid" << u8("A123456（B）") << ""
                                                             << "";
    QTest::newRow("e-mail without a dot, full-width at") << "email" << u8("chan＠example") << ""
                                                         << "";
    QTest::newRow("e-mail with an ideographic space") << "email" << u8("chan　@example.hk") << ""
                                                      << "";
    QTest::newRow("circled digits are no full-width forms") << "phone" << u8("⑨1234567") << ""
                                                            << "";
    QTest::newRow("empty required field") << "hkid"
                                          << ""
                                          << ""
                                          << "";
    QTest::newRow("field without a check") << "remarks" << u8("（３）") << ""
                                           << "";
}

void TestHkidCheck::fullWidthHint()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, wide);
    QFETCH(QString, narrow);
    // An empty "wide" column stands for no hint at all. Otherwise both lists go into the text in
    // one arg() call.
    const QString expected = wide.isEmpty()
                                 ? QString()
                                 : u8("请使用半角字符：%1 → %2 · Please use half-width characters").arg(wide, narrow);
    QCOMPARE(hintOf(key, value), expected);
}

// No widget is made here, so the test runs without a GUI application or a display.
QTEST_GUILESS_MAIN(TestHkidCheck)
#include "tst_hkidcheck.moc"
