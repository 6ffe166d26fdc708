#pragma once

#include <QDate>
#include <QString>

/// The most characters a date is typed in: four of year, two each of month and day, two separators.
inline constexpr int TYPED_DATE_LENGTH = 10;

/// The date text stands for when an applicant types it whole, in one of the
/// forms used in Hong Kong: 1985-12-25, 1985/12/25 (year first) or 25/12/1985
/// (day first, the year last). Day and month may have one digit or two; the
/// year has four. Full-width digits and separators, as Chinese input methods
/// type them, count as their ASCII forms; spaces around are ignored. Invalid
/// for anything else: a day the month does not have, a two-digit year (which
/// century?), month first with the year last, mixed separators.
QDate readTypedDate(const QString &text);

/// Whether text, typed so far, can take no more characters of a date: its
/// last part is whole (two digits of day after year and month, four of year
/// after day and month), or it has TYPED_DATE_LENGTH characters.
bool typedDateIsWhole(const QString &text);

/// Whether ch (one character as typed, full-width or not) can be part of a typed date.
bool isTypedDateCharacter(const QString &ch);

/// The message for a typed text that readTypedDate refuses; it names the forms accepted.
QString typedDateRefusal(const QString &text);
