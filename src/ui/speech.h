#pragma once

#include <QLabel>
#include <QObject>
#include <QStringList>

class QComboBox;
class QDateTimeEdit;
class QWidget;

/// What a screen reader is given for a text the window shows. The " · "
/// between a text's Chinese and English halves becomes a pause (a comma);
/// "→" becomes "改为" or "becomes", the word of its half; a run of full-width
/// letters, digits and signs is introduced as "全角", as a voice reads them
/// like their half-width forms. Screen readers speak "·" and "→" by name.
QString spokenForm(const QString &shown);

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

    void undone(const QString &step);
    void redone(const QString &step);
    void cleared();
    void imported();

    /// A drop-down describes itself by its value, so that its value is read
    /// with its name, and says a new value when it changes by the keyboard.
    void followChoice(QComboBox *combo);
    /// A date editor says its new date (yyyy-MM-dd) when it changes under the cursor.
    void followDate(QDateTimeEdit *date);

    /// Once per process: the notification's accessible role, and a guard that
    /// keeps widgets of hidden windows (a date editor's calendar, which follows
    /// every change of the date) from taking a screen reader's focus.
    static void install();

private:
    void schedule();
    void flush();
    /// text tells of a change made to the whole form, or about to be made.
    void replayed(const QString &text);
    /// The date or choice with the cursor; empty for other editors.
    static QString focusedValue();

    QWidget *m_notice;
    QStringList m_pending;
    bool m_scheduled = false;
    bool m_tellFocusedValue = false; // the date or choice with the cursor has a new value to tell
    bool m_replaying = false;        // a change of the whole form is told; its value before:
    QString m_valueBefore;
};
