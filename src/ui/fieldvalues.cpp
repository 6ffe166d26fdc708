#include "storage/workmodel.h"
#include "ui/fieldmarks.h"
#include "ui/mainwindow.h"
#include "ui/speech.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QTextEdit>

namespace {

// Qt lays out a stretch of text with no line-break opportunity in time
// quadratic in its length when it must fall back to breaking anywhere: a
// 200,000-character "word" from a file took seconds to show. No real word is
// this long, so only such text is wrapped anywhere from the start.
constexpr int LONGEST_UNBREAKABLE = 2000;

QTextOption::WrapMode wrapModeFor(const QString &text)
{
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    for (int last = 0, next = breaks.toNextBoundary(); next >= 0; last = next, next = breaks.toNextBoundary()) {
        if (next - last > LONGEST_UNBREAKABLE)
            return QTextOption::WrapAnywhere;
    }
    return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

// What the editor shows, untrimmed: _set gives it back exactly.
QString contentOf(const QWidget *editor)
{
    if (auto *line = qobject_cast<const QLineEdit *>(editor))
        return line->text();
    if (auto *text = qobject_cast<const QTextEdit *>(editor))
        return text->toPlainText();
    if (auto *combo = qobject_cast<const QComboBox *>(editor))
        return combo->currentText();
    if (auto *date = qobject_cast<const QDateEdit *>(editor))
        return date->date().toString(QLatin1String(DATE_FORMAT));
    return {};
}

} // namespace

QString MainWindow::_get(const QString &key) const
{
    QWidget *editor = widgets.value(key);
    if (qobject_cast<QDateEdit *>(editor))
        return contentOf(editor);
    return contentOf(editor).trimmed();
}

FormSnapshot MainWindow::values() const
{
    return FormSnapshot::of([this](const QString &key) { return _get(key); });
}

QString MainWindow::exactContent(const QString &key) const
{
    return contentOf(widgets.value(key));
}

void MainWindow::_set(const QString &key, const QString &val)
{
    // Values from the file, or a form put back by undo: never the user's edits.
    const WorkModel::Applying applying(*work);
    QWidget *editor = widgets.value(key);
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(val);
    } else if (auto *text = qobject_cast<QTextEdit *>(editor)) {
        // A lone CR would open a paragraph of its own, so CR LF turns into two.
        QString plain = val;
        plain.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace('\r', '\n');
        text->setWordWrapMode(wrapModeFor(plain));
        text->setPlainText(plain);
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const int index = combo->findText(val, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            combo->setCurrentIndex(index);
    } else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
        // A date outside the editor's range would be moved to its edge: a different date.
        const QDate parsed = QDate::fromString(val, QLatin1String(DATE_FORMAT));
        if (parsed.isValid() && parsed >= date->minimumDate() && parsed <= date->maximumDate())
            date->setDate(parsed);
    }
}

void MainWindow::_clear()
{
    work->cleared([this] {
        clearEditors();
        speech->cleared();
    });
}

void MainWindow::clearEditors()
{
    for (const FieldSpec &f : ALL_FIELDS) {
        QWidget *editor = widgets.value(f.key);
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            // setText rather than clear(): the editor's own undo must not
            // bring back one field of what the form's undo restores whole.
            line->setText(QString());
        } else if (auto *text = qobject_cast<QTextEdit *>(editor)) {
            text->clear();
            text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            combo->setCurrentIndex(0);
        } else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
            date->setDate(QDate::currentDate());
        }
    }
    marks->startAfresh();
}
