#include "ui/fieldmarks.h"

#include "form/hints.h"
#include "form/schema.h"
#include "ui/speech.h"

#include <QBoxLayout>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTextEdit>

#include <algorithm>

namespace {

void setStyleProperty(QWidget *widget, const char *name, const char *value)
{
    if (widget->property(name).toByteArray() == value)
        return;
    widget->setProperty(name, QByteArray(value));
    // The style sheet reads properties only when a widget is polished.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// A message line that wraps inside its column, its height following its text
// at the width the column gives it. It answers no height-for-width question:
// asked of one widget, the layouts would ask it of the whole form, at every
// start and resize.
class MessageLine : public FieldNote
{
public:
    explicit MessageLine(QWidget *parent)
        : FieldNote(parent)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    bool hasHeightForWidth() const override { return false; }

    /// Keeps the height of one line of Chinese and English, which the font
    /// may set taller than its own, while the message is empty or fits on it.
    void reserveOneLine()
    {
        const QRect mixed = fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), Qt::TextWordWrap,
                                                       QStringLiteral("中 Ag"));
        m_lineHeight = qMax(fontMetrics().height(), mixed.height()) + 2;
        fitHeight();
    }

    void setMessage(const QString &message)
    {
        setText(message);
        setToolTip(message);
        fitHeight();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        fitHeight();
    }

private:
    void fitHeight()
    {
        // Not heightForWidth: it never answers less than the height already fixed.
        const int frame = height() - contentsRect().height();
        const int textHeight
            = fontMetrics()
                  .boundingRect(QRect(0, 0, contentsRect().width(), QWIDGETSIZE_MAX), Qt::TextWordWrap, text())
                  .height();
        const int needed = text().isEmpty() ? m_lineHeight : qMax(m_lineHeight, textHeight + frame);
        if (minimumHeight() != needed || maximumHeight() != needed)
            setFixedHeight(needed);
    }

    int m_lineHeight = 0;
};

} // namespace

FieldMarks::FieldMarks(FieldReader valueOf, QObject *parent)
    : QObject(parent)
    , m_valueOf(std::move(valueOf))
{
    m_changeMark.setSingleShot(true);
    m_changeMark.setInterval(CHANGE_MARK_MS);
    connect(&m_changeMark, &QTimer::timeout, this, [this] {
        if (m_changed)
            setStyleProperty(m_changed, CHANGE_PROPERTY, "");
    });
    m_pause.setSingleShot(true);
    m_pause.setInterval(1000);
    connect(&m_pause, &QTimer::timeout, this, &FieldMarks::paused);
}

void FieldMarks::addField(const QString &key, QWidget *editor, QBoxLayout *cellLayout)
{
    const auto schema
        = std::find_if(ALL_FIELDS.cbegin(), ALL_FIELDS.cend(), [&](const FieldSpec &f) { return f.key == key; });
    Q_ASSERT(schema != ALL_FIELDS.cend());
    Field field{&*schema, editor, nullptr, editor->accessibleDescription(), {}, {}, {}};
    if (mayHint(*schema)) {
        // The line is there, empty, before any mark, so that a short message
        // coming or going never moves the fields while someone types. A longer
        // one wraps inside the column, read whole, rather than widening it.
        auto *message = new MessageLine(cellLayout->parentWidget());
        message->setObjectName(QLatin1String(MESSAGE_NAME));
        message->ensurePolished();
        message->reserveOneLine();
        cellLayout->addWidget(message);
        field.message = message;
    }
    // A taller neighbour in the grid row leaves the spare height under the
    // editor instead of between the labels.
    cellLayout->addStretch(1);

    editor->installEventFilter(this);
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        connect(line, &QLineEdit::textChanged, this, [this, line] { edited(*fieldOf(line)); });
    } else if (auto *text = qobject_cast<QTextEdit *>(editor)) {
        connect(text, &QTextEdit::textChanged, this, [this, text] { edited(*fieldOf(text)); });
    } else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
        connect(date, &QDateEdit::dateChanged, this, [this, date] { edited(*fieldOf(date)); });
    }
    // Choices always hold a valid value: nothing to watch.
    m_fields.append(field);
    Field &added = m_fields.last();
    findHint(added);
    if (!added.hint.isEmpty())
        show(added, false);
    if (added.message)
        added.told = added.message->text();
}

void FieldMarks::findHint(Field &field)
{
    if (field.message)
        field.hint = hintOf(field.schema->key, m_valueOf(field.schema->key), m_today(), field.changed || m_tried);
}

void FieldMarks::setToday(std::function<QDate()> today)
{
    m_today = std::move(today);
    for (Field &field : m_fields)
        findHint(field);
    refresh();
}

