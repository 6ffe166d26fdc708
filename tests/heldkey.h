#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

/// A key held down as the keyboard sends it: one press, then for each repeat
/// a release and a press marked as auto-repeated (as X11 and Windows deliver
/// them), and the release when the key is let go. With release false the key
/// stays down after the repeats.
inline void holdKey(QWindow *window, Qt::Key key, Qt::KeyboardModifiers modifiers, int repeats, bool press = true,
                    bool release = true)
{
    const auto send = [&](QEvent::Type type, bool autoRepeat) {
        QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
        QCoreApplication::sendEvent(window, &event);
    };
    if (press)
        send(QEvent::KeyPress, false);
    for (int i = 0; i < repeats; ++i) {
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
    }
    if (release)
        send(QEvent::KeyRelease, false);
}
