#include "ui/undoshortcut.h"

#include <QAbstractSpinBox>
#include <QChildEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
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

// Qt names the entries of a text box's menu; a line editor's (Qt 5) are
// known by their text, as Qt translates it.
bool isEntry(const QAction *action, const char *name, const char *text)
{
    return action->objectName() == QLatin1String(name)
           || action->text().startsWith(QCoreApplication::translate("QLineEdit", text));
}

class HistoryFilter : public QObject
{
public:
    HistoryFilter(QObject *parent, WindowHistory history, const UndoShortcuts &keys)
        : QObject(parent)
        , history(std::move(history))
        , undoKey(keys.undo->key())
        , redoKey(keys.redo.first()->key())
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An editor claims these keys through ShortcutOverride; swallowed
        // here unaccepted, they go to the window's shortcuts instead.
        if (event->type() == QEvent::ShortcutOverride) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->matches(QKeySequence::Undo) || isRedo(key))
                return true;
        } else if (event->type() == QEvent::ChildAdded) {
            // The editors make their menu afresh, as a child, at each right
            // click; it is no QMenu yet while it is being made.
            if (!qobject_cast<QMenu *>(watched))
                static_cast<QChildEvent *>(event)->child()->installEventFilter(this);
        } else if (auto *menu = qobject_cast<QMenu *>(watched); menu && event->type() == QEvent::Show) {
            reroute(menu);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void reroute(QMenu *menu)
    {
        for (QAction *action : menu->actions()) {
            const bool undo = isEntry(action, "edit-undo", "&Undo");
            if (!undo && !isEntry(action, "edit-redo", "&Redo"))
                continue;
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, undo ? history.undo : history.redo);
            action->setEnabled(undo ? history.canUndo() : history.canRedo());
            // Qt leaves out a key that a shortcut of the window holds, and these are the window's.
            const QString name = action->text().section(QLatin1Char('\t'), 0, 0);
            action->setText(name + QLatin1Char('\t') + (undo ? undoKey : redoKey).toString(QKeySequence::NativeText));
        }
    }

    WindowHistory history;
    QKeySequence undoKey, redoKey;
};

} // namespace

UndoShortcuts useWindowHistory(QWidget *window, const QList<QWidget *> &editors, const WindowHistory &history)
{
    UndoShortcuts shortcuts{new QShortcut(QKeySequence::Undo, window), {}};
    QObject::connect(shortcuts.undo, &QShortcut::activated, window, history.undo);
    for (const QKeySequence &redo : REDO_KEYS) {
        shortcuts.redo << new QShortcut(redo, window);
        QObject::connect(shortcuts.redo.last(), &QShortcut::activated, window, history.redo);
    }
    auto *filter = new HistoryFilter(window, history, shortcuts);
    for (QWidget *editor : editors) {
        editor->installEventFilter(filter);
        // A date editor's menu is its inner line editor's.
        if (qobject_cast<QAbstractSpinBox *>(editor))
            for (QLineEdit *inner : editor->findChildren<QLineEdit *>())
                inner->installEventFilter(filter);
        // A text box's menu is its viewport's.
        if (auto *text = qobject_cast<QTextEdit *>(editor)) {
            text->viewport()->installEventFilter(filter);
            text->setUndoRedoEnabled(false);
        }
    }
    return shortcuts;
}
