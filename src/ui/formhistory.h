#pragma once

#include "form/formsnapshot.h"
#include "ui/changetracker.h"

#include <QObject>

#include <functional>

class QUndoStack;

/// Whole-form steps (Clear, Import) that can be taken back. A step is only
/// undoable while the form is as the step left it: the first hand edit after
/// it forgets the history, so an undo never throws away typing.
class FormHistory : public QObject
{
    Q_OBJECT

public:
    /// read takes every editor's exact content, write puts one back.
    FormHistory(ChangeTracker *tracker, std::function<FormSnapshot()> read, FormSnapshot::Writer write,
                QObject *parent = nullptr);

    /// Runs step, named text (shown as "撤销" + text), as one undoable step.
    /// step does the whole change and updates the tracker's baseline itself.
    void perform(const QString &text, const std::function<void()> &step);

    /// Ends every step's undo, as a submit or a hand edit does.
    void forget();

    QUndoStack *stack() const { return undoStack; }

private:
    ChangeTracker *tracker;
    std::function<FormSnapshot()> read;
    FormSnapshot::Writer write;
    QUndoStack *undoStack;
};
