#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

// Every message box and file dialog of the window goes through here, so that
// tests can see what would be shown and answer for the user.
namespace Prompts {

enum class Kind { Information, Warning, Critical };

/// How a question's button behaves; the system orders the buttons by role.
enum class Role { Accept, Destructive, Reject };

struct Choice
{
    QString text;
    Role role;
};

void message(QWidget *parent, Kind kind, const QString &title, const QString &text);

/// Asks with one button per choice; returns the index of the choice taken.
/// Enter takes the first choice that is not Destructive; Escape or closing
/// the box takes the first choice with the Reject role.
int ask(QWidget *parent, const QString &title, const QString &text, const QList<Choice> &choices);
QString saveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter);

using MessageHook = std::function<void(Kind kind, const QString &title, const QString &text)>;
using AskHook = std::function<int(const QString &title, const QString &text, const QList<Choice> &choices)>;
using SaveFileHook = std::function<QString(const QString &caption, const QString &proposed, const QString &filter)>;

/// Replaces the real boxes and dialogs; pass an empty function to restore them.
void setMessageHook(MessageHook hook);
void setAskHook(AskHook hook);
void setSaveFileHook(SaveFileHook hook);

} // namespace Prompts
