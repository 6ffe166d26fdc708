#pragma once

#include <QString>

/// The system's font folder as the system reports it (on Windows the Fonts
/// folder, usually %WINDIR%\Fonts, whichever drive Windows is on), with
/// forward slashes. Empty where the system names none.
QString systemFontsFolder();

/// The font file for configured: an absolute path as it is, a bare file name
/// in fontsFolder.
QString fontFileIn(const QString &configured, const QString &fontsFolder);
