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
#include <QSessionManager>
#include <QTimer>

void MainWindow::_save()
{
    submit();
}

bool MainWindow::submit()
{
    if (refuseInvalidForm(QStringLiteral("无法提交")))
        return false;
    if (!mayReplaceDataFile())
        return false;
    const QByteArray bytes = serializeRecord(recordOf(values()));
    QString error;
    WriteFailure failure = WriteFailure::Other;
    if (!writeDataFile(DATA_FILE, bytes, &error, &failure)) {
        if (failure == WriteFailure::FolderNotWritable)
            error += QStringLiteral("\n\n") + unwritableFolderAdvice();
        Prompts::message(this, Prompts::Kind::Critical, QStringLiteral("提交失败"), error);
        return false;
    }
    work->submitted(bytes);
    Prompts::message(this, Prompts::Kind::Information, QStringLiteral("已提交"),
                     QStringLiteral("资料已保存到：\n") + QDir::toNativeSeparators(DATA_FILE));
    return true;
}

bool MainWindow::mayReplaceDataFile()
{
    const QString path = QDir::toNativeSeparators(DATA_FILE);
    QString title;
    QString text;
    switch (work->dataFileChange()) {
    case DataFileWatch::Change::None:
        return true;
    case DataFileWatch::Change::Elsewhere:
        title = QStringLiteral("资料文件已被改动");
        text = QStringLiteral("资料文件在本窗口上次读取或保存之后被改动过，可能是另一个窗口或程序所为：\n%1\n\n"
                              "提交会用本窗口的表单替换其中的内容。")
                   .arg(path);
        break;
    case DataFileWatch::Change::Unread:
        title = QStringLiteral("资料文件未能载入");
        text = QStringLiteral("资料文件未能载入，其中的内容不在本表单里：\n%1\n\n提交会用本窗口的表单替换它。")
                   .arg(path);
        break;
    }
    const QList<Prompts::Choice> choices = {
        {QStringLiteral("替换"), Prompts::Role::Destructive},
        {QStringLiteral("取消"), Prompts::Role::Reject},
    };
    return Prompts::ask(this, title, text, choices) == 0;
}

void MainWindow::_load()
{
    // At start-up a missing file simply means a new form.
    if (!QFileInfo::exists(DATA_FILE)) {
        work->noDataFile();
        if (started)
            Prompts::message(this, Prompts::Kind::Information, QStringLiteral("没有可导入的资料"),
                             QStringLiteral("还没有提交过资料，资料文件不存在：\n")
                                 + QDir::toNativeSeparators(DATA_FILE));
        return;
    }
    QByteArray bytes;
    FormRecord record;
    QString error;
    if (!readDataFile(DATA_FILE, &bytes, &error)) {
        work->dataFileUnread();
        Prompts::message(this, Prompts::Kind::Warning, QStringLiteral("载入失败"), error);
        return;
    }
    if (!parseRecord(bytes, &record, &error)) {
        work->dataFileUnread();
        Prompts::message(this, Prompts::Kind::Warning, QStringLiteral("载入失败"),
                         QStringLiteral("无法载入文件 %1：\n%2").arg(QDir::toNativeSeparators(DATA_FILE), error));
        return;
    }
    if (work->hasUnsubmittedChanges()) {
        const QList<Prompts::Choice> choices = {
            {QStringLiteral("导入"), Prompts::Role::Accept},
            {QStringLiteral("取消"), Prompts::Role::Reject},
        };
        if (Prompts::ask(this, QStringLiteral("导入简历"),
                         QStringLiteral("表单中有尚未提交的修改。导入会用上次提交的资料替换整张表单；"
                                        "导入后可以用“撤销”找回现在的内容。"),
                         choices)
            != 0) {
            work->importCancelled();
            return;
        }
    }
    const auto fillFromFile = [this, &record] { fill(record); };
    // The form at start-up is nothing the user would want back.
    if (started) {
        work->imported(bytes, fillFromFile);
        speech->imported();
    } else
        work->loaded(bytes, fillFromFile);
    marks->clearAll();
    if (const QList<UnshownValue> unshown = unshownValues(record); !unshown.isEmpty()) {
        const QString text
            = QStringLiteral("以下资料未能在表单中显示，下次提交时会被替换：\n") + unshownValuesText(unshown);
        const auto tell = [this, text] {
            Prompts::message(this, Prompts::Kind::Information, QStringLiteral("部分资料未能显示"), text);
        };
        // At start-up the box waits for the window, so that the form it speaks of is in view behind it.
        started ? tell() : QTimer::singleShot(0, this, tell);
    }
}

void MainWindow::fill(const FormRecord &record)
{
    QHash<QString, QString> members;
    for (const auto &member : record)
        members.insert(member.first, member.second);
    for (const FieldSpec &f : ALL_FIELDS) {
        const auto it = members.constFind(f.key);
        if (it != members.constEnd())
            _set(f.key, *it);
    }
}

bool MainWindow::offerDraft(FormRecord *draft)
{
    if (!work->draftToOffer(draft))
        return false;
    const QList<Prompts::Choice> choices = {
        {QStringLiteral("恢复草稿"), Prompts::Role::Accept},
        {QStringLiteral("放弃草稿"), Prompts::Role::Destructive},
    };
    const QString start
        = QFileInfo::exists(DATA_FILE) ? QStringLiteral("从上次提交的资料开始") : QStringLiteral("从空白的表单开始");
    const int choice = Prompts::ask(
        this, QStringLiteral("恢复草稿"),
        QStringLiteral("上次没有提交就结束了，尚未提交的内容保存在草稿里：\n%1\n\n恢复草稿，还是放弃它、%2？")
            .arg(QDir::toNativeSeparators(work->draftFile()), start),
        choices);
    if (choice == 0)
        return true;
    work->draftDeclined();
    return false;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!work->closeMustAsk() || askBeforeClosing()) {
        work->closed();
        event->accept();
    } else {
        event->ignore();
    }
}

bool MainWindow::askBeforeClosing()
{
    if (!work->hasUnsubmittedChanges()) {
        // The work lies only in a step that undo or redo would bring back.
        const QList<Prompts::Choice> choices = {
            {QStringLiteral("不提交，关闭"), Prompts::Role::Destructive},
            {QStringLiteral("取消"), Prompts::Role::Reject},
        };
        if (Prompts::ask(this, QStringLiteral("尚未提交"),
                         QStringLiteral("“撤销”或“重做”还能找回尚未提交的内容，关闭后就找不回了。要关闭吗？"), choices)
            != 0)
            return false;
        work->discarded();
        return true;
    }
    const QList<Prompts::Choice> choices = {
        {QStringLiteral("提交"), Prompts::Role::Accept},
        {QStringLiteral("不提交，关闭"), Prompts::Role::Destructive},
        {QStringLiteral("取消"), Prompts::Role::Reject},
    };
    const int choice = Prompts::ask(this, QStringLiteral("尚未提交"),
                                    QStringLiteral("表单中有尚未提交的修改。关闭前要提交吗？"), choices);
    if (choice == 1)
        work->discarded();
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
        const bool ends = endSession([&] { return interacting = manager.allowsInteraction(); });
        if (!ends)
            manager.cancel();
        else if (interacting)
            manager.release();
    });
}

bool MainWindow::endSession(const std::function<bool()> &allowsInteraction)
{
    if (!work->closeMustAsk())
        return true;
    if (!allowsInteraction()) {
        work->keptForNextStart();
        return true;
    }
    return askBeforeClosing();
}
