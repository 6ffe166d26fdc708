/*
 * Joins the main window to the stored form: it submits the form to the data file, puts the work
 * model's questions to the user, shows notices about storage trouble and decides whether the
 * window may close. The model settles when something must be asked; the callbacks here return the
 * answer. A submit passes the checks, then writes the file, then tells the model, so a failed
 * write leaves history and draft alone. Closing the window and ending the desktop session both go
 * through endSession(), which has the draft settled on disk before it emits ended().
 */
#include "form/unshownvalues.h"
#include "storage/datafile.h"
#include "storage/workmodel.h"
#include "ui/fieldmarks.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"
#include "ui/speech.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QSessionManager>
#include <QTimer>

// submit() shows the outcome of the write itself, so the result is dropped here; askBeforeLosing()
// does use it, to keep the window open after a submit that did not succeed.
void MainWindow::_save()
{
    submit();
}

bool MainWindow::submit()
{
    if (refuseInvalidForm(QStringLiteral("无法提交")) || !dobMayStand(QStringLiteral("提交"), QStringLiteral("submit")))
        return false;
    // Asked after the form's own checks, so nobody is asked about replacing the file for a form
    // that cannot be submitted anyway.
    if (!mayReplaceDataFile())
        return false;
    // The same bytes go to the file and to submitted(), which remembers them as what the file
    // holds. mayReplaceDataFile() relies on that at the next submit.
    const QByteArray bytes = serializeRecord(recordOf(values()));
    QString error;
    WriteFailure failure = WriteFailure::Other;
    if (!writeDataFile(DATA_FILE, bytes, &error, &failure)) {
        if (const QString advice = writeFailureAdvice(failure); !advice.isEmpty())
            error += QStringLiteral("\n\n") + advice;
        Prompts::message(this, Prompts::Kind::Critical, QStringLiteral("提交失败"), error);
        return false;
    }
    // Only after a write that succeeded: submitted() ends the undo steps and lets go of the draft,
    // and after a failure both are still needed.
    work->submitted(bytes);
    Prompts::message(this, Prompts::Kind::Information, QStringLiteral("已提交"),
                     QStringLiteral("资料已保存到：\n") + QDir::toNativeSeparators(DATA_FILE));
    return true;
}

// Guards against overwriting content this window has not seen. Returns true without a question
// when the model reports no change, otherwise only if the user picks the first button.
bool MainWindow::mayReplaceDataFile()
{
    const QString path = QDir::toNativeSeparators(DATA_FILE);
    QString title;
    QString text;
    QString en;
    switch (work->dataFileChange()) {
    case DataFileWatch::Change::None:
        return true;
    case DataFileWatch::Change::Elsewhere:
        title = QStringLiteral("资料文件已被改动");
        text = QStringLiteral("资料文件在本窗口上次读取或保存之后被改动过，可能是另一个窗口或程序所为：\n%1\n\n"
                              "提交会用本窗口的表单替换其中的内容。")
                   .arg(path);
        en = QStringLiteral("The data file was changed after this window last read or saved it, perhaps by another "
                            "window or program. A submit replaces what it holds with this window's form.");
        break;
    case DataFileWatch::Change::Unread:
        title = QStringLiteral("资料文件未能载入");
        text = QStringLiteral("资料文件未能载入，其中的内容不在本表单里：\n%1\n\n提交会用本窗口的表单替换它。")
                   .arg(path);
        en = QStringLiteral("The data file could not be loaded, and what it holds is not in this form. A submit "
                            "replaces it with this window's form.");
        break;
    }
    const QList<Prompts::Choice> choices = {
        {QStringLiteral("替换"), Prompts::Role::Destructive, QStringLiteral("Replace")},
        {QStringLiteral("取消"), Prompts::Role::Reject, QStringLiteral("Cancel")},
    };
    // ask() gives the index of the chosen entry, so 0 is Replace and any other result leaves the
    // file alone. Reordering choices would change what the answer means.
    return Prompts::ask(this, title, Prompts::bilingual(text, en), choices) == 0;
}

