#include "ui/prompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace Prompts {

namespace {

MessageHook &messageHook()
{
    static MessageHook hook;
    return hook;
}

SaveFileHook &saveFileHook()
{
    static SaveFileHook hook;
    return hook;
}

} // namespace

void message(QWidget *parent, Kind kind, const QString &title, const QString &text)
{
    if (messageHook()) {
        messageHook()(kind, title, text);
        return;
    }
    // Texts name paths and echo what the user typed: never read them as markup.
    const QMessageBox::Icon icon = kind == Kind::Information ? QMessageBox::Information
                                   : kind == Kind::Warning   ? QMessageBox::Warning
                                                             : QMessageBox::Critical;
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)
{
    if (saveFileHook())
        return saveFileHook()(caption, proposed, filter);
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

void setMessageHook(MessageHook hook)
{
    messageHook() = std::move(hook);
}

void setSaveFileHook(SaveFileHook hook)
{
    saveFileHook() = std::move(hook);
}

} // namespace Prompts
