/*
 * Funnels the change signals of watched editors into one edited flag, and compares the form with
 * the baseline only on request. Signals that arrive while an Applying guard lives are dropped in
 * handEdit, so code that fills the editors itself holds a guard meanwhile.
 */
#include "ui/changetracker.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTextEdit>

ChangeTracker::ChangeTracker(QObject *parent)
    : QObject(parent)
{}

void ChangeTracker::watch(QWidget *editor)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        connect(line, &QLineEdit::textChanged, this, &ChangeTracker::handEdit);
    else if (auto *text = qobject_cast<QTextEdit *>(editor))
        connect(text, &QTextEdit::textChanged, this, &ChangeTracker::handEdit);
    else if (auto *combo = qobject_cast<QComboBox *>(editor))
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ChangeTracker::handEdit);
    else if (auto *date = qobject_cast<QDateEdit *>(editor))
        connect(date, &QDateEdit::dateChanged, this, &ChangeTracker::handEdit);
}

ChangeTracker::Applying::Applying(ChangeTracker &tracker)
    : tracker(tracker)
    , was(tracker.applying)
{
    tracker.applying = true;
}

ChangeTracker::Applying::~Applying()
{
    // Puts back the earlier value, not false: with two nested guards the inner one has was = true,
    // so its end leaves the outer one in force.
    tracker.applying = was;
}

void ChangeTracker::setBaseline(const FormSnapshot &values)
{
    baseline = values;
    edited = false;
}

bool ChangeTracker::hasUnsubmittedChanges(const FormSnapshot::Reader &read) const
{
    // A value typed and then taken back equals the baseline again and counts as no change.
    return edited && FormSnapshot::of(read) != baseline;
}

void ChangeTracker::setState(const State &state)
{
    baseline = state.baseline;
    edited = state.edited;
}

void ChangeTracker::handEdit()
{
    if (applying)
        return;
    edited = true;
    emit editedByHand();
}
