/*
 * Marks misspelt words in a form's line editors and text boxes, and offers corrections by context
 * menu or F7. Both kinds of editor take their spans from the same SpellCheck but draw them
 * differently: a text box through a SpellHighlighter on its document, a line editor by waves
 * painted over it in the event filter. The filter also keeps each editor's typing flag, from which
 * typingAt tells the checker where a word is still being written. Signals from the checker lead to
 * refreshAll, which repaints the lines and queues the text boxes' blocks. Corrections go through
 * the amend callback.
 */
#include "ui/spelling.h"

#include "prompts.h"
#include "spell/spellcheck.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// Counted from the first paint of a line editor that the event filter sees, not from construction.
constexpr int LOAD_DELAY_MS = 300;

QTextCharFormat waveFormat()
{
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(QColor(0xf8, 0x51, 0x49));
    return format;
}

// A key that goes on with the word at the cursor rather than ending it.
bool continuesWord(const QKeyEvent *key)
{
    // Only a single letter or apostrophe goes on with a word. An arrow key has no text and
    // Backspace gives a control character, so both end it.
    const QString text = key->text();
    return text.size() == 1 && (text[0].isLetter() || text[0] == QLatin1Char('\'') || text[0] == QChar(0x2019));
}

// Both ends count, so a cursor just behind the last letter is still on the word: a span from 4 to
// 7 is found for positions 4, 5, 6 and 7. The result points into spans and is good only as long as
// that list is.
const WordSpan *spanAt(const QList<WordSpan> &spans, int position)
{
    for (const WordSpan &span : spans)
        if (position >= span.start && position <= span.end())
            return &span;
    return nullptr;
}

} // namespace

// Marks a text box's words. The window's thread never spends more than a
// slice at a time on it: a text of many blocks (a form of 100,000 characters
// loaded, a word ignored everywhere) is marked block by block, a slice per
// pass of the event loop. Block state 1: the block is still to be marked,
// for words not judged yet or for want of time.
class SpellHighlighter : public QSyntaxHighlighter
{
    // The spans last found for a block, kept with the block so that highlightBlock can draw them
    // again without asking the checker. The block owns this object once it is set.
    struct MarkedWords : QTextBlockUserData
    {
        QList<WordSpan> spans;
    };

public:
    SpellHighlighter(QTextDocument *document, SpellCheck *check, std::function<int()> typingAt)
        : QSyntaxHighlighter(document)
        , check(check)
        , typingAt(std::move(typingAt))
    {}

    /// Marks again the blocks still to be marked, or all of them.
    void refresh(bool all)
    {
        // A request for all blocks holds until a pass reaches the end of the document: a
        // refresh(false) arriving meanwhile must not narrow it to the pending ones.
        everyBlock = everyBlock || all;
        nextBlock = 0;
        later();
    }

protected:
    void highlightBlock(const QString &text) override
    {
        auto *marked = static_cast<MarkedWords *>(currentBlockUserData());
        if (!marked) {
            marked = new MarkedWords;
            setCurrentBlockUserData(marked);
        }
        // The slice is checked here as well as in step, because Qt calls this by itself on edits,
        // and goes on to the following block whenever a block's state changes. One call can thus
        // run through many blocks.
        if (sliceSpent()) {
            // The marks it had stay meanwhile, where they still fit, rather than
            // flicker. They are kept apart: an edited block's layout may have
            // dropped its formats by now.
            const QTextCharFormat wave = waveFormat();
            for (const WordSpan &span : qAsConst(marked->spans))
                if (span.end() <= text.size())
                    setFormat(span.start, span.length, wave);
            setCurrentBlockState(1);
            // The earliest block put off wins. With nothing put off nextBlock is NONE, which is
            // larger than a block number, so the minimum is then this block.
            nextBlock = std::min(nextBlock, currentBlock().blockNumber());
            later();
            return;
        }
        // From a document position to one in this block: with the block at 120, a cursor at 125
        // gives 5. A cursor in another block, or the -1 for no typing, falls outside the text and
        // is passed on as -1.
        const int at = typingAt() - currentBlock().position();
        bool pending = false;
        const QList<WordSpan> spans = check->misspelt(text, at >= 0 && at <= text.size() ? at : -1, &pending);
        setCurrentBlockState(pending ? 1 : 0);
        // Stored even when empty, or a later call without time would bring back waves of words
        // since corrected.
        marked->spans = spans;
        if (spans.isEmpty())
            return;
        const QTextCharFormat wave = waveFormat();
        for (const WordSpan &span : spans)
            setFormat(span.start, span.length, wave);
    }

private:
    static constexpr int SLICE_MS = 8;

