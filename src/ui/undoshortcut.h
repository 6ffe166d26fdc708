#pragma once

#include <QList>

#include <functional>

class QShortcut;
class QWidget;

/// The window's one history, as the keys and the editors' menus reach it.
struct WindowHistory
{
    std::function<void()> undo, redo;
    std::function<bool()> canUndo, canRedo;
};

struct UndoShortcuts
{
    QShortcut *undo;
    QList<QShortcut *> redo;
};

/// The system's undo keys, Ctrl+Shift+Z and Ctrl+Y in every editor, and the
/// undo and redo entries of the editors' own right-click menus, all walk
/// history, and the menus show the keys; the editors' own undo is never
/// reached. Returns the shortcuts, for the buttons' tool tips.
UndoShortcuts useWindowHistory(QWidget *window, const QList<QWidget *> &editors, const WindowHistory &history);
