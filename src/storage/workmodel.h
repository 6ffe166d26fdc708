#pragma once

#include "form/formsnapshot.h"
#include "form/unshownvalues.h"
#include "storage/datafile.h"
#include "storage/datafilewatch.h"
#include "storage/draftwriter.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

/// The data file in the program's folder.
QString dataFileIn(const QString &folder);
/// The draft of the window that owns the folder, beside the data file.
QString draftBeside(const QString &dataFile);
/// The draft of a window opened anyway beside another: its own, so that
/// neither window's work replaces the other's.
QString openedAnywayDraftBeside(const QString &dataFile);
/// At the start of the window that owns the folder: a draft left by a window
/// opened anyway becomes the folder's draft, offered like any other, unless
/// the folder has one already (that one is offered first; the other waits
/// for a later start).
void takeInOpenedAnywayDraft(const QString &dataFile);

/// The record a submit or a draft writes: every field in form order.
FormRecord recordOf(const FormSnapshot &values);

/// What one window knows of the applicant's work, and the only owner of it:
/// the forms that hold no work, the data file as this window last read or
/// wrote it, the steps that undo and redo walk (the window's only history:
/// the editors keep none), and the draft that keeps unsubmitted work across a
/// crash. The window tells it what happened and shows what it is asked to
/// show; the model reads and writes the editors only through the functions
/// it is given, and every change it makes itself is marked as its own.
///
/// What it holds:
/// - unworked: the forms that hold no work (trimmed values): the fresh form,
///   every cleared form, the form loaded and every form imported since the
///   last submit, and the submitted one. Any other form is the applicant's
///   unsubmitted work. A submit ends the steps.
/// - steps and position: the history; steps before position are done. Each
///   step holds the whole form before and after it.
/// - run: the typing run that the next edit of the same kind in the same
///   field joins, if any; it is always the last done step.
/// - phase: Starting while the window is built (a fill is a load, not an
///   Import), Open, or Settled once closing or the session's end has
///   decided the draft's fate; any change opens the session again.
///
/// A run of typing ends when the field is left, after a pause of about a
/// second, when typing turns into deleting or back, when the cursor is
/// moved, and at any other step, undo or redo. As in a text editor, typing
/// over a selection starts a step of its own that the typing after it joins,
/// and an edit that puts in more than one character at once (a paste, a drop,
/// a phrase from an input method) is a step of its own, so that undo takes
/// each back whole. A drop-down's or a date's changes in quick succession are
/// one run.
///
/// Event orders and the answers: tst_workmodel's eventOrders, row for row,
/// where the test's events stand spelled out. The form starts from a data
/// file holding the name "Filed"; A and B are typed or written elsewhere.
/// "close asks": closing must ask; "Import asks": "form" when Import would
/// replace a form that holds work (undo brings it back), "redo" when it would
/// drop a step that holds work for good and asks as closing does; "submit
/// asks": the data file changed since this window read or wrote it; "draft
/// holds": once its wait has passed; "next start": the draft a crash now
/// would have the next start offer ("-": none).
///
/// | eventOrders row                                | form    | close | Import | submit | file  | draft | next  |
/// |                                                | shows   | asks  | asks   | asks   | holds | holds | start |
/// |------------------------------------------------|---------|-------|--------|--------|-------|-------|-------|
/// | nothing happened                               | Filed   | no    | -      | no     | Filed | -     | -     |
/// | typing, before the draft's wait                | A       | yes   | form   | no     | Filed | -     | -     |
/// | typing, after the draft's wait                 | A       | yes   | form   | no     | Filed | A     | A     |
/// | typed and typed back: undo holds it            | Filed   | yes   | -      | no     | Filed | A     | A     |
/// | a choice taken back: nothing to hold           | Filed   | no    | -      | no     | Filed | -     | -     |
/// | submit removes the draft                       | A       | no    | -      | no     | A     | -     | -     |
/// | submit ends the steps                          | A       | no    | -      | no     | A     | -     | -     |
/// | submit ends the steps that hold work too       | B       | no    | -      | no     | B     | -     | -     |
/// | typing back to the form loaded before a submit | Filed   | yes   | form   | no     | A     | -     | -     |
/// | close without submitting removes it            | A       | no    | form   | no     | Filed | -     | -     |
/// | closed with nothing to lose                    | Filed   | no    | -      | no     | Filed | -     | -     |
/// | session ends without a question                | A       | no    | form   | no     | Filed | A     | A     |
/// | typing after the session's end asks again      | AB      | yes   | form   | no     | Filed | A     | A     |
/// | clear after typing: undo holds it              | ""      | yes   | -      | no     | Filed | A     | A     |
/// | clear of the loaded form                       | ""      | no    | -      | no     | Filed | -     | -     |
/// | clear over work in redo, cancelled             | Filed   | yes   | redo   | no     | Filed | A     | A     |
/// | clear over work in redo, accepted              | ""      | no    | -      | no     | Filed | -     | -     |
/// | undo of the clear                              | A       | yes   | form   | no     | Filed | -     | -     |
/// | typing undone: redo holds it                   | Filed   | yes   | redo   | no     | Filed | A     | A     |
/// | undone without leaving the field               | Filed   | yes   | redo   | no     | Filed | A     | A     |
/// | typing undone and redone                       | A       | yes   | form   | no     | Filed | -     | -     |
/// | typing after undo drops the redo               | Filed   | yes   | form   | no     | Filed | Filed | Filed |
/// | a run of typing undone at once                 | Filed   | yes   | redo   | no     | Filed | -     | -     |
/// | a run of deleting undone at once               | Filed   | yes   | redo   | no     | Filed | -     | -     |
/// | a pause ends the run                           | FiledCh | yes   | redo   | no     | Filed | -     | -     |
/// | deleting after typing is a run of its own      | Filedx  | yes   | form   | no     | Filed | -     | -     |
/// | typing after deleting is one of its own        | File    | yes   | redo   | no     | Filed | -     | -     |
/// | typing over a selection undone at once         | FiledX  | yes   | redo   | no     | Filed | -     | -     |
/// | a paste is a step of its own                   | FiledC  | yes   | redo   | no     | Filed | -     | -     |
/// | typing after a paste is one of its own         | FiledAB | yes   | redo   | no     | Filed | -     | -     |
/// | a step taken for the user ends the run         | FiledA  | yes   | redo   | no     | Filed | -     | -     |
/// | a moved cursor ends the run                    | FiledA  | yes   | redo   | no     | Filed | -     | -     |
/// | leaving ends the run                           | FiledA  | yes   | redo   | no     | Filed | -     | -     |
/// | changed elsewhere                              | Filed   | no    | -      | yes    | B     | -     | -     |
/// | changed elsewhere, import                      | B       | no    | -      | no     | B     | -     | -     |
/// | changed elsewhere, import cancelled            | A       | yes   | form   | yes    | B     | -     | -     |
/// | import over typing, undone                     | A       | yes   | form   | no     | B     | -     | -     |
/// | import over typing: undo holds it              | B       | yes   | -      | no     | B     | A     | A     |
/// | import over work in redo, cancelled            | Filed   | yes   | redo   | yes    | B     | A     | A     |
/// | import over work in redo, accepted             | B       | no    | -      | no     | B     | -     | -     |
/// | a draft the data file caught up with           | A       | yes   | form   | yes    | A     | A     | -     |
///
/// At start (tst_workmodel's draftAtStart): a draft equal to the data file
/// goes unasked; a declined one goes; an unreadable one (damaged, too large)
/// is set aside under a dated name, never replacing a name in use, and named
/// in a box; a restored one holding values the form cannot show is named in
/// a box and kept aside as it was.
class WorkModel : public QObject
{
    Q_OBJECT

public:
    /// The model offers, writes and removes the draft at draftFile (see
    /// draftBeside()); content reads one editor's exact content; put writes one back.
    WorkModel(const QString &dataFile, const QString &draftFile, FormSnapshot::Reader content, FormSnapshot::Writer put,
              QObject *parent = nullptr);

