// Linked into the start-up programs: ends the process once the first window
// has painted its first frame. Qt calls the hook from inside QApplication's
// constructor, so the program's own main() runs unchanged.

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace {

class QuitAfterFirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            qApp->removeEventFilter(this);
            // A frame is painted in one pass over the whole widget tree; the
            // timer fires once that pass and its flush have ended.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }
};

void quitAfterFirstPaint()
{
    qApp->installEventFilter(new QuitAfterFirstPaint(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(quitAfterFirstPaint)