    // The slice is the time spent marking since this pass of the event loop began.
    bool sliceSpent()
    {
        // The first call starts the clock and the zero timer stops it when the event loop comes
        // round again, so blocks marked by step and by Qt within one pass share the same 8 ms.
        if (!slice.isValid()) {
            slice.start();
            QTimer::singleShot(0, this, [this] { slice.invalidate(); });
        }
        return slice.hasExpired(SLICE_MS);
    }

    void later()
    {
        if (!scheduled) {
            scheduled = true;
            QTimer::singleShot(0, this, &SpellHighlighter::step);
        }
    }

    void step()
    {
        // Cleared before any marking, so that a later() called from highlightBlock during this
        // step can queue the next one.
        scheduled = false;
        QTextBlock block = document()->findBlockByNumber(nextBlock);
        for (; block.isValid() && !sliceSpent(); block = block.next())
            if (everyBlock || block.userState() == 1)
                rehighlightBlock(block);
        if (block.isValid()) {
            nextBlock = block.blockNumber();
            later();
        } else {
            everyBlock = false;
            nextBlock = NONE;
        }
    }

    SpellCheck *check;
    std::function<int()> typingAt;
    QElapsedTimer slice;
    bool scheduled = false;
    bool everyBlock = false;
    static constexpr int NONE = std::numeric_limits<int>::max();
    int nextBlock = NONE; // the first block still to be marked
};

// Each widget in editorList must be a QLineEdit or a QTextEdit, since the code takes whatever is
// not a line to be a text box. ownName must outlive this object's timer, which reads it when it
// fires.
Spelling::Spelling(QWidget *window, SpellCheck *check, const QList<QWidget *> &editorList, QLineEdit *ownName,
                   Amend amend, std::function<void(QWidget *)> reveal)
    : QObject(window)
    , check(check)
    , amend(std::move(amend))
    , reveal(std::move(reveal))
    , nameWait(new QTimer(this))
{
    // The checker now belongs to this object and is deleted with it.
    check->setParent(this);
    editors.reserve(editorList.size());
    for (QWidget *widget : editorList) {
        Editor editor{widget, qobject_cast<QLineEdit *>(widget), qobject_cast<QTextEdit *>(widget), nullptr, false};
        widget->installEventFilter(this);
        if (editor.text) {
            // A text box gets keys and focus itself, but mouse presses through its viewport, so
            // both are watched; editorOf leads either back to the same entry.
            editor.text->viewport()->installEventFilter(this);
            // The highlighter finds its entry by index, since editor here is a local copy that
            // ends with this turn of the loop. Menu actions do hold references to entries, so the
            // vector must not grow after this constructor.
            const size_t index = editors.size();
            editor.highlighter = new SpellHighlighter(editor.text->document(), check,
                                                      [this, index] { return typingAt(editors[index]); });
        }
        editors.push_back(editor);
    }
    // New verdicts concern only blocks left pending. A change of the checker's settings or words,
    // or its becoming ready, can overturn marks already made, so those refresh everything.
    connect(check, &SpellCheck::verdictsArrived, this, [this] { refreshAll(true); });
    connect(check, &SpellCheck::changed, this, [this] { refreshAll(false); });
    connect(check, &SpellCheck::ready, this, [this] { refreshAll(false); });

    // The name counts once the applicant stops typing it, not letter by letter.
    nameWait->setSingleShot(true);
    nameWait->setInterval(500);
    connect(nameWait, &QTimer::timeout, this, [this, ownName] { this->check->setOwnName(ownName->text()); });
    connect(ownName, &QLineEdit::textChanged, nameWait, qOverload<>(&QTimer::start));
    // Text already in the field sends no textChanged, so it is passed on at once.
    check->setOwnName(ownName->text());

    auto *next = new QShortcut(QKeySequence(Qt::Key_F7), window);
    connect(next, &QShortcut::activated, this, &Spelling::nextMisspelt);
}

