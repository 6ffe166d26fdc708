#pragma once

#include <QList>
#include <QPair>
#include <QString>

/// A member of a data file that the form cannot show as it stands, so that
/// the next submit writes something else in its place.
struct UnshownValue
{
    QString key;
    QString label; // the field's Chinese and English labels; empty for a member the form does not have
    QString value;
};

/// What of members (a data file's (key, value) pairs) the editors would not
/// take: a combo value that is none of the field's options exactly, a date
/// field's value that is no valid date in DATE_FORMAT, and every member whose
/// name is no field key. Fields in form order first, then the other members
/// in the order given, and a line field's value on more than one line. Text
/// fields show any value.
QList<UnshownValue> unshownValues(const QList<QPair<QString, QString>> &members);

/// text as a line field holds it: each run of line breaks, with the blanks
/// around and between them, becomes one space. A cursor into text is moved
/// to the same place in the result.
QString oneLine(const QString &text, int *cursor = nullptr);

/// One line per value ("label：value"), each value on one line and cut short
/// when long, and at most maxLines of them with a count of the rest.
QString unshownValuesText(const QList<UnshownValue> &values, int maxLines = 10);
