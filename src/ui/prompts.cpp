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
    switch (kind) {
    case Kind::Information:
        QMessageBox::information(parent, title, text);
        break;
    case Kind::Warning:
        QMessageBox::warning(parent, title, text);
        break;
    case Kind::Critical:
        QMessageBox::critical(parent, title, text);
        break;
    }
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
