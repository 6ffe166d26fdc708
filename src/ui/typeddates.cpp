#include "ui/typeddates.h"

#include "form/schema.h"
#include "form/typeddate.h"

#include <QDateEdit>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPair>
#include <QSignalBlocker>
#include <QValidator>

#include <algorithm>

namespace {

class TypedDates : public QObject
{
public:
    TypedDates(QDateEdit *edit, std::function<void(const QString &)> told)
        : QObject(edit)
        , m_edit(edit)
        , m_line(edit->findChild<QLineEdit *>())
        , m_told(std::move(told))
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_edit || m_edit->isReadOnly() || !m_line)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return keyPressed(static_cast<QKeyEvent *>(event));
        case QEvent::InputMethod: {
            // A Chinese input method hands over full-width digits this way.
            const QString commit = static_cast<QInputMethodEvent *>(event)->commitString();
            if (commit.isEmpty()
                || !std::all_of(commit.begin(), commit.end(), [](QChar c) { return isTypedDateCharacter(QString(c)); }))
                return false;
            for (const QChar c : commit)
                type(QString(c));
            return true;
        }
        case QEvent::FocusOut:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
        case QEvent::Hide:
            finish();
            return false;
        default:
            return false;
        }
    }

private:
    bool keyPressed(const QKeyEvent *key)
    {
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && isTypedDateCharacter(key->text())) {
            type(key->text());
            return true;
        }
        const bool erase = plain && (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete);
        if (!m_typing) {
            // Backspace over the whole date empties the field for a new one.
            if (erase && m_line->hasSelectedText() && m_line->selectedText() == m_line->text()) {
                begin();
                show();
                return true;
            }
            return false;
        }
        if (erase) {
            m_typed.chop(1);
            show();
            return true;
        }
        if (plain && key->key() == Qt::Key_Escape) {
            end();
            showDate();
            return true;
        }
        const bool enter = plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
        finish();
        // Any other key, an arrow or Tab, works on the date as it now is.
        return enter;
    }

    void begin()
    {
        m_typing = true;
        // The editor's validator would read every keystroke as a date of its
        // own and rewrite the text ("1985-02-3" as "1985-02-03").
        m_validator = m_line->validator();
        m_line->setValidator(nullptr);
        m_typed.clear();
        m_shown = m_line->text();
        m_part = {};
        // Only one part of the date selected, as Tab leaves the year: the
        // digits typed may be meant for it alone.
        if (m_line->hasSelectedText() && m_line->selectedText() != m_shown) {
            const int start = m_line->selectionStart();
            const int end = start + m_line->selectedText().size();
            const bool atStart = start == 0 || m_shown[start - 1] == QLatin1Char('-');
            const bool atEnd = end == m_shown.size() || m_shown[end] == QLatin1Char('-');
            if (atStart && atEnd && !m_line->selectedText().contains(QLatin1Char('-')))
                m_part = {start, end - start};
        }
    }

    void type(const QString &ch)
    {
        if (!m_typing)
            begin();
        if (m_typed.size() < TYPED_DATE_LENGTH)
            m_typed += ch;
        show();
        if (typedDateIsWhole(m_typed))
            finish();
    }

    bool inPart() const
    {
        return m_part.second > 0 && m_typed.size() <= m_part.second
               && std::all_of(m_typed.begin(), m_typed.end(), [](QChar c) { return c != '-' && c != '/'; });
    }

    QString text() const
    {
        if (inPart())
            return QString(m_shown).replace(m_part.first, m_part.second, m_typed);
        return m_typed;
    }

    void show()
    {
        // Nor is the editor told of it: it would take the text for its date.
        const QSignalBlocker blocker(m_line);
        m_line->setText(text());
        if (inPart())
            m_line->setCursorPosition(m_part.first + m_typed.size());
    }

    void end()
    {
        m_typing = false;
        m_line->setValidator(m_validator);
    }

    void finish()
    {
        if (!m_typing)
            return;
        end();
        const QString typed = text();
        if (typed == m_shown) {
            showDate();
            m_told(QString());
            return;
        }
        const QDate date = readTypedDate(typed);
        if (date.isValid() && date >= m_edit->minimumDate() && date <= m_edit->maximumDate()) {
            m_edit->setDate(date);
            showDate();
            m_told(QString());
        } else {
            showDate();
            if (!m_typed.isEmpty())
                m_told(typed.trimmed());
        }
    }

    // The editor's text caches what it last showed, and would not put back an unchanged date by itself.
    void showDate()
    {
        const QString shown = m_edit->date().toString(m_edit->displayFormat());
        if (m_line->text() != shown) {
            const QSignalBlocker blocker(m_line);
            m_line->setText(shown);
        }
    }

    QDateEdit *m_edit;
    QLineEdit *m_line;
    std::function<void(const QString &)> m_told;
    bool m_typing = false;
    QString m_typed;
    const QValidator *m_validator = nullptr;
    QString m_shown;        // the date as shown when typing began
    QPair<int, int> m_part; // the one part selected then, start and length
};

} // namespace

void typeWholeDates(QDateEdit *edit, std::function<void(const QString &refused)> told)
{
    new TypedDates(edit, std::move(told));
}
