#include "ui/wheelguard.h"

#include <QAbstractScrollArea>
#include <QEvent>

namespace {

class WheelGuard : public QObject
{
public:
    WheelGuard(QWidget *editor)
        : QObject(editor)
        , editor(editor)
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An ignored event goes on to the parents, up to the scroll area.
        if (event->type() == QEvent::Wheel && !editor->hasFocus()) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *editor;
};

} // namespace

void scrollPastWhileUnfocused(QWidget *editor)
{
    // Qt's combo boxes and spin boxes take the focus on the wheel by default,
    // which would make the very first turn change the value.
    editor->setFocusPolicy(Qt::StrongFocus);
    auto *guard = new WheelGuard(editor);
    // A scroll area receives the wheel through its viewport.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(editor))
        area->viewport()->installEventFilter(guard);
    else
        editor->installEventFilter(guard);
}