    /// What Import would lose without asking.
    enum class Loss {
        Nothing,
        Form, ///< the form holds work: Import replaces it, and undo brings it back
        Redo, ///< a step that only redo reaches holds work: Import drops it for good
    };

    /// What the model asks the window to show. Unset functions show nothing
    /// and answer no.
    struct Questions
    {
        /// The draft of a run that did not end well: true restores it.
        std::function<bool(const QString &draft)> restoreDraft;
        /// A draft that could not be read now lies at path; the form starts without it.
        std::function<void(const QString &path)> draftSetAside;
        /// Values the form cannot show, from the file at source (the data
        /// file, or the copy of a restored draft kept aside).
        std::function<void(const QList<UnshownValue> &values, const QString &source)> unshown;
        /// The data file could not be read; error says why.
        std::function<void(const QString &error)> loadFailed;
        /// Import found no data file.
        std::function<void()> nothingToImport;
        /// Import would lose what loss names: true goes ahead.
        std::function<bool(Loss loss)> mayImport;
        /// Clear would drop a step that only redo reaches and that holds work: true goes ahead.
        std::function<bool()> mayClear;
        /// The form was filled from a file.
        std::function<void()> filled;
    };
    void setQuestions(Questions questions) { ask = std::move(questions); }

    /// The draft this model was given.
    QString draftFile() const { return draft; }
    /// Writes and removes the draft away from the window's thread.
    DraftWriter &draftWriter() { return writer; }
    /// How long after an edit the draft is written; the first edit since the
    /// last write starts the wait, so that steady typing still gets a draft.
    void setDraftDelay(int milliseconds) { draftTimer.setInterval(milliseconds); }
    /// The pause that ends a run of typing.
    void setTypingPause(int milliseconds) { typingPause = milliseconds; }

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

