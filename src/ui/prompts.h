#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// Every message box and file dialog of the window goes through here, so that
// tests can see what would be shown and answer for the user.
namespace Prompts {

enum class Kind { Information, Warning, Critical };

/// How a question's button behaves; the system orders the buttons by role.
enum class Role { Accept, Destructive, Reject };

/// A button: its Chinese name, shown, and its English, the button's accessible description.
struct Choice
{
    QString text;
    Role role;
    QString en = {};
};

/// A box's text in both languages as the notices give theirs: the Chinese,
/// then the English on a line of its own. Paths and names the Chinese shows
/// are not repeated.
QString bilingual(const QString &zh, const QString &en);

void message(QWidget *parent, Kind kind, const QString &title, const QString &text);

/// Asks with one button per choice; returns the index of the choice taken.
/// Enter takes the first choice that is not Destructive; Escape or closing
/// the box takes the first choice with the Reject role, or Enter's choice
/// where none has it.
int ask(QWidget *parent, const QString &title, const QString &text, const QList<Choice> &choices);
QString saveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter);

using MessageHook = std::function<void(Kind kind, const QString &title, const QString &text)>;
using AskHook = std::function<int(const QString &title, const QString &text, const QList<Choice> &choices)>;
using SaveFileHook = std::function<QString(const QString &caption, const QString &proposed, const QString &filter)>;

/// Held while a box or dialog of parent's window is open: when it ends, the
/// window asks to be active again and the widget that had the focus gets it
/// back, so that the user types on where they were without a click.
class FocusReturn
{
public:
    explicit FocusReturn(QWidget *parent);
    ~FocusReturn();
    FocusReturn(const FocusReturn &) = delete;
    FocusReturn &operator=(const FocusReturn &) = delete;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
};

/// Replaces the real boxes and dialogs; pass an empty function to restore them.
void setMessageHook(MessageHook hook);
void setAskHook(AskHook hook);
void setSaveFileHook(SaveFileHook hook);

} // namespace Prompts
