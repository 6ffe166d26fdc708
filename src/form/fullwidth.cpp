/*
 * Maps full-width characters to ASCII and words the hints about them. Both public checks run
 * problemOf on a value and again on its folded copy, and the difference between the two results
 * shows whether width alone makes it fail. Folded copies serve only for testing and for the text
 * of a hint, so the caller's value is left as it was.
 */
#include "form/fullwidth.h"

#include "form/schema.h"
#include "form/validation.h"

#include <QStringList>

namespace {

constexpr char16_t FIRST = 0xFF01;
constexpr char16_t LAST = 0xFF5E;
constexpr char16_t IDEOGRAPHIC_SPACE = 0x3000;

bool isFullWidthAscii(QChar c)
{
    return c.unicode() >= FIRST && c.unicode() <= LAST;
}

// Values that other programs read, where a full-width form may not be understood.
bool isMachineRead(const QString &key)
{
    for (const char *read : {"email", "phone", "hkid", "grad_year"}) {
        if (key == QLatin1String(read))
            return true;
    }
    return false;
}

// The phone number as it would pass: half-width, without spaces or hyphens.
QString withoutSeparators(const QString &folded)
{
    QString joined;
    joined.reserve(folded.size());
    for (const QChar c : folded) {
        // Only the ASCII hyphen is dropped, so the text must be folded first: folding turns the
        // full-width U+FF0D into that hyphen.
        if (!c.isSpace() && c != QLatin1Char('-'))
            joined += c;
    }
    return joined;
}

} // namespace

QString foldFullWidth(const QString &value)
{
    // Not NFKC: it would fold much more than these forms (circled digits,
    // ligatures, superscripts), and a hint must not promise that those pass.
    QString folded = value;
    // The full-width block follows ASCII order from '!' on, so the distance from FIRST carries
    // over: U+FF21 lies 0x20 past it, and 0x21 + 0x20 = 0x41, 'A'. One code unit replaces one, so
    // the length stays the same.
    for (QChar &c : folded) {
        if (isFullWidthAscii(c))
            c = QChar(c.unicode() - FIRST + u'!');
        else if (c.unicode() == IDEOGRAPHIC_SPACE)
            c = QLatin1Char(' ');
    }
    return folded;
}

bool failsOnlyForFullWidth(const FieldSpec &field, const QString &value)
{
    if (problemOf(field, value).isEmpty())
        return false;
    const QString folded = foldFullWidth(value);
    // A value that folding leaves alone would fail again, so the comparison spares it the second
    // check.
    return folded != value && problemOf(field, folded).isEmpty();
}

QString fullWidthHint(const FieldSpec &field, const QString &value)
{
    if (!isMachineRead(field.key) || value.isEmpty())
        return {};
    QString wide;
    for (const QChar c : value) {
        // Keeps each form once, in order of first appearance. The ideographic space is not
        // collected, so it alone never leads to the list of forms below.
        if (isFullWidthAscii(c) && !wide.contains(c))
            wide += c;
    }
    const bool fails = !problemOf(field, value).isEmpty();
    const QString folded = foldFullWidth(value);
    // Comes before the general hints because folding alone does not mend these numbers: "９１２３
    // ４５６７" folds to "9123 4567", which still fails for its space, while "91234567" passes.
    if (fails && field.key == QLatin1String("phone") && !problemOf(field, folded).isEmpty()) {
        const QString joined = withoutSeparators(folded);
        if (joined != folded && problemOf(field, joined).isEmpty()) {
            return wide.isEmpty()
                       ? QStringLiteral("请去掉空格和连字符：%1 → %2 · Please remove spaces and hyphens")
                             .arg(value, joined)
                       : QStringLiteral("请使用半角字符，并去掉空格和连字符：%1 → %2 · Please use half-width "
                                        "characters and remove spaces and hyphens")
                             .arg(value, joined);
        }
    }
    if (wide.isEmpty())
        return {};
    QStringList wideForms, narrowForms;
    for (const QChar c : wide) {
        wideForms << QString(c);
        narrowForms << foldFullWidth(QString(c));
    }
    const QString forms = wideForms.join(QLatin1Char(' ')) + QStringLiteral(" → ") + narrowForms.join(QLatin1Char(' '));
    // A value that fails for some other reason as well gets the milder note below, since
    // half-width characters would not make it pass. So does grad_year, which has no format check
    // and cannot fail once filled in.
    if (fails && problemOf(field, folded).isEmpty())
        return QStringLiteral("请使用半角字符：%1 · Please use half-width characters").arg(forms);
    return QStringLiteral("含有全角字符，建议改用半角：%1 · Holds full-width characters; half-width ones are safer")
        .arg(forms);
}
