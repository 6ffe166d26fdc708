#pragma once

#include <QList>

class QShortcut;
class QWidget;

struct UndoShortcuts
{
    QShortcut *undo;
    QList<QShortcut *> redo;
};

/// The window's own undo (the system's undo keys) and redo (Ctrl+Shift+Z and
/// Ctrl+Y everywhere). A line or text editor with something of its own to
/// undo or redo keeps these keys, as users expect; otherwise, and from every
/// other editor, they reach the returned shortcuts.
UndoShortcuts addWindowUndoShortcuts(QWidget *window, const QList<QWidget *> &editors);
