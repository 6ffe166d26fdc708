#include "ui/keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace {

bool isEnter(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & ~Qt::KeypadModifier);
}

bool isHeldPress(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // Space needs nothing: a button takes it on release, after a press it saw itself.
    const auto *key = static_cast<const QKeyEvent *>(event);
    return key->isAutoRepeat() && isEnter(key);
}

class CalendarKeys : public QObject
{
public:
    CalendarKeys(QDateTimeEdit *edit, std::function<QDate(const QDate &)> page)
        : QObject(edit)
        , m_edit(edit)
        , m_page(std::move(page))
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_edit && event->type() == QEvent::MouseButtonPress) {
            // The press may open the pop-up: watch it before it shows.
            watchPopup();
            return false;
        }
        // However the pop-up was opened, this is the date Escape puts back.
        if (watched == m_popup && event->type() == QEvent::Show) {
            m_before = m_edit->date();
            // The editor has just put its own date's month in view; only the page moves, not the date.
            const QDate page = m_page ? m_page(m_before) : m_before;
            if (page.isValid() && page != m_before)
                m_edit->calendarWidget()->setCurrentPage(page.year(), page.month());
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (watched == m_edit && opensPopup(key)) {
            open();
            return true;
        }
        if (watched == m_popup && key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // Moving through the days already sets the editor's date; Escape takes that back.
            m_popup->close();
            m_edit->setDate(m_before);
            return true;
        }
        return false;
    }

private:
    static bool opensPopup(const QKeyEvent *key)
    {
        return (key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier)
               || (key->key() == Qt::Key_Down && (key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier);
    }

    void open()
    {
        if (m_edit->isReadOnly() || !m_edit->calendarPopup())
            return;
        watchPopup();
        // The editor has no call that opens its pop-up; a press on its arrow
        // does, and places the pop-up by the editor's own rule.
        // Drawn as an editable combo box, as the editor itself hit-tests it.
        QStyleOptionComboBox option;
        option.initFrom(m_edit);
        option.editable = true;
        option.subControls = QStyle::SC_All;
        const QRect arrow
            = m_edit->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, m_edit);
        QMouseEvent press(QEvent::MouseButtonPress, arrow.center(), m_edit->mapToGlobal(arrow.center()), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_edit, &press);
    }

    void watchPopup()
    {
        if (!m_edit->calendarPopup())
            return;
        QCalendarWidget *calendar = m_edit->calendarWidget();
        if (calendar && calendar->window() != m_popup) {
            m_popup = calendar->window();
            m_popup->installEventFilter(this);
        }
    }

    QDateTimeEdit *m_edit;
    std::function<QDate(const QDate &)> m_page;
    QWidget *m_popup = nullptr;
    QDate m_before;
};

class EnterPresses : public QObject
{
public:
    explicit EnterPresses(QAbstractButton *button)
        : QObject(button)
        , m_button(button)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_button || event->type() != QEvent::KeyPress)
            return false;
        if (isHeldPress(event))
            return true;
        if (isEnter(static_cast<QKeyEvent *>(event))) {
            m_button->click();
            return true;
        }
        return false;
    }

private:
    QAbstractButton *m_button;
};

class HeldKeys : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override { return isHeldPress(event); }
};

} // namespace

void openCalendarFromKeys(QDateTimeEdit *edit, std::function<QDate(const QDate &shown)> page)
{
    new CalendarKeys(edit, std::move(page));
}

namespace {

class HeldKeyGuard : public QObject
{
public:
    static constexpr char NAME[] = "heldKeyGuard";

    explicit HeldKeyGuard(QWidget *widget)
        : QObject(widget)
    {
        // Found by name: without Q_OBJECT, findChild would take any child for one.
        setObjectName(QLatin1String(NAME));
        widget->installEventFilter(this);
    }

    bool armed = true;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (!armed || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        if (static_cast<QKeyEvent *>(event)->isAutoRepeat())
            return true;
        armed = false;
        return false;
    }
};

} // namespace

void pressOnEnter(QAbstractButton *button)
{
    new EnterPresses(button);
}

void ignoreHeldKeyIn(QWidget *widget)
{
    if (QObject *guard = widget->findChild<QObject *>(QLatin1String(HeldKeyGuard::NAME), Qt::FindDirectChildrenOnly))
        static_cast<HeldKeyGuard *>(guard)->armed = true;
    else
        new HeldKeyGuard(widget);
}

void ignoreHeldKeys(QWidget *box)
{
    auto *filter = new HeldKeys(box);
    box->installEventFilter(filter);
    for (QWidget *child : box->findChildren<QWidget *>())
        child->installEventFilter(filter);
}

void setEnabledKeepingFocus(QWidget *button, bool enabled)
{
    if (!enabled && button->hasFocus()) {
        for (QWidget *w = button->previousInFocusChain(); w && w != button; w = w->previousInFocusChain()) {
            if (w->window() == button->window() && w->isEnabled() && w->isVisible()
                && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    button->setEnabled(enabled);
}