    // What happened.

    /// The editors hold the fresh form: offers the draft, loads the data
    /// file, then restores the draft over it if the user chose so.
    void startUp();
    /// The Import button: asks where work would be lost, then fills the form
    /// from the data file as one step.
    void importDataFile();
    /// The Clear button: asks where work would be lost, then clear resets
    /// the editors as one step.
    void cleared(const std::function<void()> &clear);
    /// A change the program makes in the editors for the user (a spelling
    /// correction taken from a menu), as one step named text.
    void amended(const QString &text, const std::function<void()> &change);
    /// A hand edit of the field key; cursor is the text cursor after it, or
    /// -1 for an editor without one. Costs one read of the field per edit.
    void edited(const QString &key, int cursor = -1);
    /// The text cursor of the field key moved to cursor.
    void cursorMoved(const QString &key, int cursor);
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
    /// What an Import now would lose.
    Loss importWouldLose() const;
    /// Whether a submit may replace the data file without asking.
    DataFileWatch::Change dataFileChange() const { return file.changeSince(dataFile); }

    /// What an undo or redo changed: the fields, in form order, and in the
    /// first of them the text position where its change ends, where a text
    /// editor puts the cursor after an undo.
    struct Change
    {
        QStringList keys;
        int cursor = -1;
    };

    bool canUndo() const { return position > 0; }
    bool canRedo() const { return position < steps.size(); }
    /// The names of the steps undo and redo would take, such as "清空".
    QString undoText() const { return canUndo() ? steps[position - 1].text : QString(); }
    QString redoText() const { return canRedo() ? steps[position].text : QString(); }
    void undo();
    void redo();
    /// A change the program makes at the user's word (a suggestion chosen,
    /// say) as one step named text, apart from any typing around it.
    void takeStep(const QString &text, const std::function<void()> &change) { replace(text, change); }

    /// Writes the draft now if any reachable form holds work, else removes it.
    void syncDraft();
    bool draftPending() const { return draftTimer.isActive(); }

signals:
    /// An undo or redo has just put change back in the editors; emitted before
    /// historyChanged, so that the focus can leave a button that goes disabled.
    void restored(const WorkModel::Change &change);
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
    /// Pasted is an insertion of more than one character: nothing joins it.
    enum class Kind { Typing, Deleting, Pasted };
    struct Run
    {
        QString key;
        Kind kind;
        int cursor;
        QElapsedTimer since; // the run's last edit
    };
    enum class Phase { Starting, Open, Settled };

    /// The data file as read: absent, unreadable (with why) or a record.
    struct FileRead
    {
        enum { Missing, Unread, Read } state = Missing;
        QByteArray bytes;
        FormRecord record;
        QString error;
    };
    FileRead readFile(const QString &path) const;
    /// Whether the draft's record holds nothing the data file does not.
    bool isDataFiles(const FormRecord &drafted) const;

    FormSnapshot read() const;
    void fill(const FormRecord &record);
    bool isWork(const FormSnapshot &contents) const;
    bool redoHoldsWork() const;
    void endRun();
    void push(Step step);
    void forget();
    void replace(const QString &text, const std::function<void()> &change);
    void restore(const FormSnapshot &contents);
    void changed();

    // The draft's file work, kept here alone.
    bool draftOnDisk() const;
    void writeDraft(const QByteArray &bytes);
    void removeDraft();
    /// Moves the draft to a dated name beside the data file; that path, or empty.
    QString setDraftAside();

    const QString dataFile;
    const QString draft;
    FormSnapshot::Reader content;
    FormSnapshot::Writer put;
    Questions ask;
    DataFileWatch file;
    QList<FormSnapshot> unworked; // values; the fresh form first
    FormSnapshot shown;           // contents as last seen
    QList<Step> steps;
    int position = 0;
    std::optional<Run> run;
    int typingPause = 1000;
    Phase phase = Phase::Starting;
    bool applying = false;
    QTimer draftTimer;
    FormSnapshot drafted; // values in the draft file, or on their way; empty when there is none
    DraftWriter writer;
};
