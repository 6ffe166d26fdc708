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
