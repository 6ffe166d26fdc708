/*
 * Runs whole-form changes as undo commands that record the form before and after, and writes those
 * records back on undo and redo. Since a hand edit reported by the tracker empties the stack,
 * steps and restores write under an Applying guard; without it they would wipe the history they
 * belong to.
 */
#include "ui/formhistory.h"

#include <QUndoCommand>
#include <QUndoStack>

namespace {

struct FormState
{
    FormSnapshot editors;
    ChangeTracker::State tracker;
};

// Redo first runs the step itself; afterwards both directions restore a
// recorded form, so that redo gives back exactly what the step made.
class FormStep : public QUndoCommand
{
public:
    FormStep(const QString &text, std::function<void()> step, std::function<FormState()> take,
             std::function<void(const FormState &)> put)
        : QUndoCommand(text)
        , step(std::move(step))
        , take(std::move(take))
        , put(std::move(put))
        , before(this->take())
    {}

    void redo() override
    {
        if (step) {
            step();
            // An empty step marks the first run as done, so a later redo restores the recorded
            // result.
            step = nullptr;
            after = take();
        } else {
            put(after);
        }
    }

    void undo() override { put(before); }

private:
    std::function<void()> step;
    std::function<FormState()> take;
    std::function<void(const FormState &)> put;
    // Must stay declared below take: members are initialised in this order, and the constructor
    // fills this one by calling the stored take.
    FormState before;
    FormState after;
};

} // namespace

FormHistory::FormHistory(ChangeTracker *tracker, std::function<FormSnapshot()> read, FormSnapshot::Writer write,
                         QObject *parent)
    : QObject(parent)
    , tracker(tracker)
    , read(std::move(read))
    , write(std::move(write))
    , undoStack(new QUndoStack(this))
{
    // Each step holds the whole form twice; a few steps back are all anyone uses.
    undoStack->setUndoLimit(10);
    connect(tracker, &ChangeTracker::editedByHand, this, &FormHistory::forget);
}

void FormHistory::perform(const QString &text, const std::function<void()> &step)
{
    const auto take = [this] { return FormState{read(), tracker->state()}; };
    const auto put = [this](const FormState &state) {
        {
            const ChangeTracker::Applying applying(*tracker);
            state.editors.restore(write);
        }
        // Brings back the edited flag with the baseline, so undoing a step taken over unsubmitted
        // edits makes them count as unsubmitted again.
        tracker->setState(state.tracker);
    };
    const auto guardedStep = [this, step] {
        const ChangeTracker::Applying applying(*tracker);
        step();
    };
    // The push calls redo at once, so the step has run when perform returns; the stack owns the
    // command.
    undoStack->push(new FormStep(text, guardedStep, take, put));
}

void FormHistory::forget()
{
    if (undoStack->count() > 0)
        undoStack->clear();
}
