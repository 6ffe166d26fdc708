#pragma once

class QAbstractButton;
class QDateTimeEdit;

/// F4 and Alt+Down open edit's pop-up calendar, as they open a combo box's
/// list; in the calendar Enter takes the highlighted day and Escape closes
/// it leaving the date as it was.
void openCalendarFromKeys(QDateTimeEdit *edit);

/// Enter and Return press button, as Space does.
void pressOnEnter(QAbstractButton *button);
