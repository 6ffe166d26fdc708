#pragma once

#include <QString>

class QWidget;

/// Asks where to save with the system's own save dialog where the program
/// drives it directly (Windows), otherwise with Qt's, in the theme. filter is
/// one "Name (*.suffix)"; a bare name gets the suffix, and the dialog asks
/// before a file is replaced. The empty text when the user cancelled.
///
/// Neither dialog keeps anything after the program ends: Qt's file dialog
/// reads and writes its folder, history and view as QSettings of the
/// organisation "QtProject" in the user's scope as it is made and destroyed
/// (~/.config/QtProject.conf on Linux, and on Windows the registry key
/// HKCU\Software\QtProject, which merely reading creates), so on Windows it
/// is not made at all unless the application asks for Qt's dialogs
/// (Qt::AA_DontUseNativeDialogs, as the tests do), and elsewhere its settings
/// point at a folder that cannot exist.
QString askSaveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter);
