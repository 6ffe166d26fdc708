/*
 * Reads dates typed by hand, year first or day first, and tells when the typing looks finished.
 * Input is folded to half-width before it is matched, so full-width digits and separators work
 * like ASCII ones.
 */
#include "form/typeddate.h"

#include "form/fullwidth.h"

#include <QRegularExpression>

namespace {

// After folding, so that only ASCII digits and separators are left to match.
const QRegularExpression &yearFirst()
{
    // The \2 demands the same separator twice: 1985-12-25 and 1985/12/25 match, 1985-12/25 does
    // not.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral(R"(([0-9]{4})([-/])([0-9]{1,2})\2([0-9]{1,2}))")));
    return pattern;
}

const QRegularExpression &yearLast()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral(R"(([0-9]{1,2})/([0-9]{1,2})/([0-9]{4}))")));
    return pattern;
}

} // namespace

QDate readTypedDate(const QString &text)
{
    const QString folded = foldFullWidth(text).trimmed();
    if (const QRegularExpressionMatch m = yearFirst().match(folded); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    // Read as day, month, year: 25/12/1985 is 25 December. Numbers that form no real date, such as
    // 31/02/1985, give an invalid QDate, just as unmatched text does.
    if (const QRegularExpressionMatch m = yearLast().match(folded); m.hasMatch())
        return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    return {};
}

bool typedDateIsWhole(const QString &text)
{
    // With the year first, the day needs two digits here, because 1985-1-2 may still become
    // 1985-1-25.
    static const QRegularExpression whole(
        QRegularExpression::anchoredPattern(QStringLiteral(R"([0-9]{4}[-/][0-9]{1,2}[-/][0-9]{2}|.*/[0-9]{4})")));
    const QString folded = foldFullWidth(text);
    return folded.size() >= TYPED_DATE_LENGTH || whole.match(folded).hasMatch();
}

bool isTypedDateCharacter(const QString &ch)
{
    const QString folded = foldFullWidth(ch);
    return folded.size() == 1
           && ((folded[0] >= QLatin1Char('0') && folded[0] <= QLatin1Char('9')) || folded[0] == QLatin1Char('-')
               || folded[0] == QLatin1Char('/'));
}

QString typedDateRefusal(const QString &text)
{
    // A single arg call fills both places marked %1.
    return QStringLiteral("“%1”不是可以识别的日期，请按 1985-12-25、1985/12/25 或 25/12/1985 输入 · "
                          "“%1” is not a date this field can read; please type it as 1985-12-25, 1985/12/25 or "
                          "25/12/1985")
        .arg(text);
}
