#pragma once

#include "ui/spokenform.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QComboBox;
class QDateTimeEdit;
class QWidget;

/// A text beside a field's editor that belongs to the editor (its English
/// label, its message line): a screen reader reads it within the editor's
/// name or description, not again as loose text on entering the group.
class FieldNote : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;
};

/// What a screen reader says beyond what the widgets tell it themselves.
///
/// Announcements go out as a hidden notification object that is shown for a
/// moment: screen readers (Orca among them) speak a notification when it
/// shows, after what they are saying, and leave the focus where it is. Qt 5.15
/// and 6.4 have no announcement event of their own. Nothing is shown while no
/// assistive technology listens, so an announcement then costs a string.
class Speech : public QObject
{
    Q_OBJECT

public:
    /// The notification lives in window.
    explicit Speech(QWidget *window);

    /// Says text once, politely; texts said in one turn of the event loop
    /// go out together, after the focus has settled.
    void say(const QString &text);
    /// The text of the last announcement made.
    QString lastAnnouncement() const;

    /// Says text of editor; while editor's value is changing under the
    /// cursor, once the changes end, with its last value.
    void sayOf(QWidget *editor, const QString &text);
    /// The mark or hint last told of editor, whose label is zh and en, went.
    void corrected(QWidget *editor, const QString &zh, const QString &en);

    void undone(const QString &step);
    void redone(const QString &step);
    /// An undo or redo (told first) just gave editor the text value.
    void replayedInto(QWidget *editor, const QString &value);
    void cleared();
    void imported();
    void draftRestored();

    /// A drop-down describes itself by its value, so that its value is read
    /// with its name, and says a new value when it changes by the keyboard.
    void followChoice(QComboBox *combo);
    /// A date editor says its new date (yyyy-MM-dd and the weekday) when it
    /// changes under the cursor. With a screen reader running, the keys that
    /// open its calendar say how to enter the date instead (follow after
    /// openCalendarFromKeys).
    void followDate(QDateTimeEdit *date);
    /// How long a date or choice must rest before its value is told: a run of
    /// quicker changes is told once, with the last value.
    void setSettleTime(int milliseconds) { m_settle.setInterval(milliseconds); }

    /// Once per process: the notification's accessible role, and a guard that
    /// keeps widgets of hidden windows (a date editor's calendar, which follows
    /// every change of the date) from taking a screen reader's focus.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    /// text went out to be spoken (whether or not a screen reader listens).
    void announced(const QString &text);

private:
    void schedule();
    void flush();
    /// editor's value changed under the cursor.
    void changing(QWidget *editor);
    void settled();
    /// Ends the run of changes; returns what was to be said of it.
    QString endRun();
    /// text tells of a change made to the whole form, or about to be made.
    void replayed(const QString &text);
    /// The date or choice with the cursor; empty for other editors.
    static QString focusedValue();

    QWidget *m_notice;
    QStringList m_pending;
    bool m_scheduled = false;
    QTimer m_settle;
    QPointer<QWidget> m_changing;   // the date or choice whose changes run
    QString m_changingNote;         // said of it at the run's end
    QPointer<QWidget> m_listClosed; // the drop-down whose list closed in this turn of the event loop
    bool m_replaying = false;       // a change of the whole form is told; its value before:
    QString m_valueBefore;
};