void MainWindow::_load()
{
    work->importDataFile();
}

// Must run before the model's startUp(): there a missing restoreDraft question counts as a refusal
// and the draft is removed. An import that would lose work is likewise refused when mayImport is
// not set.
void MainWindow::askThroughPrompts()
{
    WorkModel::Questions questions;
    questions.restoreDraft = [this](const QString &draft) {
        const QList<Prompts::Choice> choices = {
            {QStringLiteral("恢复草稿"), Prompts::Role::Accept, QStringLiteral("Restore the draft")},
            {QStringLiteral("放弃草稿"), Prompts::Role::Destructive, QStringLiteral("Discard the draft")},
        };
        // The data file has not been put into the form yet when this is asked, so the wording goes
        // by whether the file exists, not by whether it can be read.
        const bool submitted = QFileInfo::exists(DATA_FILE);
        const QString start = submitted ? QStringLiteral("从上次提交的资料开始") : QStringLiteral("从空白的表单开始");
        const QString startEn = submitted ? QStringLiteral("start from the form last submitted")
                                          : QStringLiteral("start from a blank form");
        const bool restore
            = Prompts::ask(
                  this, QStringLiteral("恢复草稿"),
                  Prompts::bilingual(
                      QStringLiteral(
                          "上次没有提交就结束了，尚未提交的内容保存在草稿里：\n%1\n\n恢复草稿，还是放弃它、%2？")
                          .arg(QDir::toNativeSeparators(draft), start),
                      QStringLiteral("Last time the program ended without a submit; the work not submitted "
                                     "is kept in the draft named above. Restore the draft, or discard it "
                                     "and %1?")
                          .arg(startEn)),
                  choices)
              == 0;
        if (restore)
            speech->draftRestored();
        return restore;
    };
    // Boxes of the start-up wait for the window, so that the form they speak of is in view behind them.
    const auto tell = [this](Prompts::Kind kind, const QString &title, const QString &text) {
        const auto show = [this, kind, title, text] { Prompts::message(this, kind, title, text); };
        // building is looked at when tell() is called, not when the box appears. The zero timer
        // runs once the event loop does, and with this as its context it is dropped if the window
        // is destroyed first.
        building ? QTimer::singleShot(0, this, show) : show();
    };
    // The draft's own path is how startUp() says that the move failed; a different path is the
    // place the draft was moved to.
    questions.draftSetAside = [this, tell](const QString &path) {
        // The folder may refuse the move (read-only, a file system without renames that keep names).
        const QString text
            = path == work->draftFile()
                  ? QStringLiteral("上次留下的草稿无法读取，也没能移到一旁，仍在：\n%1\n\n表单不用它，照常开始。"
                                   "下一份草稿会替换它；如需保留，请先把它复制到别处。")
                  : QStringLiteral("上次留下的草稿无法读取，已原样移到：\n%1\n\n表单不用它，照常开始。");
        tell(Prompts::Kind::Warning, QStringLiteral("草稿未能读取"), text.arg(QDir::toNativeSeparators(path)));
    };
    // source is either the data file or the place where the draft lies, and the two need different
    // words: the next submit replaces the first, while the second is named so that the user can
    // find it.
    questions.unshown = [this, tell](const QList<UnshownValue> &values, const QString &source) {
        const QString text = source == DATA_FILE
                                 ? QStringLiteral("以下资料未能在表单中显示，下次提交时会被替换：\n")
                                 : QStringLiteral("草稿中以下资料未能在表单中显示；草稿原样保存在：\n%1\n\n")
                                       .arg(QDir::toNativeSeparators(source));
        tell(Prompts::Kind::Information, QStringLiteral("部分资料未能显示"), text + unshownValuesText(values));
    };
    questions.loadFailed = [this](const QString &error) {
        Prompts::message(this, Prompts::Kind::Warning, QStringLiteral("载入失败"), error);
    };
    questions.nothingToImport = [this] {
        Prompts::message(this, Prompts::Kind::Information, QStringLiteral("没有可导入的资料"),
                         QStringLiteral("还没有提交过资料，资料文件不存在：\n") + QDir::toNativeSeparators(DATA_FILE));
    };
    // The two losses differ. The present form becomes an undo step of the import, so the box below
    // can promise Undo; steps waiting for Redo are erased by that new step, so askBeforeLosing()
    // warns that they are gone for good.
    questions.mayImport = [this](WorkModel::Loss loss) {
        if (loss == WorkModel::Loss::Redo)
            return askBeforeLosing(QStringLiteral("导入"));
        const QList<Prompts::Choice> choices = {
            {QStringLiteral("导入"), Prompts::Role::Accept, QStringLiteral("Import")},
            {QStringLiteral("取消"), Prompts::Role::Reject, QStringLiteral("Cancel")},
        };
        return Prompts::ask(this, QStringLiteral("导入简历"),
                            Prompts::bilingual(QStringLiteral("表单中有尚未提交的修改。导入会用上次提交的资料替换整张"
                                                              "表单；导入后可以用“撤销”找回现在的内容。"),
                                               QStringLiteral("The form has changes not yet submitted. Import "
                                                              "replaces the whole form with the one last submitted; "
                                                              "Undo brings the present form back afterwards.")),
                            choices)
               == 0;
    };
    questions.mayClear = [this] { return askBeforeLosing(QStringLiteral("清空")); };
    questions.filled = [this] {
        // The form was refilled as a whole, so marks set on fields for their earlier contents no
        // longer apply.
        marks->clearAll();
        // After start-up a form filled from the file is an Import.
        if (!building)
            speech->imported();
    };
    work->setQuestions(std::move(questions));
}

