#pragma once

#include "form/formsnapshot.h"
#include "form/schema.h"
#include "storage/datafile.h"

#include <QHash>
#include <QMainWindow>

#include <functional>

class FieldMarks;
class QLabel;
class Speech;
class Spelling;
class WorkModel;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    /// Builds the whole form and fills it from the data file in appDir; the
    /// draft is draftFile, by default the one beside the data file.
    explicit MainWindow(const QString &appDir, const QString &draftFile = QString(), QWidget *parent = nullptr);
    ~MainWindow() override;

    /// The program's folder and the data file beside it, fixed for the window's life.
    const QString APP_DIR;
    const QString DATA_FILE;

    QString _get(const QString &key) const;
    void _set(const QString &key, const QString &val);
    QStringList _validate() const;

    void _save();
    void _load();
    void _clear();
    void _export_pdf();
    /// Shows a print preview of the pages the export would write, to print from.
    void _print();

    /// The one way the window ends, whether it is closed, the session ends
    /// (log-off, shutdown) or a signal ends the program: asks as closing does
    /// when allowsInteraction grants it, else keeps the draft for the next
    /// start; then waits until the draft is on the disk and emits ended().
    /// False when the user chose to stay.
    bool endSession(const std::function<bool()> &allowsInteraction);

    /// Shows text beside the storage notice: what keeps the folder from being guarded.
    void noteUnguardedFolder(const QString &text);

signals:
    /// The window's work is settled and on the disk: what the run holds may go.
    void ended();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    /// When work could be lost, asks whether to submit, discard it or stay.
    void closeEvent(QCloseEvent *event) override;

private:
    void _build_ui();
    /// The cell is made as a child of parent but not placed in its layout.
    QWidget *_make_field(const QString &key, const QString &zh, const QString &en, FieldKind ftype, bool req,
                         const QStringList &opts, QWidget *parent = nullptr);

    /// Shows a warning titled title with the validation messages and focuses
    /// the first field they name; false when the form is valid.
    bool refuseInvalidForm(const QString &title);
    /// Asks whether an unlikely date of birth is meant, unless this very date
    /// was let stand before; action names what goes ahead in Chinese (提交)
    /// and actionEn in English (submit). False, with the field in view, to go back to it.
    bool dobMayStand(const QString &action, const QString &actionEn);
    /// Loads the PDF font, or shows why it cannot be used and returns false.
    bool pdfFontReady();

    /// Tells the work model of every change of editor's value.
    void watchEdits(QWidget *editor, const QString &key);
    /// Scrolls the form so that the cell of editor is in view, with a little of what surrounds it.
    void scrollToField(QWidget *editor);
    /// Shows where an undo or redo changed the form, as an editor shows its
    /// own: the first field of keys in view, focused, with the text cursor at
    /// cursor, and marked for a moment.
    void showChange(const QStringList &keys, int cursor);
    /// _clear's work on the editors.
    void clearEditors();
    /// _save's work; true when the form was written.
    bool submit();
    /// Asks before a submit replaces a data file this window did not last read or write.
    bool mayReplaceDataFile();
    /// The close question; true when the window may close.
    bool askBeforeClosing();
    /// The close question for an action (关闭, 导入) that would lose work; true to go ahead.
    bool askBeforeLosing(const QString &action);
    /// Shows the work model's questions and boxes.
    void askThroughPrompts();
    /// Asks at log-off and shutdown as closing does.
    void followSession();
    /// The notice at the top of the window while submit or drafts cannot be saved; hidden at first.
    QLabel *buildStorageNotice(QWidget *parent);
    /// Checks the folder now and follows the draft's writes from here on.
    void watchStorage();
    void showStorageNotice();
    /// The trimmed values, as submit would write them.
    FormSnapshot values() const;
    /// The editor's exact content, which _set puts back unchanged.
    QString exactContent(const QString &key) const;

    QHash<QString, QWidget *> widgets;
    FieldMarks *marks = nullptr;
    Speech *speech = nullptr;
    WorkModel *work = nullptr;
    Spelling *spelling = nullptr;
    QLabel *storageNotice = nullptr;
    QString folderNotice;     // the folder could not be written at start
    QString draftNotice;      // the last draft could not be written
    QString unguardedNotice;  // the lock beside the data file cannot be made
    bool building = true;     // boxes asked for now wait until the window shows
    QString lastExportFolder; // where the export's dialog opens next; empty until a name is chosen
    QString acceptedDob;      // the unlikely date of birth last let stand when asked
};
