#pragma once

class QWidget;

/// Until editor has the keyboard focus, the mouse wheel over it scrolls the
/// form around it and leaves its value alone; once focused, it takes the
/// wheel as usual. The wheel no longer gives it the focus; a click still does.
void scrollPastWhileUnfocused(QWidget *editor);