Spelling::~Spelling()
{
    // The highlighters belong to the documents and would otherwise outlive this object, while
    // their callbacks read editors. The widgets must still exist when this runs.
    for (const Editor &editor : editors) {
        editor.widget->removeEventFilter(this);
        if (editor.text)
            editor.text->viewport()->removeEventFilter(this);
        delete editor.highlighter;
    }
}

Spelling::Editor *Spelling::editorOf(QObject *watched)
{
    for (Editor &editor : editors)
        if (editor.widget == watched || (editor.text && editor.text->viewport() == watched))
            return &editor;
    return nullptr;
}

// For a text box the positions in this string are also cursor positions in the document, as each
// block break counts as one character in both. replaceWord and nextMisspelt rely on that.
QString Spelling::textOf(const Editor &editor) const
{
    return editor.line ? editor.line->text() : editor.text->toPlainText();
}

// The cursor's position while a word is being typed in the focused editor, otherwise -1.
int Spelling::typingAt(const Editor &editor) const
{
    if (!editor.typing || !editor.widget->hasFocus())
        return -1;
    return editor.line ? editor.line->cursorPosition() : editor.text->textCursor().position();
}

void Spelling::stopTyping(Editor &editor)
{
    if (!editor.typing)
        return;
    // Cleared before the marking below, which asks typingAt at once and would otherwise still
    // spare the word. The filter sees a key or press before the editor does, so the cursor is
    // still in the block of the word just left.
    editor.typing = false;
    if (editor.line)
        editor.line->update();
    else
        editor.highlighter->rehighlightBlock(editor.text->textCursor().block());
}

void Spelling::refreshAll(bool onlyPending)
{
    for (Editor &editor : editors) {
        // A line's marks are worked out afresh at each paint, so a repaint is enough whether or
        // not only pending words are meant.
        if (editor.line)
            editor.line->update();
        else
            editor.highlighter->refresh(!onlyPending);
    }
}

