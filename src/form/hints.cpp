/*
 * Gathers what the separate checks have to say about one field into a single text, in a fixed
 * order: check digit, full-width forms, plausibility.
 */
#include "form/hints.h"

#include "form/fullwidth.h"
#include "form/hkidcheck.h"
#include "form/plausibility.h"
#include "form/schema.h"
#include "form/validation.h"

#include <QStringList>

QString hintOf(const QString &key, const QString &value, const QDate &today, bool settled)
{
    QStringList hints;
    if (key == QLatin1String("hkid") && hkidCheckDigitDiffers(value))
        hints << QString::fromUtf8(HKID_CHECK_DIGIT_HINT);
    for (const FieldSpec &field : ALL_FIELDS) {
        if (field.key == key)
            hints << fullWidthHint(field, value);
    }
    if (settled)
        hints << plausibilityHint(key, value, today);
    // The full-width and plausibility checks answer with an empty string when they find nothing;
    // left in, these would show as blank lines.
    hints.removeAll(QString());
    return hints.join(QLatin1Char('\n'));
}

bool mayHint(const FieldSpec &field)
{
    return isChecked(field) || hasPlausibilityCheck(field.key);
}
