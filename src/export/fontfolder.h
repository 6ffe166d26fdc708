#pragma once

#include "platform.h"

#include <QString>
#include <QStringList>

/// The system's font folder as the system reports it (on Windows the Fonts
/// folder, usually %WINDIR%\Fonts, whichever drive Windows is on), with
/// forward slashes. Empty where the system names none.
QString systemFontsFolder();

/// The font files to look for, in order, for the configured font: an
/// absolute path as it is, a bare file name in fontsFolder. On Windows a
/// collection named bare is followed by the single font of the same name.
QStringList fontFilesFor(HostSystem system, const QString &configured, const QString &fontsFolder);
