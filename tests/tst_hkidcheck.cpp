#include "form/hkidcheck.h"

#include <QtTest>

// The identity card's check digit: a hint beside the shape check, never a refusal.
class TestHkidCheck : public QObject
{
    Q_OBJECT

private slots:
    void checkDigit_data();
    void checkDigit();
    void hintOnlyForTheIdentityCard();
};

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
    QTest::newRow("ten written as A") << "Z683365(A)" << false;
    QTest::newRow("ten written as lower-case a") << "g123456(a)" << false;
    QTest::newRow("sum a multiple of eleven gives 0") << "K000000(0)" << false;
    QTest::newRow("full-width digits count by value") << QString::fromUtf8("B１０００２２(0)") << false;
    QTest::newRow("digits beyond the BMP count by value") << QString::fromUtf8("A𝟏𝟐𝟑𝟒𝟓𝟔(3)") << false;
    QTest::newRow("digits beyond the BMP, wrong check") << QString::fromUtf8("A𝟏𝟐𝟑𝟒𝟓𝟔(4)") << true;
    // The full case mapping makes two letters of one ß, as the shape check reads it.
    QTest::newRow("sharp s read as SS") << QString::fromUtf8("ß123456(8)") << false;

    for (const char digit : QByteArray("012456789A")) {
        if (digit != '3')
            QTest::addRow("A123456(%c)", digit) << QStringLiteral("A123456(%1)").arg(QLatin1Char(digit)) << true;
    }
    QTest::newRow("two letters swapped") << "BA987654(3)" << true;
    QTest::newRow("one digit changed") << "A123457(3)" << true;
    QTest::newRow("A where 0 belongs") << "K000000(A)" << true;

    // Without the card's shape there is no check digit to compare.
    QTest::newRow("no parentheses") << "A1234564" << false;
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

void TestHkidCheck::hintOnlyForTheIdentityCard()
{
    QCOMPARE(hintOf(QStringLiteral("hkid"), QStringLiteral("A123456(4)")), QString::fromUtf8(HKID_CHECK_DIGIT_HINT));
    QCOMPARE(hintOf(QStringLiteral("hkid"), QStringLiteral("A123456(3)")), QString());
    QCOMPARE(hintOf(QStringLiteral("remarks"), QStringLiteral("A123456(4)")), QString());
}

QTEST_GUILESS_MAIN(TestHkidCheck)
#include "tst_hkidcheck.moc"
