/*
 * Checks the form before an action goes ahead. refuseInvalidForm looks for failing fields and
 * returns true when the action must stop; dobMayStand asks about a doubtful date of birth and
 * returns true when it may go on, so the two answers read the opposite way. Both take the user to
 * the field to change.
 */
#include "form/plausibility.h"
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
    // Tried, with or without problems: every hint is due now.
    marks->showProblems(problems);
    if (problems.isEmpty())
        return false;
    QStringList messages;
    for (const FieldProblem &problem : problems)
        messages << problem.message;
    Prompts::message(this, Prompts::Kind::Warning, title, messages.join('\n'));
    // Once the box is closed, put the user where the first fix is needed,
    // in sight: the focus alone does not scroll the form.
    QWidget *first = widgets.value(problems.first().key);
    // Problems come in the order of ALL_FIELDS, so this is the earliest failing field. widgets
    // must have an entry for its key, as value() gives null for a missing one.
    first->setFocus(Qt::OtherFocusReason);
    scrollToField(first);
    return true;
}

bool MainWindow::dobMayStand(const QString &action, const QString &actionEn)
{
    const QString dob = _get(QStringLiteral("dob"));
    const QDate today = QDate::currentDate();
    if (!mustAskAboutDob(dob, acceptedDob, today))
        return true;
    const Doubt doubt = dobDoubt(QDate::fromString(dob, QLatin1String(DATE_FORMAT)), today);
    const QList<Prompts::Choice> choices = {
        {QStringLiteral("返回修改"), Prompts::Role::Reject, QStringLiteral("Go back and change it")},
        {QStringLiteral("仍然") + action, Prompts::Role::Accept,
         actionEn.left(1).toUpper() + actionEn.mid(1) + QStringLiteral(" it all the same")},
    };
    const QString text = Prompts::bilingual(
        QStringLiteral("出生日期填的是 %1。%2，请核对。\n要返回修改，还是照样%3？").arg(dob, doubt.zh, action),
        QStringLiteral("The date of birth given is %1. %2; please check it. Go back and change it, or %3 it all the "
                       "same?")
            .arg(dob, doubt.en, actionEn));
    // 1 is the place of the “仍然” choice in the list above; every other result counts as going
    // back.
    if (Prompts::ask(this, QStringLiteral("请核对出生日期"), text, choices) != 1) {
        QWidget *field = widgets.value(QStringLiteral("dob"));
        field->setFocus(Qt::OtherFocusReason);
        scrollToField(field);
        return false;
    }
    // Kept only once the user insists, and handed to mustAskAboutDob the next time.
    acceptedDob = dob;
    return true;
}
