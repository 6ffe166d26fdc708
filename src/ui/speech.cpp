#include "ui/speech.h"

#include "ui/accessibleline.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>

#include <utility>

namespace {

constexpr char FIELD_MESSAGE[] = "fieldMessage";
constexpr char FIELD_LABEL[] = "fieldLabel";

// Shown for a moment as a notification, which screen readers speak.
class SpokenNotice : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
};

// What the notice lies in: Orca speaks a notification of a status bar
// without the word "notification" before it.
class SpokenNoticeBar : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
};

// The English label is part of the editor's name (through the Chinese label),
// the message line of its description. Related to the editor they are not
// "unrelated labels", which Orca reads out on entering a group. The editor is
// not told of the relation: its name comes from the Chinese label alone.
class FieldText : public QAccessibleWidget
{
public:
    explicit FieldText(QLabel *label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return spokenForm(static_cast<QLabel *>(widget())->text());
        return QAccessibleWidget::text(t);
    }

    QVector<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        QVector<QPair<QAccessibleInterface *, QAccessible::Relation>> result;
        // How the editor stands to this text. Decided here: the interface may
        // be made before the line is named.
        const QAccessible::Relation relation
            = widget()->objectName() == QLatin1String(FIELD_MESSAGE) ? QAccessible::Controlled : QAccessible::Labelled;
        QWidget *editor = editorOf(widget());
        if (editor && (match & relation))
            result.append({QAccessible::queryAccessibleInterface(editor), relation});
        return result;
    }

private:
    static QWidget *editorOf(QWidget *message)
    {
        const QWidget *cell = message->parentWidget();
        const auto *label
            = cell ? cell->findChild<QLabel *>(QLatin1String(FIELD_LABEL), Qt::FindDirectChildrenOnly) : nullptr;
        return label ? label->buddy() : nullptr;
    }
};

QAccessibleInterface *formInterfaces(const QString &className, QObject *object)
{
    if (className == QLatin1String("SpokenNoticeBar"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::StatusBar);
    if (className == QLatin1String("SpokenNotice"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Notification);
    if (className == QLatin1String("FieldNote"))
        return new FieldText(static_cast<QLabel *>(object));
    if (className == QLatin1String("QLineEdit"))
        return new AccessibleLine(static_cast<QLineEdit *>(object));
    return nullptr;
}

bool fromHiddenWindow(const QAccessibleEvent *event)
{
    const QObject *object = event->object();
    return object && object->isWidgetType() && !static_cast<const QWidget *>(object)->window()->isVisible();
}

// What widgets of a hidden window say of themselves (a date editor's
// calendar follows every step of the date) only keeps a screen reader busy
// while the keys wait for it; their windows' showing and hiding still goes.
bool unseenChange(const QAccessibleEvent *event)
{
    switch (event->type()) {
    case QAccessible::Focus:
    case QAccessible::NameChanged:
    case QAccessible::DescriptionChanged:
    case QAccessible::ValueChanged:
    case QAccessible::StateChanged:
    case QAccessible::Selection:
    case QAccessible::SelectionAdd:
    case QAccessible::SelectionRemove:
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
        return fromHiddenWindow(event);
    default:
        return false;
    }
}

// Orca reads a spin button's text when its value changes, but Qt gives a date
// editor no number for its value: Orca took every date for the same value and
// read only the first change. The date editors tell their new date themselves
// (followDate); on Windows, UI Automation reads the value's text and keeps it.
bool unreadDateValue(const QAccessibleEvent *event)
{
#ifdef Q_OS_WIN
    Q_UNUSED(event);
    return false;
#else
    return event->type() == QAccessible::ValueChanged && qobject_cast<QDateTimeEdit *>(event->object());
#endif
}

// Qt's table views (the calendar's among them) send focus for their current
// cell whether or not they have the focus, so the calendar of a date editor
// took the screen reader's focus at every change of the date.
void guardFocus(QAccessibleEvent *event)
{
    if (unseenChange(event) || unreadDateValue(event))
        return;
    // updateAccessibility has already applied a table's model change to its
    // interface; the bridges do nothing more with it, and a second pass would
    // apply it twice.
    if (event->type() == QAccessible::TableModelChanged)
        return;
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(guardFocus);
}

} // namespace

void Speech::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(formInterfaces);
        QAccessible::installUpdateHandler(guardFocus);
        return true;
    }();
    Q_UNUSED(installed);
}

Speech::Speech(QWidget *window)
    : QObject(window)
    , m_notice(new SpokenNotice(new SpokenNoticeBar(window)))
{
    install();
    m_notice->parentWidget()->setFixedSize(0, 0);
    m_notice->parentWidget()->setFocusPolicy(Qt::NoFocus);
    m_notice->setObjectName(QStringLiteral("spokenNotice"));
    m_notice->setFocusPolicy(Qt::NoFocus);
    m_notice->setFixedSize(0, 0);
    m_notice->hide();
    m_settle.setSingleShot(true);
    m_settle.setInterval(500);
    connect(&m_settle, &QTimer::timeout, this, &Speech::settled);
}

void Speech::say(const QString &text)
{
    if (text.isEmpty())
        return;
    m_pending << text;
    schedule();
}

void Speech::schedule()
{
    if (!m_scheduled) {
        m_scheduled = true;
        QTimer::singleShot(0, this, &Speech::flush);
    }
}

QString Speech::lastAnnouncement() const
{
    return m_notice->accessibleName();
}

