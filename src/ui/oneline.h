#pragma once

class QLineEdit;

/// Keeps line to one line whatever reaches it (typing, a paste, a drop, the
/// middle button, setText): line breaks become spaces as oneLine says, within
/// the same change, so that the window's history sees one edit.
void holdOneLine(QLineEdit *line);