bool Spelling::eventFilter(QObject *watched, QEvent *event)
{
    Editor *editor = editorOf(watched);
    if (!editor)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint:
        if (editor->line) {
            // The line editor paints first; the wave goes over its text.
            static_cast<QObject *>(editor->line)->event(event);
            paintLineMarks(*editor);
            // The dictionaries load once the window has shown its first frame
            // and settled, so that a start, or a window closed at once, pays
            // nothing for them.
            if (!loadAsked) {
                loadAsked = true;
                QTimer::singleShot(LOAD_DELAY_MS, check, &SpellCheck::load);
            }
            // The line has already painted itself above; passing the event on would paint it
            // again, over the waves.
            return true;
        }
        break;
    case QEvent::KeyPress:
        // Set before the editor inserts the letter, so the marking that the insertion sets off
        // already knows the word is unfinished.
        if (continuesWord(static_cast<QKeyEvent *>(event)))
            editor->typing = true;
        else
            stopTyping(*editor);
        break;
    case QEvent::FocusOut:
    case QEvent::MouseButtonPress:
        stopTyping(*editor);
        break;
    case QEvent::ContextMenu: {
        const auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        int position = 0;
        if (editor->line)
            position = menuEvent->reason() == QContextMenuEvent::Mouse
                           ? editor->line->cursorPositionAt(menuEvent->pos())
                           : editor->line->cursorPosition();
        else
            position
                = (menuEvent->reason() == QContextMenuEvent::Mouse ? editor->text->cursorForPosition(menuEvent->pos())
                                                                   : editor->text->textCursor())
                      .position();
        menuAt(*editor, position)->popup(menuEvent->globalPos());
        // Keeps the editor from opening its own standard menu as well.
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void Spelling::paintLineMarks(Editor &editor)
{
    QLineEdit *line = editor.line;
    const QString text = line->text();
    // A masked field shows something other than text(), so waves measured from the text would not
    // fit it.
    if (text.isEmpty() || line->echoMode() != QLineEdit::Normal)
        return;
    // Nothing needs remembering when words are pending: verdictsArrived repaints the line through
    // refreshAll.
    bool pending = false;
    const QList<WordSpan> spans = check->misspelt(text, typingAt(editor), &pending);
    if (spans.isEmpty())
        return;
    // The text laid out as the line editor lays it out, placed by the
    // cursor's rectangle, which Qt centres on the cursor (as input methods get it): its offset is the
    // editor's scrolling. Only the waves are drawn; the text is transparent.
    QTextLayout layout(text, line->font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    layout.endLayout();
    const QRect cursor = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The x at which the whole text begins. With a cursor rectangle at 40, 9 wide, and the cursor
    // 120 into the text, it is 40 + 4 - 120 = -76: the line is scrolled 76 pixels.
    const qreal x = cursor.x() + cursor.width() / 2 - textLine.cursorToX(line->cursorPosition());
    QVector<QTextLayout::FormatRange> formats;
    for (const WordSpan &span : spans) {
        QTextLayout::FormatRange range;
        range.start = span.start;
        range.length = span.length;
        range.format = waveFormat();
        // The wave has an underline colour of its own and stays visible when the letters do not.
        range.format.setForeground(Qt::transparent);
        formats.append(range);
    }
    QPainter painter(line);
    painter.setPen(Qt::transparent);
    painter.setClipRect(line->contentsRect().marginsRemoved(line->textMargins()));
    layout.draw(&painter, QPointF(x, cursor.top()), formats);
}

QMenu *Spelling::menuAt(Editor &editor, int position)
{
    QMenu *menu = editor.line ? editor.line->createStandardContextMenu() : editor.text->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *first = menu->actions().value(0);
    const auto add = [menu, first](const QString &text) {
        auto *action = new QAction(text, menu);
        menu->insertAction(first, action);
        return action;
    };

    // Text boxes work by blocks; a word never crosses one.
    QString text = textOf(editor);
    // Start of the block in the document. With a block at 120, position 127 is looked up as 7, and
    // a word found at 4 is stored as 124 for replaceWord.
    int offset = 0;
    if (editor.text) {
        const QTextBlock block = editor.text->document()->findBlock(position);
        text = block.text();
        offset = block.position();
    }
    const QList<WordSpan> spans = checkableWords(text);
    const WordSpan *at = spanAt(spans, position - offset);
    const QString word = at ? text.mid(at->start, at->length) : QString();
    if (at && check->isMisspelt(word)) {
        const WordSpan span{at->start + offset, at->length};
        const QStringList suggestions = check->suggestions(word);
        for (const QString &suggestion : suggestions) {
            QAction *action = add(suggestion);
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
            connect(action, &QAction::triggered, this,
                    [this, &editor, span, word, suggestion] { replaceWord(editor, span, word, suggestion); });
        }
        if (suggestions.isEmpty())
            add(QStringLiteral("（无拼写建议）"))->setEnabled(false);
        connect(add(QStringLiteral("全部忽略")), &QAction::triggered, check, [this, word] { check->ignoreAll(word); });
        QWidget *parent = editor.widget;
        connect(add(QStringLiteral("添加到词典")), &QAction::triggered, check, [this, word, parent] {
            QString error;
            if (!check->addToDictionary(word, &error))
                Prompts::message(parent, Prompts::Kind::Warning, QStringLiteral("添加到词典"),
                                 QStringLiteral("“%1”本次仍不标为拼写错误，但个人词典未能保存：%2").arg(word, error));
        });
    }
    // Only when entries for a word were put before the editor's own.
    if (first && menu->actions().first() != first)
        menu->insertSeparator(first);
    // Last, where it leaves the editor's own entries in their places when no word is marked.
    menu->addSeparator();
    const bool failed = check->state() == SpellCheck::State::Failed;
    QAction *toggle
        = menu->addAction(failed ? QStringLiteral("检查拼写（%1）").arg(check->failure()) : QStringLiteral("检查拼写"));
    toggle->setCheckable(true);
    toggle->setChecked(check->isEnabled() && !failed);
    toggle->setEnabled(!failed);
    // Connected after setChecked, so that showing the present state does not itself switch the
    // checker.
    connect(toggle, &QAction::toggled, check, &SpellCheck::setEnabled);
    return menu;
}

void Spelling::replaceWord(Editor &editor, const WordSpan &span, const QString &word, const QString &with)
{
    // The menu held the editor; should its text have changed all the same, the word is left alone.
    if (textOf(editor).mid(span.start, span.length) != word)
        return;
    amend([&editor, span, with] {
        if (editor.line) {
            // Inserting over a selection replaces it, so the word goes and the correction comes in
            // one call.
            editor.line->setSelection(span.start, span.length);
            editor.line->insert(with);
        } else {
            QTextCursor cursor(editor.text->document());
            cursor.setPosition(span.start);
            cursor.setPosition(span.end(), QTextCursor::KeepAnchor);
            cursor.insertText(with);
            editor.text->setTextCursor(cursor);
        }
    });
}

bool Spelling::nextMisspelt()
{
    if (!check->isEnabled() || check->state() != SpellCheck::State::Ready || editors.empty())
        return false;
    QWidget *focus = QApplication::focusWidget();
    size_t first = 0;
    int from = 0;
    for (size_t i = 0; i < editors.size(); ++i) {
        if (editors[i].widget == focus) {
            first = i;
            from = editors[i].line ? editors[i].line->cursorPosition() : editors[i].text->textCursor().position();
            // The word found last is left selected; starting behind it makes the next F7 move on
            // instead of finding it again.
            if (editors[i].line && editors[i].line->hasSelectedText())
                from = editors[i].line->selectionStart() + editors[i].line->selectedText().size();
        }
    }
    // Once round the form, and the first editor's start last.
    for (size_t k = 0; k <= editors.size(); ++k) {
        Editor &editor = editors[(first + k) % editors.size()];
        const QString text = textOf(editor);
        for (const WordSpan &span : checkableWords(text)) {
            // With three editors and the cursor at 10 in the second, the order is the second from
            // 10 on, the third, the first, then the second's words that start before 10. With no
            // editor focused, from is 0 and the last round skips everything.
            if ((k == 0 && span.start < from) || (k == editors.size() && span.start >= from))
                continue;
            if (!check->isMisspelt(text.mid(span.start, span.length)))
                continue;
            // Focus comes first: a line editor may select its whole text on gaining it by
            // shortcut, which the selection of the word below then replaces. The menu's place is
            // read after reveal, once the editor may have moved.
            editor.widget->setFocus(Qt::ShortcutFocusReason);
            reveal(editor.widget);
            QPoint at;
            if (editor.line) {
                editor.line->setSelection(span.start, span.length);
                at = editor.line->mapToGlobal(
                    editor.line->inputMethodQuery(Qt::ImCursorRectangle).toRect().bottomLeft());
            } else {
                QTextCursor cursor(editor.text->document());
                cursor.setPosition(span.start);
                cursor.setPosition(span.end(), QTextCursor::KeepAnchor);
                editor.text->setTextCursor(cursor);
                editor.text->ensureCursorVisible();
                at = editor.text->viewport()->mapToGlobal(editor.text->cursorRect().bottomLeft());
            }
            menuAt(editor, span.start)->popup(at);
            return true;
        }
    }
    return false;
}