QLabel *MainWindow::buildStorageNotice(QWidget *parent)
{
    storageNotice = new QLabel(parent);
    storageNotice->setObjectName(QStringLiteral("storageNotice"));
    // The text contains folder paths; as plain text, a name with angle brackets or an ampersand is
    // shown as it is and not taken for markup.
    storageNotice->setTextFormat(Qt::PlainText);
    storageNotice->setWordWrap(true);
    // The folder's path can be copied from it.
    storageNotice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    storageNotice->setStyleSheet(QStringLiteral("background: #2d2208; color: #e3b341; border: 1px solid #9e6a03; "
                                                "border-radius: 6px; padding: 6px 10px; font-size: 12px;"));
    storageNotice->hide();
    return storageNotice;
}

// Needs the label from buildStorageNotice(). The two checks up front let trouble show before the
// first draft is written; after that, each write reported by the DraftWriter brings the notice up
// to date.
void MainWindow::watchStorage()
{
    folderNotice = unwritableFolderNotice(APP_DIR);
    if (const QString trouble = draftPathTrouble(work->draftFile()); !trouble.isEmpty())
        draftNotice = draftTroubleNotice(trouble);
    connect(&work->draftWriter(), &DraftWriter::written, this, [this](const QString &, const QString &trouble) {
        // A draft written shows that the folder takes files again.
        if (trouble.isEmpty())
            folderNotice.clear();
        // A failed write replaces the draft's notice but leaves folderNotice standing; a good one
        // clears both.
        draftNotice = trouble.isEmpty() ? QString() : draftTroubleNotice(trouble);
        showStorageNotice();
    });
    showStorageNotice();
}

void MainWindow::showStorageNotice()
{
    // The folder's notice says already that drafts cannot be saved.
    QStringList notices = {folderNotice.isEmpty() ? draftNotice : folderNotice, unguardedNotice};
    // Without this an empty notice would still add its separator, leaving blank lines or making
    // the text non-empty and the label visible with nothing to say.
    notices.removeAll(QString());
    const QString text = notices.join(QStringLiteral("\n\n"));
    storageNotice->setText(text);
    storageNotice->setAccessibleName(text);
    storageNotice->setVisible(!text.isEmpty());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The user is at the window, so questions are allowed without asking anyone.
    if (endSession([] { return true; }))
        event->accept();
    else
        event->ignore();
}

bool MainWindow::askBeforeClosing()
{
    return askBeforeLosing(QStringLiteral("关闭"));
}

