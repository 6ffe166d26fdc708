#pragma once

#include <QString>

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
