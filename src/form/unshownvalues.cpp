/*
 * Finds the members of a data file that the form's editors would change or drop, and words them
 * for display. unshownValues judges each field's value by the field's kind, then adds the members
 * whose key is no field's; unshownValuesText turns such a list into short lines. oneLine is the
 * rule for line fields: a value fits one exactly when oneLine leaves it as it is.
 */
#include "form/unshownvalues.h"

#include "form/schema.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

constexpr int LONGEST_SHOWN_VALUE = 40;

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar::LineSeparator
           || c == QChar::ParagraphSeparator;
}

bool showable(const FieldSpec &field, const QString &value)
{
    switch (field.ftype) {
    case FieldKind::Combo:
        return field.opts.contains(value);
    case FieldKind::Date:
        // The date editors take every date the format can read.
        return QDate::fromString(value, QLatin1String(DATE_FORMAT)).isValid();
    case FieldKind::Line:
        return oneLine(value) == value;
    case FieldKind::Text:
        break;
    }
    return true;
}

// Empty or blank text shows as （空）. A text still 41 characters long after its white space is
// collapsed keeps 40 and gains the ellipsis.
QString shortened(const QString &value)
{
    const QString line = value.simplified();
    if (line.isEmpty())
        return QStringLiteral("（空）");
    if (line.size() <= LONGEST_SHOWN_VALUE)
        return line;
    return line.left(LONGEST_SHOWN_VALUE) + QStringLiteral("…");
}

} // namespace

QString oneLine(const QString &text, int *cursor)
{
    // Checked on every key in a line editor: most texts have no break at all.
    if (std::none_of(text.cbegin(), text.cend(), isLineBreak))
        return text;
    static const QRegularExpression breaks(
        QStringLiteral("[ \\t]*[\\n\\r\\v\\f\\x{85}\\x{2028}\\x{2029}][ \\t\\n\\r\\v\\f\\x{85}\\x{2028}\\x{2029}]*"));
    // The part before the cursor is collapsed on its own and its length is the new place: in
    // "a\n\nb" a cursor at 3 moves to 2, still before the b.
    if (cursor)
        *cursor = int(text.left(*cursor).replace(breaks, QStringLiteral(" ")).size());
    return QString(text).replace(breaks, QStringLiteral(" "));
}

QList<UnshownValue> unshownValues(const QList<QPair<QString, QString>> &members)
{
    // A key given twice keeps its last value here, so only that one is judged.
    QHash<QString, QString> byKey;
    for (const auto &member : members)
        byKey.insert(member.first, member.second);
    QList<UnshownValue> unshown;
    QSet<QString> fields;
    for (const FieldSpec &f : ALL_FIELDS) {
        fields.insert(f.key);
        const auto it = byKey.constFind(f.key);
        if (it != byKey.constEnd() && !showable(f, *it))
            unshown.append({f.key, f.zh + QLatin1Char(' ') + f.en, *it});
    }
    for (const auto &member : members)
        if (!fields.contains(member.first))
            unshown.append({member.first, QString(), member.second});
    return unshown;
}

QString unshownValuesText(const QList<UnshownValue> &values, int maxLines)
{
    QStringList lines;
    for (const UnshownValue &v : values.mid(0, maxLines))
        lines << (v.label.isEmpty() ? shortened(v.key) : v.label) + QStringLiteral("：") + shortened(v.value);
    if (values.size() > maxLines)
        lines << QStringLiteral("……另有 %1 项").arg(values.size() - maxLines);
    return lines.join(QLatin1Char('\n'));
}