// action is the Chinese verb shown on the buttons and also the key that selects the case: close,
// import, and anything else is taken as clear. Returns true if the caller may go on.
bool MainWindow::askBeforeLosing(const QString &action)
{
    const QString actionEn = action == QStringLiteral("关闭")   ? QStringLiteral("close")
                             : action == QStringLiteral("导入") ? QStringLiteral("import")
                                                                : QStringLiteral("clear");
    const QString goOn = QStringLiteral("不提交，") + action;
    const QString capitalEn = actionEn.left(1).toUpper() + actionEn.mid(1);
    const QString goOnEn = capitalEn + QStringLiteral(" without submitting");
    const Prompts::Choice cancel{QStringLiteral("取消"), Prompts::Role::Reject, QStringLiteral("Cancel")};
    // Import and Clear come here even when the form itself has unsubmitted changes, because they
    // keep the form as an undo step; only closing needs the offer to submit.
    if (!work->hasUnsubmittedChanges() || action != QStringLiteral("关闭")) {
        // The work lies only in a step that undo or redo would bring back.
        const QList<Prompts::Choice> choices = {{goOn, Prompts::Role::Destructive, goOnEn}, cancel};
        const QString text = Prompts::bilingual(
            QStringLiteral("“撤销”或“重做”还能找回尚未提交的内容，%1后就找不回了。要%1吗？").arg(action),
            QStringLiteral("Undo or Redo can still bring back work not submitted, but not once you %1. %2 now?")
                .arg(actionEn, capitalEn));
        if (Prompts::ask(this, QStringLiteral("尚未提交"), text, choices) != 0)
            return false;
        // Only closing gives up the draft. After Import or Clear the model goes on and keeps the
        // draft in step by itself.
        if (action == QStringLiteral("关闭"))
            work->discarded();
        return true;
    }
    const QList<Prompts::Choice> choices = {
        {QStringLiteral("提交"), Prompts::Role::Accept, QStringLiteral("Submit")},
        {goOn, Prompts::Role::Destructive, goOnEn},
        cancel,
    };
    const int choice = Prompts::ask(this, QStringLiteral("尚未提交"),
                                    Prompts::bilingual(QStringLiteral("表单中有尚未提交的修改。关闭前要提交吗？"),
                                                       QStringLiteral("The form has changes not yet submitted. "
                                                                      "Submit them before closing?")),
                                    choices);
    if (choice == 1)
        work->discarded();
    // Here 0 is Submit and 1 goes on without it, unlike the shorter list above, where 0 goes on. A
    // submit that is refused or fails returns false, so the window stays open with the work in it.
    return choice == 1 || (choice == 0 && submit());
}

void MainWindow::followSession()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 5 would close every window after commitDataRequest, asking a second time.
    QGuiApplication::setFallbackSessionManagementEnabled(false);
#endif
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        bool interacting = false;
        // allowsInteraction() is called only if there is something to ask, and interacting records
        // whether it was granted. Permission once granted has to be given back with release(),
        // unless the whole shutdown is cancelled.
        const bool ends = endSession([&] { return interacting = manager.allowsInteraction(); });
        if (!ends)
            manager.cancel();
        else if (interacting)
            manager.release();
    });
}

// Returns false only if the user chose to stay. When questions are not allowed the work is kept as
// a draft, which the next start offers to restore.
bool MainWindow::endSession(const std::function<bool()> &allowsInteraction)
{
    if (work->closeMustAsk()) {
        if (!allowsInteraction())
            work->keptForNextStart();
        else if (!askBeforeClosing())
            return false;
    }
    // closed() may queue one last write or removal, so it has to come before finish(); the other
    // way round, that job would not be waited for.
    work->closed();
    // The last draft, or a removal queued by a submit, is on the disk before the program ends.
    work->draftWriter().finish();
    emit ended();
    return true;
}

// Replaces the earlier text rather than adding to it; an empty text takes this notice away.
void MainWindow::noteUnguardedFolder(const QString &text)
{
    unguardedNotice = text;
    showStorageNotice();
}
