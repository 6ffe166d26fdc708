#pragma once

#include "form/formsnapshot.h"
#include "storage/datafile.h"
#include "storage/datafilewatch.h"
#include "storage/draftwriter.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

/// The record a submit or a draft writes: every field in form order.
FormRecord recordOf(const FormSnapshot &values);

/// What one window knows of the applicant's work: the form as last loaded or
/// submitted, the data file as this window last read or wrote it, the steps
/// that undo and redo walk, and the draft that keeps unsubmitted work across
/// a crash. The window tells it what happened and asks it what to do; it
/// reads and writes the editors only through the functions it is given.
///
/// A form holds work when its values (the trimmed contents) differ from the
/// forms this window loaded or imported since its last submit, from the
/// submitted one, and from a cleared form: none of those is the applicant's
/// unsubmitted typing.
class WorkModel : public QObject
{
    Q_OBJECT

public:
    /// content reads one editor's exact content; put writes one back.
    WorkModel(const QString &dataFile, FormSnapshot::Reader content, FormSnapshot::Writer put,
              QObject *parent = nullptr);

    /// The draft beside the data file.
    QString draftFile() const { return draft; }
    /// Writes and removes the draft away from the window's thread.
    DraftWriter &draftWriter() { return writer; }
    /// How long after an edit the draft is written; the first edit since the
    /// last write starts the wait, so that steady typing still gets a draft.
    void setDraftDelay(int milliseconds) { draftTimer.setInterval(milliseconds); }

    /// While it lives, changes of the editors are the program's, not the user's.
    class Applying
    {
    public:
        explicit Applying(WorkModel &model);
        ~Applying();
        Applying(const Applying &) = delete;
        Applying &operator=(const Applying &) = delete;

    private:
        WorkModel &model;
        bool was;
    };

    // What happened. The functions passed in change the editors; the model
    // reads the form before and after them.

    /// The editors hold a fresh form, as Clear leaves it.
    void started();
    /// fill put the data file's form, read as bytes, into the editors; not undoable.
    void loaded(const QByteArray &bytes, const std::function<void()> &fill);
    /// There was no data file, or it could not be read: the form is not the file's.
    void noDataFile();
    void dataFileUnread();
    /// An undoable Import of bytes.
    void imported(const QByteArray &bytes, const std::function<void()> &fill);
    /// The user declined the import's question: nothing changes.
    void importCancelled();
    /// An undoable Clear.
    void cleared(const std::function<void()> &clear);
    /// An undoable return to the draft offered at start-up.
    void draftRestored(const std::function<void()> &fill);
    /// The user declined the draft offered at start-up.
    void draftDeclined();
    /// A hand edit of the field key; typing in one field until the focus
    /// leaves it is one step. Costs a comparison per key press.
    void edited(const QString &key);
    /// The focus left the field being typed in.
    void visitEnded();
    /// The form, written as bytes, is now the data file.
    void submitted(const QByteArray &bytes);
    /// The user chose to close without submitting: the draft goes.
    void discarded();
    /// The session ends with no chance to ask: the draft stays for the next start.
    void keptForNextStart();
    /// The window closed.
    void closed();

    // What to do.

    /// Whether the form as it stands holds work.
    bool hasUnsubmittedChanges() const;
    /// Whether closing would lose work: in the form or in any undo or redo step.
    bool closeMustAsk() const;
    /// Whether a submit may replace the data file without asking.
    DataFileWatch::Change dataFileChange() const { return file.changeSince(dataFile); }
    /// A draft whose form differs from the data file's, in *record; a draft
    /// that holds the data file's form is removed.
    bool draftToOffer(FormRecord *record);

    bool canUndo() const;
    bool canRedo() const { return position < steps.size(); }
    /// The names of the steps undo and redo would take, such as "清空".
    QString undoText() const;
    QString redoText() const { return canRedo() ? steps[position].text : QString(); }
    void undo();
    void redo();

    /// Writes the draft now if the form holds work, else removes it.
    void syncDraft();
    bool draftPending() const { return draftTimer.isActive(); }

signals:
    /// canUndo, canRedo or their texts may have changed.
    void historyChanged();
    void draftWritten();

private:
    // A plain list rather than QUndoStack: Qt 5 keeps that in QtWidgets,
    // which nothing below the window may link.
    struct Step
    {
        QString text;
        FormSnapshot before, after;
    };

    FormSnapshot read() const;
    bool isWork(const FormSnapshot &contents) const;
    void closeTyping();
    void push(Step step);
    void forget();
    void replace(const QString &text, const std::function<void()> &change);
    void restore(const FormSnapshot &contents);
    void changed();
    void removeDraft();

    enum class Settled { No, Discarded, Kept };

    const QString dataFile;
    const QString draft;
    FormSnapshot::Reader content;
    FormSnapshot::Writer put;
    DataFileWatch file;
    QList<FormSnapshot> filed; // values
    FormSnapshot blank;        // values
    FormSnapshot known;        // contents after the last step, but for the field being typed in
    QList<Step> steps;
    int position = 0; // steps before it are done
    QString typing;   // the field of the open typing step, the last of the done steps
    bool applying = false;
    Settled settled = Settled::No;
    QTimer draftTimer;
    FormSnapshot drafted; // values in the draft file, or on their way; empty when there is none
    DraftWriter writer;
};
