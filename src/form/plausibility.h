#pragma once

#include <QDate>
#include <QString>

/// The earliest year of graduation taken without a hint, and how many years
/// past today's the latest lies (a course under way).
inline constexpr int EARLIEST_GRADUATION = 1950;
inline constexpr int GRADUATION_YEARS_AHEAD = 6;

/// Whether plausibilityHint can ever find something to say about the field key.
bool hasPlausibilityCheck(const QString &key);

/// A hint for a value that passes every check but is unlikely, as of today:
/// a date of birth today or later, or making the applicant younger than 15 or
/// older than 100; a date available before today; a year of graduation that is
/// not a four-digit year from EARLIEST_GRADUATION to GRADUATION_YEARS_AHEAD
/// years after today's (full-width digits read as their half-width forms).
/// Empty when there is nothing to say. Only a hint: it never stops a submit.
QString plausibilityHint(const QString &key, const QString &value, const QDate &today);
