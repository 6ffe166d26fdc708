#pragma once

#include "form/validation.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QTimer>

class QBoxLayout;
class QLabel;

/// Marks failing fields where they stand: a red border on the editor, the
/// validation message in a line under it and in its accessible description.
/// After a refused submit or export every failing field is marked; leaving a
/// field whose non-empty value fails marks it too. A marked field is checked
/// again on every edit and its mark goes as soon as the value passes. Hints
/// (hintOf, as of the day today gives) share the message line, in amber,
/// from the start; on a marked field a hint follows the message. Messages and
/// hints wrap inside their column.
///
/// What a screen reader hears of a message line while the user types waits:
/// a new mark or hint is told when the field is left, or after a pause in the
/// typing when no further typing could make the value pass (a letter in the
/// phone number); a date's at once, with its new date. A mark or hint that goes
/// is told as corrected at the same moments. Marks a refused submit shows,
/// and whatever changes a field from elsewhere, count as told.
class FieldMarks : public QObject
{
    Q_OBJECT

public:
    /// The editor property the style sheet colours: "", "error" or "first".
    static constexpr char MARK_PROPERTY[] = "mark";
    /// The message line's object name; its property "tone" is "", "error" or "hint".
    static constexpr char MESSAGE_NAME[] = "fieldMessage";

    explicit FieldMarks(FieldReader valueOf, QObject *parent = nullptr);

    /// Watches the editor of the field key, whose cell layout is cellLayout,
    /// and gives a field that can fail or have a hint a message line under
    /// its editor. The field's value must be readable already.
    void addField(const QString &key, QWidget *editor, QBoxLayout *cellLayout);

    /// Marks exactly the fields of problems, after a refused submit or export.
    void showProblems(const QList<FieldProblem> &problems);

    /// Removes every mark, as for a form nobody has yet tried to submit.
    void clearAll();

    /// Where the hints learn today's date (QDate::currentDate unless set);
    /// every hint is looked at again.
    void setToday(std::function<QDate()> today);

    /// The pause in typing after which a value no typing could mend is told.
    void setTypingPause(int milliseconds) { m_pause.setInterval(milliseconds); }

signals:
    /// A mark or hint came up on the field key, to be told.
    void appeared(const QString &key, const QString &text);
    /// The mark or hint last told of the field key went: its value is right.
    void corrected(const QString &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Field
    {
        const FieldSpec *schema;
        QWidget *editor;
        QLabel *message; // null for a field that can never fail
        QString baseDescription;
        QString problem; // non-empty while marked
        QString hint;
        QString told; // the message line as a screen reader last heard it
    };

    Field *fieldOf(const QObject *editor);
    void edited(Field &field);
    /// typedInto: the field being typed in, whose message is not yet told.
    void refresh(const Field *typedInto = nullptr);
    void show(Field &field, bool marked);
    /// Tells what the message line of field says now, if it is news.
    void tell(Field &field);
    void paused();

    FieldReader m_valueOf;
    std::function<QDate()> m_today = &QDate::currentDate;
    QList<Field> m_fields;
    // After a refused submit or export, an empty required field is marked too
    // when it is left.
    bool m_refused = false;
    QTimer m_pause;
    QWidget *m_typedInto = nullptr;
};
