#pragma once

#include "form/validation.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QBoxLayout;
class QLabel;

/// Marks failing fields where they stand: a red border on the editor, the
/// validation message in a line under it and in its accessible description.
/// After a refused submit or export every failing field is marked; leaving a
/// field whose non-empty value fails marks it too. A marked field is checked
/// again on every edit and its mark goes as soon as the value passes. Hints
/// (hintOf, as of the day today gives) share the message line, in amber;
/// those on what a value is likely to be wait until the field has changed or
/// a submit or export was tried. On a marked field a hint follows the message.
/// Messages and hints wrap inside their column.
///
/// What a screen reader hears of a message line while the user types waits:
/// a new mark or hint is told when the field is left, or after a pause in the
/// typing when no further typing could make the value pass (a letter in the
/// phone number); a date's at once, with its new date, and a refused key's.
/// A mark or hint that goes is told as corrected at the same moments. Marks
/// a refused submit shows, and whatever changes a field from elsewhere, count
/// as told.
class FieldMarks : public QObject
{
    Q_OBJECT

public:
    /// The editor property the style sheet colours: "", "error" or "first".
    static constexpr char MARK_PROPERTY[] = "mark";
    /// The message line's object name; its property "tone" is "", "error" or "hint".
    static constexpr char MESSAGE_NAME[] = "fieldMessage";
    /// The editor property that marks a field just changed by undo or redo: "" or "changed".
    static constexpr char CHANGE_PROPERTY[] = "step";
    /// How long that mark stays.
    static constexpr int CHANGE_MARK_MS = 1500;

    explicit FieldMarks(FieldReader valueOf, QObject *parent = nullptr);

    /// Watches the editor of the field key, whose cell layout is cellLayout,
    /// and gives a field that can fail or have a hint a message line under
    /// its editor. The field's value must be readable already.
    void addField(const QString &key, QWidget *editor, QBoxLayout *cellLayout);

    /// Marks exactly the fields of problems, after a submit or export was
    /// tried (problems is empty when it went ahead).
    void showProblems(const QList<FieldProblem> &problems);

    /// Removes every mark, as for a form nobody has yet tried to submit.
    void clearAll();

    /// As clearAll, and the form counts as one nobody has changed yet.
    void startAfresh();

    /// Marks the field key with refusal, a text typed into it that it could
    /// not take, until the field changes; an empty refusal removes the mark.
    void refuseTyped(const QString &key, const QString &refusal);

    /// Marks editor for a moment as the field an undo or redo just changed;
    /// the mark of the field changed before goes.
    void markChanged(QWidget *editor);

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
        QString refusal; // what was typed and not taken, until the next change
        QString hint;
        bool changed = false; // since the form was new or cleared
        QString told;         // the message line as a screen reader last heard it
    };

    Field *fieldOf(const QObject *editor);
    void edited(Field &field);
    void findHint(Field &field);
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
    // A submit or export was tried: every hint is due.
    bool m_tried = false;
    QPointer<QWidget> m_changed;
    QTimer m_changeMark;
    QTimer m_pause;
    QWidget *m_typedInto = nullptr;
};
