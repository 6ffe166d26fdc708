#pragma once

#include <QString>

#include <functional>

class QWidget;

// Every message box and file dialog of the window goes through here, so that
// tests can see what would be shown and answer for the user.
namespace Prompts {

enum class Kind { Information, Warning, Critical };

void message(QWidget *parent, Kind kind, const QString &title, const QString &text);
QString saveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter);

using MessageHook = std::function<void(Kind kind, const QString &title, const QString &text)>;
using SaveFileHook = std::function<QString(const QString &caption, const QString &proposed, const QString &filter)>;

/// Replaces the real boxes and dialogs; pass an empty function to restore them.
void setMessageHook(MessageHook hook);
void setSaveFileHook(SaveFileHook hook);

} // namespace Prompts