void Speech::flush()
{
    m_scheduled = false;
    // Undo, redo, Clear and Import change the editor with the cursor without
    // a word from it, and a drop-down says nothing of its new value itself.
    const QString value = focusedValue();
    // The step's own change of the editor is told with it, not again when it settles.
    const bool changedByStep = m_replaying && m_changing && m_changing == QApplication::focusWidget();
    if (!value.isEmpty() && m_replaying && (changedByStep || value != m_valueBefore))
        m_pending << value;
    if (changedByStep) {
        if (const QString note = endRun(); !note.isEmpty())
            m_pending << note;
    }
    m_replaying = false;
    if (m_pending.isEmpty())
        return;
    const QString text = spokenForm(m_pending.join(QStringLiteral(". ")));
    m_pending.clear();
    m_notice->setAccessibleName(text);
    emit announced(text);
    if (!QAccessible::isActive())
        return;
    m_notice->hide();
    m_notice->show();
}

QString Speech::focusedValue()
{
    QWidget *focus = QApplication::focusWidget();
    if (auto *date = qobject_cast<QDateTimeEdit *>(focus)) {
        const int day = date->date().dayOfWeek();
        return QStringLiteral("%1 %2 · %3")
            .arg(date->text(), QLocale(QLocale::Chinese, QLocale::China).dayName(day), QLocale::c().dayName(day));
    }
    if (auto *combo = qobject_cast<QComboBox *>(focus))
        return combo->currentText();
    return {};
}

void Speech::replayed(const QString &text)
{
    if (!m_replaying)
        m_valueBefore = focusedValue();
    m_replaying = true;
    say(text);
}

void Speech::changing(QWidget *editor)
{
    if (m_changing != editor) {
        if (m_settle.isActive())
            settled();
        m_changing = editor;
    }
    m_settle.start();
}

void Speech::settled()
{
    const bool told = m_changing && m_changing->hasFocus();
    const QString note = endRun();
    if (told) {
        say(focusedValue());
        say(note);
    }
}

QString Speech::endRun()
{
    m_settle.stop();
    m_changing = nullptr;
    return std::exchange(m_changingNote, QString());
}

void Speech::sayOf(QWidget *editor, const QString &text)
{
    if (editor && editor->hasFocus() && (qobject_cast<QDateTimeEdit *>(editor) || qobject_cast<QComboBox *>(editor))) {
        changing(editor);
        m_changingNote = text; // only the last state of its message line counts
    } else {
        say(text);
    }
}

void Speech::corrected(QWidget *editor, const QString &zh, const QString &en)
{
    sayOf(editor, QStringLiteral("%1：已改正 · %2: corrected").arg(zh, en));
}

void Speech::replayedInto(QWidget *editor, const QString &value)
{
    // The date or choice with the cursor is told by flush, as after Clear.
    // An editor the step moves the cursor into is not read by Orca itself:
    // it takes a focus that follows a button's press as no news.
    if (editor->hasFocus() && !focusedValue().isEmpty())
        return;
    // A long value by its start, as a screen reader's line would begin.
    constexpr int START = 40;
    const QString told = value.isEmpty()         ? QStringLiteral("空 · empty")
                         : value.size() <= START ? value
                                                 : value.left(START) + QStringLiteral(" …");
    say(editor->accessibleName() + QStringLiteral("：") + told);
}

void Speech::draftRestored()
{
    say(QStringLiteral("已恢复草稿 · Draft restored"));
}

void Speech::undone(const QString &step)
{
    if (!step.isEmpty())
        replayed(QStringLiteral("已撤销：%1 · Undone").arg(step));
}

void Speech::redone(const QString &step)
{
    if (!step.isEmpty())
        replayed(QStringLiteral("已重做：%1 · Redone").arg(step));
}

void Speech::cleared()
{
    replayed(QStringLiteral("表单已清空 · Form cleared"));
}

void Speech::imported()
{
    replayed(QStringLiteral("已导入上次提交的资料 · Last submitted form imported"));
}

void Speech::followChoice(QComboBox *combo)
{
    const auto describe = [combo] { combo->setAccessibleDescription(combo->currentText()); };
    describe();
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, combo, describe] {
        describe();
        // A choice made in its list is read as the list closes, which is just before.
        if (combo->hasFocus() && m_listClosed != combo)
            changing(combo);
    });
    combo->installEventFilter(this);
}

bool Speech::eventFilter(QObject *watched, QEvent *event)
{
    // The calendar reads a week a row and its opening as a window of its own:
    // with a screen reader the date is typed or stepped instead.
    if (event->type() == QEvent::KeyPress && qobject_cast<QDateTimeEdit *>(watched) && QAccessible::isActive()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_F4 && modifiers == Qt::NoModifier)
            || (key->key() == Qt::Key_Down && modifiers == Qt::AltModifier)) {
            say(QStringLiteral("请直接输入日期，或用上下键逐步调整 · Type the date, or step it with Up and Down"));
            return true;
        }
    }
    // The list is the drop-down's one window, made when first needed.
    if (event->type() == QEvent::ChildPolished) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType() && static_cast<QWidget *>(child)->isWindow())
            child->installEventFilter(this);
    } else if (event->type() == QEvent::Hide && watched->parent() && qobject_cast<QComboBox *>(watched->parent())) {
        m_listClosed = static_cast<QWidget *>(watched->parent());
        QTimer::singleShot(0, this, [this] { m_listClosed = nullptr; });
    }
    return QObject::eventFilter(watched, event);
}

void Speech::followDate(QDateTimeEdit *date)
{
    date->installEventFilter(this);
    connect(date, &QDateTimeEdit::dateChanged, this, [this, date] {
        if (date->hasFocus())
            changing(date);
    });
}

#include "speech.moc"
