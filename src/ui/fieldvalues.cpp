#include "ui/mainwindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTextEdit>

namespace {

const QString DATE_FORMAT = QStringLiteral("yyyy-MM-dd");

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
        return date->date().toString(DATE_FORMAT);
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
        text->setPlainText(plain);
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const int index = combo->findText(val, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            combo->setCurrentIndex(index);
    } else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
        const QDate parsed = QDate::fromString(val, DATE_FORMAT);
        if (parsed.isValid())
            date->setDate(parsed);
    }
}

void MainWindow::_clear()
{
    for (const FieldSpec &f : ALL_FIELDS) {
        QWidget *editor = widgets.value(f.key);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->clear();
        else if (auto *text = qobject_cast<QTextEdit *>(editor))
            text->clear();
        else if (auto *combo = qobject_cast<QComboBox *>(editor))
            combo->setCurrentIndex(0);
        else if (auto *date = qobject_cast<QDateEdit *>(editor))
            date->setDate(QDate::currentDate());
    }
}
