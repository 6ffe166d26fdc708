#pragma once

#include <QDate>
#include <QString>

/// The earliest year of graduation taken without a hint, and how many years
/// past today's the latest lies (a course under way).
inline constexpr int EARLIEST_GRADUATION = 1950;
inline constexpr int GRADUATION_YEARS_AHEAD = 6;

/// How many years before today the calendar of a date of birth opens while
/// the field still shows today: an adult applicant's birth is decades back.
inline constexpr int BIRTH_CALENDAR_YEARS_BACK = 30;

/// Why a value is unlikely, in Chinese and in English; both empty when it is not.
struct Doubt
{
    QString zh;
    QString en;
};

/// The doubt about a date of birth as of today: today or later, under 15 or
/// over 100 years of age. None for an invalid date.
Doubt dobDoubt(const QDate &dob, const QDate &today);

/// Whether a submit or an export must first ask about the date of birth dob
/// (as the form gives it): it is doubtful as of today, and it is not the date
/// accepted, the one the applicant last let stand when asked (empty for none).
bool mustAskAboutDob(const QString &dob, const QString &accepted, const QDate &today);

/// The month the calendar of the field key opens on, for the date shown: a
/// date of birth still at today opens BIRTH_CALENDAR_YEARS_BACK years back,
/// every other date on its own month. Only the page: the date stays.
QDate calendarPage(const QString &key, const QDate &shown, const QDate &today);

/// Whether plausibilityHint can ever find something to say about the field key.
bool hasPlausibilityCheck(const QString &key);

/// A hint for a value that passes every check but is unlikely, as of today:
/// a date of birth today or later, or making the applicant younger than 15 or
/// older than 100; a date available before today; a year of graduation that is
/// not a four-digit year from EARLIEST_GRADUATION to GRADUATION_YEARS_AHEAD
/// years after today's (full-width digits read as their half-width forms).
/// Empty when there is nothing to say. Only a hint: it never stops a submit.
QString plausibilityHint(const QString &key, const QString &value, const QDate &today);
