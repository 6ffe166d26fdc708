/*
 * Judges values that are well formed but unlikely, measured against a today passed in by the
 * caller, so the results depend on the arguments alone. dobDoubt holds the age limits for both the
 * hint beside the field and the question asked before a submit or export, which keeps the two in
 * agreement.
 */
#include "form/plausibility.h"

#include "form/fullwidth.h"
#include "form/schema.h"

#include <QRegularExpression>

bool hasPlausibilityCheck(const QString &key)
{
    return key == QLatin1String("dob") || key == QLatin1String("available") || key == QLatin1String("grad_year");
}

Doubt dobDoubt(const QDate &dob, const QDate &today)
{
    if (!dob.isValid() || !today.isValid())
        return {};
    // Tested before the age of 15, since a future date would meet that condition too and get the
    // wrong text.
    if (dob >= today)
        return {QStringLiteral("出生日期是今天或以后的日期"), QStringLiteral("The date of birth is today or later")};
    // addYears takes 29 February to the 28th in other years: a birthday
    // on the 29th counts from 1 March there.
    if (dob > today.addYears(-15))
        return {QStringLiteral("按此出生日期未满 15 岁"), QStringLiteral("By this date of birth you are under 15")};
    // Both limits are exclusive: on 2025-06-10, births on 2010-06-10 and 1925-06-10 pass, while
    // 2010-06-11 and 1925-06-09 are doubted.
    if (dob < today.addYears(-100))
        return {QStringLiteral("按此出生日期已超过 100 岁"), QStringLiteral("By this date of birth you are over 100")};
    return {};
}

bool mustAskAboutDob(const QString &dob, const QString &accepted, const QDate &today)
{
    // The accepted date is compared as text, so changing the date brings the question back. Text
    // that does not parse gives an invalid date, which raises no doubt and no question.
    return dob != accepted && !dobDoubt(QDate::fromString(dob, QLatin1String(DATE_FORMAT)), today).zh.isEmpty();
}

QDate calendarPage(const QString &key, const QDate &shown, const QDate &today)
{
    if (key == QLatin1String("dob") && shown == today)
        return today.addYears(-BIRTH_CALENDAR_YEARS_BACK);
    return shown;
}

QString plausibilityHint(const QString &key, const QString &value, const QDate &today)
{
    if (key == QLatin1String("grad_year")) {
        if (value.isEmpty())
            return {};
        static const QRegularExpression fourDigits(QStringLiteral("\\A[0-9]{4}\\z"));
        const QString folded = foldFullWidth(value);
        const int latest = today.year() + GRADUATION_YEARS_AHEAD;
        const int year = folded.toInt();
        // The pattern is needed beside the range because toInt also takes forms such as "+2020" or
        // "02020". With today in 2025, years from 1950 to 2031 pass.
        if (fourDigits.match(folded).hasMatch() && year >= EARLIEST_GRADUATION && year <= latest)
            return {};
        return QStringLiteral("毕业年份应为 %1 至 %2 年之间的四位数字 · The year of graduation should be a four-digit "
                              "year from %1 to %2")
            .arg(EARLIEST_GRADUATION)
            .arg(latest);
    }
    const QDate date = QDate::fromString(value, QLatin1String(DATE_FORMAT));
    if (!date.isValid() || !today.isValid())
        return {};
    if (key == QLatin1String("dob")) {
        const Doubt doubt = dobDoubt(date, today);
        if (!doubt.zh.isEmpty())
            return doubt.zh + QStringLiteral("，请核对 · ") + doubt.en + QStringLiteral("; please check it");
    } else if (key == QLatin1String("available") && date < today) {
        return QStringLiteral("可到职日期早于今天，请核对 · The date available is before today; please check it");
    }
    return {};
}