void FieldMarks::showProblems(const QList<FieldProblem> &problems)
{
    m_refused = m_refused || !problems.isEmpty();
    m_tried = true;
    for (Field &field : m_fields) {
        const auto it = std::find_if(problems.cbegin(), problems.cend(),
                                     [&](const FieldProblem &p) { return p.key == field.schema->key; });
        field.problem = it == problems.cend() ? QString() : it->message;
        field.refusal.clear();
        findHint(field);
    }
    refresh();
}

void FieldMarks::markChanged(QWidget *editor)
{
    if (m_changed && m_changed != editor)
        setStyleProperty(m_changed, CHANGE_PROPERTY, "");
    m_changed = editor;
    setStyleProperty(editor, CHANGE_PROPERTY, "changed");
    m_changeMark.start();
}

void FieldMarks::clearAll()
{
    m_refused = false;
    for (Field &field : m_fields) {
        field.problem.clear();
        field.refusal.clear();
    }
    refresh();
}

void FieldMarks::startAfresh()
{
    m_tried = false;
    for (Field &field : m_fields) {
        field.changed = false;
        findHint(field);
    }
    clearAll();
}

void FieldMarks::refuseTyped(const QString &key, const QString &refusal)
{
    for (Field &field : m_fields) {
        if (field.schema->key == key && field.message && field.refusal != refusal) {
            field.refusal = refusal;
            refresh(&field);
            tell(field);
        }
    }
}

bool FieldMarks::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        // Another window or a pop-up taking the focus is not leaving the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        Field *field = fieldOf(watched);
        if (field && field->message && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            const QString value = m_valueOf(field->schema->key);
            const QString problem = problemOf(*field->schema, value);
            if (!problem.isEmpty() && (m_refused || !value.isEmpty())) {
                field->problem = problem;
                refresh(field);
            }
            if (m_typedInto == field->editor) {
                m_pause.stop();
                m_typedInto = nullptr;
            }
            tell(*field);
        }
    }
    return QObject::eventFilter(watched, event);
}

FieldMarks::Field *FieldMarks::fieldOf(const QObject *editor)
{
    for (Field &field : m_fields) {
        if (field.editor == editor)
            return &field;
    }
    return nullptr;
}

void FieldMarks::edited(Field &field)
{
    if (!field.message)
        return;
    field.changed = true;
    const QString value = m_valueOf(field.schema->key);
    const QString hint = hintOf(field.schema->key, value, m_today(), true);
    // Once a mark has gone, a new one waits until the field is left again:
    // no red for a value that is only half typed.
    const QString problem = field.problem.isEmpty() ? QString() : problemOf(*field.schema, value);
    // Clear, Import and undo change fields the cursor is not in.
    const bool typing = field.editor->hasFocus();
    const bool date = qobject_cast<QDateEdit *>(field.editor);
    if (typing && !date) {
        m_typedInto = field.editor;
        m_pause.start();
    }
    if (hint == field.hint && problem == field.problem && field.refusal.isEmpty())
        return;
    field.hint = hint;
    field.problem = problem;
    field.refusal.clear();
    refresh(typing ? &field : nullptr);
    if (typing && date)
        tell(field);
}

void FieldMarks::paused()
{
    Field *field = fieldOf(m_typedInto);
    m_typedInto = nullptr;
    if (!field || !field->editor->hasFocus())
        return;
    const bool right = field->message->text().isEmpty();
    if (right || !mayStillPass(*field->schema, m_valueOf(field->schema->key)))
        tell(*field);
}

void FieldMarks::tell(Field &field)
{
    const QString now = field.message->text();
    if (now == field.told)
        return;
    field.told = now;
    if (now.isEmpty())
        emit corrected(field.schema->key);
    else
        emit appeared(field.schema->key, now);
}

void FieldMarks::refresh(const Field *typedInto)
{
    bool first = true;
    for (Field &field : m_fields) {
        const bool marked = !field.problem.isEmpty() || !field.refusal.isEmpty();
        setStyleProperty(field.editor, MARK_PROPERTY, !marked ? "" : first ? "first" : "error");
        first = first && !marked;
        show(field, marked);
        if (field.message && &field != typedInto)
            field.told = field.message->text();
    }
}

void FieldMarks::show(Field &field, bool marked)
{
    if (!field.message)
        return;
    // A full-width hint explains the refusal itself, so it stays beside the message.
    const QString problem = field.refusal.isEmpty() ? field.problem : field.refusal;
    const QString text = !marked                ? field.hint
                         : field.hint.isEmpty() ? problem
                                                : problem + QStringLiteral(" · ") + field.hint;
    if (field.message->text() != text)
        static_cast<MessageLine *>(field.message)->setMessage(text);
    setStyleProperty(field.message, "tone", marked ? "error" : text.isEmpty() ? "" : "hint");
    QStringList description{field.baseDescription};
    description << QString(text).replace(QLatin1Char('\n'), QStringLiteral(" · "));
    description.removeAll(QString());
    const QString joined = spokenForm(description.join(QStringLiteral(" · ")));
    if (field.editor->accessibleDescription() != joined)
        field.editor->setAccessibleDescription(joined);
}
