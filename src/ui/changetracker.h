#pragma once

#include "form/formsnapshot.h"

#include <QObject>

class QWidget;

/// Knows whether the user changed a value by hand since the form was last
/// loaded, submitted or cleared. Each hand edit costs one flag test, so that
/// typing into a long value stays as fast as without it; the values are only
/// compared when someone asks.
class ChangeTracker : public QObject
{
    Q_OBJECT

public:
    explicit ChangeTracker(QObject *parent = nullptr);

    /// Counts the editor's changes as hand edits from now on, except those
    /// made while an Applying guard lives.
    void watch(QWidget *editor);

    /// While it lives, values put into the editors are the program's, not the user's.
    class Applying
    {
    public:
        explicit Applying(ChangeTracker &tracker);
        ~Applying();
        Applying(const Applying &) = delete;
        Applying &operator=(const Applying &) = delete;

    private:
        ChangeTracker &tracker;
        bool was;
    };

    /// The form now holds values, the submitted or loaded ones: no unsubmitted changes.
    void setBaseline(const FormSnapshot &values);

    /// Whether the user edited since the baseline and the form, as read reads
    /// it, differs from it. Reads the form only after a hand edit.
    bool hasUnsubmittedChanges(const FormSnapshot::Reader &read) const;

    struct State
    {
        FormSnapshot baseline;
        bool edited = false;
    };
    State state() const { return {baseline, edited}; }
    void setState(const State &state);

signals:
    /// A hand edit, each time one happens.
    void editedByHand();

private:
    void handEdit();

    FormSnapshot baseline;
    bool edited = false;
    bool applying = false;
};
