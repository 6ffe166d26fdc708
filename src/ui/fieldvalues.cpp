#include "ui/mainwindow.h"

#include "ui/fieldmarks.h"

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

} // namespace

QString MainWindow::_get(const QString &key) const
{
    QWidget *editor = widgets.value(key);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->text().trimmed();
    if (auto *text = qobject_cast<QTextEdit *>(editor))
        return text->toPlainText().trimmed();
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        return combo->currentText().trimmed();
    if (auto *date = qobject_cast<QDateEdit *>(editor))
        return date->date().toString(QLatin1String(DATE_FORMAT));
    return {};
}

void MainWindow::_set(const QString &key, const QString &val)
{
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
        const QDate parsed = QDate::fromString(val, QLatin1String(DATE_FORMAT));
        if (parsed.isValid())
            date->setDate(parsed);
    }
}

void MainWindow::_clear()
{
    for (const FieldSpec &f : ALL_FIELDS) {
        QWidget *editor = widgets.value(f.key);
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            line->clear();
        } else if (auto *text = qobject_cast<QTextEdit *>(editor)) {
            text->clear();
            text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            combo->setCurrentIndex(0);
        } else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
            date->setDate(QDate::currentDate());
        }
    }
    marks->clearAll();
}
