#pragma once

#include "platform.h"

#include <QString>
#include <QStringList>

/// The system's font folders, with forward slashes: on Windows the Fonts
/// folder as Windows reports it (usually %WINDIR%\Fonts, whichever drive
/// Windows is on); elsewhere the "fonts" folders of the user's and the
/// system's data folders (~/.local/share/fonts, /usr/local/share/fonts,
/// /usr/share/fonts), those that exist. Empty where the system names none.
QStringList systemFontsFolders();

/// The font files to look for, in order, for the configured font: an
/// absolute path as it is; a bare file name in fontsFolders, where on systems
/// other than Windows a font may also lie in a subfolder (Debian's packages
/// put theirs in folders of their own). The files found, or where none is,
/// the name in each folder. On Windows a collection named bare is followed by
/// the single font of the same name.
QStringList fontFilesFor(HostSystem system, const QString &configured, const QStringList &fontsFolders);
