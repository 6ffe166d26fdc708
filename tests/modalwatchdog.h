#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

/// Closes a modal box still open after five seconds, so that a test that
/// fails to answer it ends instead of waiting for a person. active() is
/// false once it had to.
class ModalWatchdog
{
public:
    ModalWatchdog()
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [] {
            if (QWidget *box = QApplication::activeModalWidget())
                box->close();
        });
        timer.start(5000);
    }

    bool active() const { return timer.isActive(); }

private:
    QTimer timer;
};
