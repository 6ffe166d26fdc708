#pragma once

#include <QDate>

#include <functional>

class QAbstractButton;
class QDateTimeEdit;
class QWidget;

/// F4 and Alt+Down open edit's pop-up calendar, as they open a combo box's
/// list; in the calendar Enter takes the highlighted day and Escape closes
/// it leaving the date as it was when the calendar opened, by keys or the mouse.
/// However opened, the calendar shows the month page gives for the date shown.
void openCalendarFromKeys(QDateTimeEdit *edit, std::function<QDate(const QDate &shown)> page = {});

/// Enter and Return press button, as Space does. Held down, any of them
/// presses it once: the keyboard's repeats are ignored.
void pressOnEnter(QAbstractButton *button);

/// The keyboard's repeats of Enter and Return do nothing in box and the
/// widgets it holds now: a key held on a button that opened the box must not
/// answer it.
void ignoreHeldKeys(QWidget *box);

/// Enables or disables button. A focused button that goes disabled gives the
/// focus to the control before it in the Tab order, not to the next one as Qt
/// does: after 撤销 that would be 重做, whose press takes the step back, or
/// the form's first field.
void setEnabledKeepingFocus(QWidget *button, bool enabled);

/// The repeats of a key held down when widget got the focus do nothing in
/// it: Enter held on 撤销 presses it once, and the field it sends the focus
/// to takes no line breaks from the repeats. The first key pressed or let go
/// anew ends this.
void ignoreHeldKeyIn(QWidget *widget);
