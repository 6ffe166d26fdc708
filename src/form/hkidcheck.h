#pragma once

#include <QDate>
#include <QString>

struct FieldSpec;

/// The hint shown with an identity card number whose check digit does not match.
inline constexpr char HKID_CHECK_DIGIT_HINT[]
    = "校验码与号码不符，请核对 · The check digit does not match; please check the number";

/// Whether value has the identity card's shape (isValidHkid) but the character
/// in its brackets is not the check digit its letters and six digits call for.
/// Letters count A = 10 ... Z = 35, a one-letter number is read with a leading
/// space worth 36, the eight values are weighted 9 down to 2, and the check
/// digit is (11 - sum mod 11) mod 11, with 10 written as A. Only a hint: the
/// shape alone decides whether the form may be submitted.
bool hkidCheckDigitDiffers(const QString &value);

/// The hints for a field's value (trimmed), one a line, or an empty string:
/// the check digit's, fullWidthHint's, and plausibilityHint's as of today.
/// A hint never stops a submit and never changes a refusal.
QString hintOf(const QString &key, const QString &value, const QDate &today);

/// Whether field can have a message or a hint at all.
bool mayHint(const FieldSpec &field);
