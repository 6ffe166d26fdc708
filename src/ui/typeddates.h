#pragma once

#include <QString>

#include <functional>

class QDateEdit;

/// Lets a date be typed whole into edit, as on paper: digits and separators
/// typed over the whole date, into a field emptied with Backspace, or at the
/// cursor with nothing selected replace the date, and the editor shows them
/// as typed until they make a whole date (readTypedDate), Enter is pressed or
/// the field is left. Typed over one selected part (the year, after Tab), a
/// run of digits alone replaces that part. A text that is no date leaves the
/// date as it was; Escape gives the date back. The date changes once, in one
/// step, whatever the number of keys. Each typed date ends in told: with the
/// text refused, or with an empty string when the date was read.
void typeWholeDates(QDateEdit *edit, std::function<void(const QString &refused)> told);
