#include "ui/prompts.h"

#include "ui/keys.h"
#include "ui/savedialog.h"
#include "ui/spokenform.h"

#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace Prompts {

namespace {

MessageHook &messageHook()
{
    static MessageHook hook;
    return hook;
}

AskHook &askHook()
{
    static AskHook hook;
    return hook;
}

SaveFileHook &saveFileHook()
{
    static SaveFileHook hook;
    return hook;
}

// A box over a window not yet shown would make that window's native window
// early, and the window manager would then frame it past the screen's top
// edge when it shows; such a box stands alone.
// Screen readers find a box's text among its labels, which Orca at times
// missed; in the box's own name it is read every time, once, after the title.
void readWhole(QMessageBox *box, const QString &title, const QString &text)
{
    box->setAccessibleName(spokenForm(title + QStringLiteral("：") + text));
}

QWidget *shownOrNone(QWidget *parent)
{
    return parent && parent->window()->isVisible() ? parent : nullptr;
}

} // namespace

QString bilingual(const QString &zh, const QString &en)
{
    return zh + QLatin1Char('\n') + en;
}

FocusReturn::FocusReturn(QWidget *parent)
    : m_window(parent ? parent->window() : nullptr)
    , m_focus(m_window ? m_window->focusWidget() : nullptr)
{}

FocusReturn::~FocusReturn()
{
    if (!m_window || !m_window->isVisible())
        return;
    m_window->activateWindow();
    if (m_focus && m_focus->isVisible())
        m_focus->setFocus(Qt::ActiveWindowFocusReason);
}

void message(QWidget *parent, Kind kind, const QString &title, const QString &text)
{
    const FocusReturn focusReturn(parent);
    if (messageHook()) {
        messageHook()(kind, title, text);
        return;
    }
    // Texts name paths and echo what the user typed: never read them as markup.
    const QMessageBox::Icon icon = kind == Kind::Information ? QMessageBox::Information
                                   : kind == Kind::Warning   ? QMessageBox::Warning
                                                             : QMessageBox::Critical;
    QMessageBox box(icon, title, text, QMessageBox::Ok, shownOrNone(parent));
    box.setTextFormat(Qt::PlainText);
    readWhole(&box, title, text);
    ignoreHeldKeys(&box);
    box.exec();
}

int ask(QWidget *parent, const QString &title, const QString &text, const QList<Choice> &choices)
{
    const FocusReturn focusReturn(parent);
    if (askHook())
        return askHook()(title, text, choices);
    const auto firstWith = [&choices](auto matches) {
        for (int i = 0; i < choices.size(); ++i)
            if (matches(choices[i].role))
                return i;
        return -1;
    };
    const int cancel = firstWith([](Role role) { return role == Role::Reject; });
    // Enter never takes a choice that throws something away.
    const int preferred = std::max(0, firstWith([](Role role) { return role != Role::Destructive; }));

    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, shownOrNone(parent));
    box.setTextFormat(Qt::PlainText);
    readWhole(&box, title, text);
    QList<QAbstractButton *> buttons;
    for (const Choice &choice : choices) {
        const QMessageBox::ButtonRole role = choice.role == Role::Accept        ? QMessageBox::AcceptRole
                                             : choice.role == Role::Destructive ? QMessageBox::DestructiveRole
                                                                                : QMessageBox::RejectRole;
        buttons << box.addButton(choice.text, role);
        buttons.last()->setAccessibleDescription(choice.en);
    }
    // With nothing to cancel, Escape and the close button take the default
    // rather than nothing: the box cannot be left open for ever.
    const int escape = cancel >= 0 ? cancel : preferred;
    if (!buttons.isEmpty())
        box.setEscapeButton(buttons[escape]);
    if (!buttons.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton *>(buttons[preferred]));
    ignoreHeldKeys(&box);
    box.exec();
    const int taken = buttons.indexOf(box.clickedButton());
    return taken >= 0 ? taken : escape;
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)
{
    const FocusReturn focusReturn(parent);
    if (saveFileHook())
        return saveFileHook()(caption, proposed, filter);
    return askSaveFileName(parent, caption, proposed, filter);
}

void setMessageHook(MessageHook hook)
{
    messageHook() = std::move(hook);
}

void setAskHook(AskHook hook)
{
    askHook() = std::move(hook);
}

void setSaveFileHook(SaveFileHook hook)
{
    saveFileHook() = std::move(hook);
}

} // namespace Prompts
