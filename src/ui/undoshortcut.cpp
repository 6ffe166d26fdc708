#include "ui/undoshortcut.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QTextEdit>

namespace {

bool hasOwnUndo(QObject *editor)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->isUndoAvailable();
    if (auto *text = qobject_cast<QTextEdit *>(editor))
        return text->document()->isUndoAvailable();
    // A date editor's text is its value's picture; its own undo would only
    // step back through half-typed dates.
    return false;
}

class UndoKeysFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An editor claims the undo keys through ShortcutOverride; swallowed
        // here unaccepted, they go to the window's shortcut instead.
        if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Undo)
            && !hasOwnUndo(watched))
            return true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QShortcut *addWindowUndoShortcut(QWidget *window, const QList<QWidget *> &editors)
{
    auto *filter = new UndoKeysFilter(window);
    for (QWidget *editor : editors)
        editor->installEventFilter(filter);
    return new QShortcut(QKeySequence::Undo, window);
}
