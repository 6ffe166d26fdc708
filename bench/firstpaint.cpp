/*
 * Filters the whole application's events until the first widget paint, then takes the filter off
 * and schedules done.
 */
#include "firstpaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

FirstPaint::FirstPaint(std::function<void()> done, QObject *parent)
    : QObject(parent)
    , m_done(std::move(done))
{
    qApp->installEventFilter(this);
}

bool FirstPaint::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
        m_seen = true;
        qApp->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] { m_done(); });
    }
    // The widget still gets the event and paints.
    return false;
}
