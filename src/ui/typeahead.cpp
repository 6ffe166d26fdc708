#include "ui/typeahead.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QRegularExpression>

#include <algorithm>

namespace {

bool anyWordStartsWith(const QString &option, const QString &typed)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = option.split(space, Qt::SkipEmptyParts);
    return std::any_of(words.cbegin(), words.cend(),
                       [&](const QString &word) { return word.startsWith(typed, Qt::CaseInsensitive); });
}

class TypeAhead : public QObject
{
public:
    explicit TypeAhead(QComboBox *combo)
        : QObject(combo)
        , combo(combo)
    {
        combo->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Asking for the list's view makes it, which costs as much as the rest
        // of the drop-down: it is watched once its pop-up, the drop-down's only
        // window, is first readied to show.
        if (watched == combo && event->type() == QEvent::ChildPolished && !viewWatched) {
            const QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child->isWidgetType() && static_cast<const QWidget *>(child)->isWindow()) {
                combo->view()->installEventFilter(this);
                viewWatched = true;
            }
        }
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        const bool commandKeys = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (commandKeys || text.isEmpty() || !text.at(0).isPrint())
            return QObject::eventFilter(watched, event);
        if (!sinceLastKey.isValid() || sinceLastKey.elapsed() > QApplication::keyboardInputInterval())
            typed.clear();
        // Space opens a closed list; only within a search is it part of it.
        if (typed.isEmpty() && text.at(0).isSpace())
            return QObject::eventFilter(watched, event);
        sinceLastKey.start();
        typed += text;

        QAbstractItemView *view = combo->view();
        const bool open = watched == view;
        const int current = open ? view->currentIndex().row() : combo->currentIndex();
        QStringList options;
        for (int i = 0; i < combo->count(); ++i)
            options << combo->itemText(i);
        const int found = optionForTyped(options, typed, std::max(0, current));
        if (found >= 0) {
            if (open)
                view->setCurrentIndex(combo->model()->index(found, combo->modelColumn(), view->rootIndex()));
            else
                combo->setCurrentIndex(found);
        }
        return true;
    }

private:
    QComboBox *combo;
    bool viewWatched = false;
    QString typed;
    QElapsedTimer sinceLastKey;
};

} // namespace

int optionForTyped(const QStringList &options, const QString &typed, int current)
{
    if (typed.isEmpty() || options.isEmpty())
        return -1;
    // As in Qt's lists: a new letter, or the same one again ("bb" is "b"
    // once more), looks from the option after the current one; a longer
    // search stays on the current option while it still matches.
    const bool repeated = typed.count(typed.at(0)) == typed.size();
    const QString wanted = repeated ? typed.left(1) : typed;
    const int start = repeated ? current + 1 : current;
    for (int i = 0; i < options.size(); ++i) {
        const int row = (start + i) % options.size();
        if (anyWordStartsWith(options.at(row), wanted))
            return row;
    }
    return -1;
}

void findOptionsByWord(QComboBox *combo)
{
    new TypeAhead(combo);
}
