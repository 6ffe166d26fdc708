#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QLineEdit;
class QMenu;
class QTextEdit;
class QTimer;
class QWidget;
class SpellCheck;
class SpellHighlighter;
struct WordSpan;

/// Spelling in the editors of English prose, as office programs show it: a
/// red wavy underline under a misspelt word once it is typed, its
/// corrections at the top of the editor's right-click menu with 全部忽略 and
/// 添加到词典, the switch 检查拼写 in the same menu, and F7 to the next
/// misspelt word. Text boxes mark through a syntax highlighter; line editors,
/// which have none, get the wave painted over them after they paint, so
/// their text, selection, input method and accessible text stay theirs.
/// Nothing here changes an editor's text but a correction taken, and that
/// goes through amend as one step of the window's history.
class Spelling : public QObject
{
    Q_OBJECT

public:
    using Amend = std::function<void(const std::function<void()> &change)>;
    /// Takes check as its own. editors in form order; ownName is the editor of the applicant's
    /// English name; reveal scrolls an editor into view.
    Spelling(QWidget *window, SpellCheck *check, const QList<QWidget *> &editors, QLineEdit *ownName, Amend amend,
             std::function<void(QWidget *)> reveal);
    /// Deleted before the editors: a focus change while they are destroyed
    /// must find no spelling left to update.
    ~Spelling() override;

    /// Selects the next misspelt word after the focus, in form order and
    /// round to the start, and opens its corrections; false when there is none.
    bool nextMisspelt();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Editor
    {
        QWidget *widget;
        QLineEdit *line;
        QTextEdit *text;
        SpellHighlighter *highlighter;
        bool typing;
    };
    Editor *editorOf(QObject *watched);
    QString textOf(const Editor &editor) const;
    int typingAt(const Editor &editor) const;
    void stopTyping(Editor &editor);
    void paintLineMarks(Editor &editor);
    void refreshAll(bool onlyPending);
    /// The editor's right-click menu with the spelling entries for position at the top.
    QMenu *menuAt(Editor &editor, int position);
    void replaceWord(Editor &editor, const WordSpan &span, const QString &word, const QString &with);

    SpellCheck *check;
    Amend amend;
    std::function<void(QWidget *)> reveal;
    std::vector<Editor> editors;
    QTimer *nameWait;
    bool loadAsked = false;
};
