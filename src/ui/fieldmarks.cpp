#include "ui/fieldmarks.h"

#include "form/hkidcheck.h"
#include "form/schema.h"
#include "ui/speech.h"

#include <QBoxLayout>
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

} // namespace

FieldMarks::FieldMarks(FieldReader valueOf, QObject *parent)
    : QObject(parent)
    , m_valueOf(std::move(valueOf))
{}

void FieldMarks::addField(const QString &key, QWidget *editor, QBoxLayout *cellLayout)
{
    const auto schema
        = std::find_if(ALL_FIELDS.cbegin(), ALL_FIELDS.cend(), [&](const FieldSpec &f) { return f.key == key; });
    Q_ASSERT(schema != ALL_FIELDS.cend());
    Field field{&*schema, editor, nullptr, editor->accessibleDescription(), {}, {}};
    if (isChecked(*schema)) {
        // The line is there, empty, before any mark, so that a message coming
        // or going never moves the fields while someone types. It takes no
        // width of its own either, or a long message could widen its column.
        auto *message = new FieldNote(cellLayout->parentWidget());
        message->setObjectName(QLatin1String(MESSAGE_NAME));
        message->setTextFormat(Qt::PlainText);
        message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        message->ensurePolished();
        message->setFixedHeight(message->fontMetrics().height() + 2);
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
    }
    // Choices and dates always hold a valid value: nothing to watch.
    m_fields.append(field);
}

void FieldMarks::showProblems(const QList<FieldProblem> &problems)
{
    m_refused = true;
    for (Field &field : m_fields) {
        const auto it = std::find_if(problems.cbegin(), problems.cend(),
                                     [&](const FieldProblem &p) { return p.key == field.schema->key; });
        field.problem = it == problems.cend() ? QString() : it->message;
    }
    refresh();
}

void FieldMarks::clearAll()
{
    m_refused = false;
    for (Field &field : m_fields)
        field.problem.clear();
    refresh();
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
    const QString value = m_valueOf(field.schema->key);
    const QString hint = hintOf(field.schema->key, value);
    // Once a mark has gone, a new one waits until the field is left again:
    // no red for a value that is only half typed.
    const QString problem = field.problem.isEmpty() ? QString() : problemOf(*field.schema, value);
    if (hint == field.hint && problem == field.problem)
        return;
    field.hint = hint;
    field.problem = problem;
    // Told only for typing: Clear, Import and undo change fields the cursor is not in.
    refresh(field.editor->hasFocus() ? &field : nullptr);
}

void FieldMarks::refresh(const Field *spoken)
{
    bool first = true;
    for (Field &field : m_fields) {
        const bool marked = !field.problem.isEmpty();
        setStyleProperty(field.editor, MARK_PROPERTY, !marked ? "" : first ? "first" : "error");
        first = first && !marked;
        if (!field.message)
            continue;
        // A full-width hint explains the refusal itself, so it stays beside the message.
        const QString text = !marked                ? field.hint
                             : field.hint.isEmpty() ? field.problem
                                                    : field.problem + QStringLiteral(" · ") + field.hint;
        if (field.message->text() != text) {
            field.message->setText(text);
            field.message->setToolTip(text);
            if (&field == spoken && !text.isEmpty())
                emit appeared(field.schema->key, text);
        }
        setStyleProperty(field.message, "tone", marked ? "error" : text.isEmpty() ? "" : "hint");
        QStringList description{field.baseDescription};
        description << text;
        description.removeAll(QString());
        const QString joined = description.join(QStringLiteral(" · "));
        if (field.editor->accessibleDescription() != joined)
            field.editor->setAccessibleDescription(joined);
    }
}
