#include "ui/screenfit.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

QRect fittedGeometry(const QRect &available, const QSize &wanted, const QMargins &frame)
{
    const QRect room = available.marginsRemoved(frame);
    const QSize size = wanted.boundedTo(room.size()).expandedTo(QSize(0, 0));
    const QPoint spare((room.width() - size.width()) / 2, (room.height() - size.height()) / 2);
    return QRect(room.topLeft() + spare, size);
}

QRect keptOnScreen(const QRect &available, const QRect &frame)
{
    const QSize size = frame.size().boundedTo(available.size());
    const int x = qBound(available.left(), frame.left(), available.left() + available.width() - size.width());
    const int y = qBound(available.top(), frame.top(), available.top() + available.height() - size.height());
    return QRect(QPoint(x, y), size);
}

namespace {

QMargins frameMargins(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

// move() places a window's frame, setGeometry() its inside; a window placed
// by its inside before the frame exists would keep that place and have its
// title bar pushed off the screen.
void place(QWidget *window, const QRect &geometry, const QMargins &frame)
{
    window->resize(geometry.size());
    window->move(geometry.topLeft() - QPoint(frame.left(), frame.top()));
}

QRect availableArea(QWidget *window)
{
    const QScreen *screen = window->windowHandle() ? window->windowHandle()->screen() : window->screen();
    return screen->availableGeometry();
}

// Waits for the first move after which the window has a frame: the window
// manager has framed it, and the frame may push it past the work area.
class FrameFitter : public QObject
{
public:
    FrameFitter(QWidget *window, const QSize &wanted)
        : QObject(window)
        , m_window(window)
        , m_wanted(wanted)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Move) {
            if (m_window->frameGeometry() != m_window->geometry()) {
                m_window->removeEventFilter(this);
                const QMargins margins = frameMargins(m_window);
                // Scaled, the frame's device pixels come rounded to whole
                // device-independent ones; one more on each side keeps the
                // rounded-off rest on the screen too.
                const QMargins room = m_window->devicePixelRatioF() > 1 ? margins + QMargins(1, 1, 1, 1) : margins;
                place(m_window, fittedGeometry(availableArea(m_window), m_wanted, room), margins);
                deleteLater();
            }
        }
        return false;
    }

private:
    QWidget *m_window;
    QSize m_wanted;
};

} // namespace

void fitToScreen(QWidget *window, const QSize &wanted)
{
    place(window, fittedGeometry(availableArea(window), wanted), {});
    new FrameFitter(window, wanted);
}

void keepOnScreen(QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect kept = keptOnScreen(availableArea(window), frame);
    if (kept != frame)
        place(window, kept.marginsRemoved(frameMargins(window)), frameMargins(window));
}
