#include "form/validation.h"
#include "ui/fieldmarks.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"

QStringList MainWindow::_validate() const
{
    return validateForm([this](const QString &key) { return _get(key); });
}

bool MainWindow::refuseInvalidForm(const QString &title)
{
    const QList<FieldProblem> problems = findProblems([this](const QString &key) { return _get(key); });
    if (problems.isEmpty())
        return false;
    marks->showProblems(problems);
    QStringList messages;
    for (const FieldProblem &problem : problems)
        messages << problem.message;
    Prompts::message(this, Prompts::Kind::Warning, title, messages.join('\n'));
    // Once the box is closed, put the user where the first fix is needed,
    // in sight: the focus alone does not scroll the form.
    QWidget *first = widgets.value(problems.first().key);
    first->setFocus(Qt::OtherFocusReason);
    scrollToField(first);
    return true;
}
