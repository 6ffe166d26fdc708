#include "form/validation.h"

#include "form/schema.h"

#include <QRegularExpression>

// The patterns spell their classes out instead of using \w, \d and \s: what
// those match depends on the PCRE2 build and its options, and Chinese letters,
// full-width digits and every Unicode space must count.
//   word character  [\p{L}\p{N}_]
//   digit           \p{Nd}
//   white space     [\t-\r \x{85}\p{Z}], the same set as QChar::isSpace
// anchoredPattern() wraps in \A(?:...)\z, so a final line feed does not slip
// through the way it would before $.

namespace {

const QRegularExpression &emailPattern()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral(R"([\p{L}\p{N}_.+-]+@[\p{L}\p{N}_-]+\.[\p{L}\p{N}_.-]+)")));
    return pattern;
}

const QRegularExpression &phonePattern()
{
    // Any first digit from 2 to 9: numbers beginning with 4 and 5 are in use too.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral(R"((?:\+852[\t-\r \x{85}\p{Z}-]?)?[2-9]\p{Nd}{7})")));
    return pattern;
}

const QRegularExpression &hkidPattern()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral(R"([A-Z]{1,2}\p{Nd}{6}\([0-9A]\))")));
    return pattern;
}

} // namespace

bool isValidEmail(const QString &value)
{
    return emailPattern().match(value).hasMatch();
}

bool isValidHkPhone(const QString &value)
{
    return phonePattern().match(value).hasMatch();
}

bool isValidHkid(const QString &value)
{
    return hkidPattern().match(value.toUpper()).hasMatch();
}

namespace {

struct FormatCheck
{
    const char *key;
    bool (*isValid)(const QString &);
    const char *message;
    const QRegularExpression &(*pattern)(); // of the value upper-cased
};

// clang-format off
const FormatCheck FORMAT_CHECKS[] = {
    {"email", isValidEmail,   "电邮地址格式不正确",                          emailPattern},
    {"phone", isValidHkPhone, "联络电话格式不正确（香港 8 位号码，如 91234567）", phonePattern},
    {"hkid",  isValidHkid,    "香港身份证格式不正确（如 A123456(3)）",        hkidPattern},
};
// clang-format on

const FormatCheck *formatCheckOf(const QString &key)
{
    for (const FormatCheck &check : FORMAT_CHECKS) {
        if (key == QLatin1String(check.key))
            return &check;
    }
    return nullptr;
}

} // namespace

QString problemOf(const FieldSpec &field, const QString &value)
{
    if (value.isEmpty()) {
        if (field.req)
            return field.zh + QStringLiteral("（") + field.en + QStringLiteral("）为必填项");
        return {};
    }
    const FormatCheck *check = formatCheckOf(field.key);
    if (check && !check->isValid(value))
        return QString::fromUtf8(check->message);
    return {};
}

bool mayStillPass(const FieldSpec &field, const QString &value)
{
    const FormatCheck *check = formatCheckOf(field.key);
    if (!check || value.isEmpty())
        return true;
    const QRegularExpressionMatch match
        = check->pattern().match(value.toUpper(), 0, QRegularExpression::PartialPreferCompleteMatch);
    return match.hasMatch() || match.hasPartialMatch();
}

bool isChecked(const FieldSpec &field)
{
    return field.req || formatCheckOf(field.key);
}

QList<FieldProblem> findProblems(const FieldReader &valueOf)
{
    QList<FieldProblem> problems;
    for (const FieldSpec &field : ALL_FIELDS) {
        QString message = problemOf(field, valueOf(field.key));
        if (!message.isEmpty())
            problems.append({field.key, std::move(message)});
    }
    return problems;
}

QStringList validateForm(const FieldReader &valueOf)
{
    QStringList messages;
    for (const FieldProblem &problem : findProblems(valueOf))
        messages << problem.message;
    return messages;
}
