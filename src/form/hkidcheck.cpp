#include "form/hkidcheck.h"

#include "form/validation.h"

#include <QChar>
#include <QVector>

bool hkidCheckDigitDiffers(const QString &value)
{
    // The shape has at most eleven code points and upper-casing never takes
    // one away: a long value needs no second pass over it on every edit.
    if (value.size() > 2 * 11 || !isValidHkid(value))
        return false;
    // The shape was matched on the upper-cased value, and its digits may lie
    // beyond the BMP: read code points of the same text.
    const QVector<uint> points = value.toUpper().toUcs4();
    const int letters = points.size() - 9; // six digits and "(x)" follow them
    int sum = letters == 1 ? 36 * 9 : 0;
    int weight = letters == 1 ? 8 : 9;
    for (int i = 0; i < letters; ++i)
        sum += int(points[i] - 'A' + 10) * weight--;
    for (int i = letters; i < letters + 6; ++i)
        sum += QChar::digitValue(points[i]) * weight--;
    const int expected = (11 - sum % 11) % 11;
    const uint given = points[letters + 7];
    return (given == 'A' ? 10 : int(given - '0')) != expected;
}
