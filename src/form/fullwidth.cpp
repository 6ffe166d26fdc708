#include "form/fullwidth.h"

#include "form/validation.h"

#include <QStringList>

namespace {

constexpr char16_t FIRST = 0xFF01;
constexpr char16_t LAST = 0xFF5E;
constexpr char16_t IDEOGRAPHIC_SPACE = 0x3000;
// Longer than any address the checks are meant for; past it every full-width
// character is named rather than each tried on its own.
constexpr int PRECISE_LENGTH = 254;

bool isFullWidthAscii(QChar c)
{
    return c.unicode() >= FIRST && c.unicode() <= LAST;
}

QString foldAllBut(const QString &value, QChar kept)
{
    // Not NFKC: it would fold much more than these forms (circled digits,
    // ligatures, superscripts), and a hint must not promise that those pass.
    QString folded = value;
    for (QChar &c : folded) {
        if (c == kept)
            continue;
        if (isFullWidthAscii(c))
            c = QChar(c.unicode() - FIRST + u'!');
        else if (c.unicode() == IDEOGRAPHIC_SPACE)
            c = QLatin1Char(' ');
    }
    return folded;
}

} // namespace

QString foldFullWidth(const QString &value)
{
    return foldAllBut(value, QChar());
}

bool failsOnlyForFullWidth(const FieldSpec &field, const QString &value)
{
    if (problemOf(field, value).isEmpty())
        return false;
    const QString folded = foldFullWidth(value);
    return folded != value && problemOf(field, folded).isEmpty();
}

QString fullWidthHint(const FieldSpec &field, const QString &value)
{
    if (!failsOnlyForFullWidth(field, value))
        return {};
    QString all;
    for (const QChar c : value) {
        if (isFullWidthAscii(c) && !all.contains(c))
            all += c;
    }
    // Full-width digits and letters often pass as they are: name only the
    // characters that still make the value fail when all others are folded.
    QString needed;
    if (value.size() <= PRECISE_LENGTH) {
        for (const QChar c : all) {
            if (!problemOf(field, foldAllBut(value, c)).isEmpty())
                needed += c;
        }
    }
    if (needed.isEmpty())
        needed = all;
    QStringList wide, narrow;
    for (const QChar c : needed) {
        wide << QString(c);
        narrow << foldFullWidth(QString(c));
    }
    return QStringLiteral("请使用半角字符：%1 → %2 · Please use half-width characters")
        .arg(wide.join(QLatin1Char(' ')), narrow.join(QLatin1Char(' ')));
}
