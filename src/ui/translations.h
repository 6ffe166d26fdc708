#pragma once

class QCoreApplication;

/// Lets Qt's own texts (file dialogs, editor menus, the calendar, the print
/// dialog and preview) speak Chinese: makes zh_CN the default locale and
/// installs Qt's Chinese catalogue for qtbase, looked for in "translations"
/// beside the program first, then in Qt's translations folder. The program's
/// own texts are literals and its dates are written with explicit formats, so
/// neither changes. Returns whether the catalogue was found; without it Qt's
/// texts stay English and nothing else changes.
bool useChineseForQtTexts(QCoreApplication &app);
