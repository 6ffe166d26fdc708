#include "ui/undoshortcut.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QTextEdit>

namespace {

const QKeySequence REDO_KEYS[] = {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)};

bool isRedo(const QKeyEvent *key)
{
    if (key->matches(QKeySequence::Redo))
        return true;
    const QKeySequence pressed(int(key->modifiers() & ~Qt::KeypadModifier) | key->key());
    for (const QKeySequence &redo : REDO_KEYS)
        if (pressed == redo)
            return true;
    return false;
}

bool hasOwn(QObject *editor, bool redo)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return redo ? line->isRedoAvailable() : line->isUndoAvailable();
    if (auto *text = qobject_cast<QTextEdit *>(editor))
        return redo ? text->document()->isRedoAvailable() : text->document()->isUndoAvailable();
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
        // An editor claims these keys through ShortcutOverride; swallowed
        // here unaccepted, they go to the window's shortcuts instead.
        if (event->type() == QEvent::ShortcutOverride) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->matches(QKeySequence::Undo) && !hasOwn(watched, false))
                return true;
            if (isRedo(key) && !hasOwn(watched, true))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

UndoShortcuts addWindowUndoShortcuts(QWidget *window, const QList<QWidget *> &editors)
{
    auto *filter = new UndoKeysFilter(window);
    for (QWidget *editor : editors)
        editor->installEventFilter(filter);
    UndoShortcuts shortcuts{new QShortcut(QKeySequence::Undo, window), {}};
    for (const QKeySequence &redo : REDO_KEYS)
        shortcuts.redo << new QShortcut(redo, window);
    return shortcuts;
}
