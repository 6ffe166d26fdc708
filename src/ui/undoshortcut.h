#pragma once

#include <QList>

class QShortcut;
class QWidget;

/// The window's own Ctrl+Z (the system's undo keys). A line or text editor
/// with something of its own to undo keeps these keys, as users expect;
/// otherwise, and from every other editor, they reach the returned shortcut.
QShortcut *addWindowUndoShortcut(QWidget *window, const QList<QWidget *> &editors);
