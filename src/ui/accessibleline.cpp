/*
 * Presents one line editor to assistive technology and passes its requests back to that editor.
 * The object keeps no text, cursor or selection itself: each call asks the editor, so answers
 * follow its current state. A client first gets the text or editable text interface through
 * interface_cast, then works with offsets that count QString's UTF-16 units from 0, with the end
 * exclusive. What may be read depends on the echo mode: unless it is Normal, the characters are
 * withheld.
 */
#include "ui/accessibleline.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QValidator>

AccessibleLine::AccessibleLine(QLineEdit *line)
    : QAccessibleWidget(line, QAccessible::EditableText)
{}

QLineEdit *AccessibleLine::line() const
{
    // The cast holds because the constructor accepts nothing but a QLineEdit.
    return static_cast<QLineEdit *>(widget());
}

bool AccessibleLine::showsText() const
{
    return line()->echoMode() == QLineEdit::Normal;
}

// A hidden value of five characters reads as five asterisks, but with NoEcho not even the length
// is given here. Whatever is still empty falls back to Qt's answer, and a description to the
// placeholder last of all.
QString AccessibleLine::text(QAccessible::Text t) const
{
    QString text;
    if (t == QAccessible::Value) {
        if (showsText())
            text = line()->text();
        else if (line()->echoMode() != QLineEdit::NoEcho)
            text = QString(line()->text().size(), QLatin1Char('*'));
    }
    if (text.isEmpty())
        text = QAccessibleWidget::text(t);
    if (text.isEmpty() && t == QAccessible::Description)
        text = line()->placeholderText();
    return text;
}

void AccessibleLine::setText(QAccessible::Text t, const QString &text)
{
    if (t != QAccessible::Value) {
        QAccessibleWidget::setText(t, text);
        return;
    }
    // validate() takes its arguments by reference and may rewrite them, so it works on a copy, and
    // the copy is what reaches the editor. A value that is merely Intermediate is refused like an
    // invalid one.
    QString value = text;
    int position = 0;
    if (line()->validator() && line()->validator()->validate(value, position) != QValidator::Acceptable)
        return;
    line()->setText(value);
}

QAccessible::State AccessibleLine::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.readOnly = line()->isReadOnly();
    state.passwordEdit = !showsText();
    state.selectableText = true;
    return state;
}

void *AccessibleLine::interface_cast(QAccessible::InterfaceType t)
{
    // The result travels as void *, so each cast must first pick the right base: with several
    // bases, their addresses within the object differ.
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (t == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

void AccessibleLine::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

QString AccessibleLine::attributes(int offset, int *startOffset, int *endOffset) const
{
    // A line editor has one look throughout: one run, with no attributes of its own.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

int AccessibleLine::cursorPosition() const
{
    return line()->cursorPosition();
}

QRect AccessibleLine::characterRect(int offset) const
{
    // Empty for an offset at or past the end, and for hidden text, so neither gets a rectangle.
    const QString character = text(offset, offset + 1);
    if (character.isEmpty())
        return {};
    // Measured from the text cursor, the one position Qt tells outside the editor.
    const QFontMetrics metrics(line()->font());
    const QRect cursor = line()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int cursorAt = line()->cursorPosition();
    // The text between the cursor and the character gives the distance. With the cursor at 5 and
    // offset 2, the width of characters 2 to 4 is subtracted from the cursor's x; with offset 7,
    // that of 5 and 6 is added.
    const QString between = line()->text().mid(qMin(offset, cursorAt), qAbs(offset - cursorAt));
    const int x = cursor.x() + (offset < cursorAt ? -1 : 1) * metrics.horizontalAdvance(between);
    QRect rect(x, cursor.y(), metrics.horizontalAdvance(character), metrics.height());
    rect.moveTo(line()->mapToGlobal(rect.topLeft()));
    return rect;
}

int AccessibleLine::selectionCount() const
{
    return line()->hasSelectedText() ? 1 : 0;
}

int AccessibleLine::offsetAtPoint(const QPoint &point) const
{
    return line()->cursorPositionAt(line()->mapFromGlobal(point));
}

// Without a selection, or for an index other than 0, both offsets come back as 0.
void AccessibleLine::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !line()->hasSelectedText())
        return;
    *startOffset = line()->selectionStart();
    *endOffset = *startOffset + line()->selectedText().size();
}

QString AccessibleLine::text(int startOffset, int endOffset) const
{
    if (startOffset > endOffset || !showsText())
        return {};
    return line()->text().mid(startOffset, endOffset - startOffset);
}

QString AccessibleLine::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                         int *endOffset) const
{
    if (!showsText()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    // An offset of -2 stands for the text cursor; it is resolved here, before Qt looks for the
    // boundary.
    return QAccessibleTextInterface::textBeforeOffset(offset == -2 ? cursorPosition() : offset, boundaryType,
                                                      startOffset, endOffset);
}

QString AccessibleLine::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                        int *endOffset) const
{
    if (!showsText()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    return QAccessibleTextInterface::textAfterOffset(offset == -2 ? cursorPosition() : offset, boundaryType,
                                                     startOffset, endOffset);
}

QString AccessibleLine::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                     int *endOffset) const
{
    if (!showsText()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    return QAccessibleTextInterface::textAtOffset(offset == -2 ? cursorPosition() : offset, boundaryType, startOffset,
                                                  endOffset);
}

void AccessibleLine::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        line()->deselect();
}

void AccessibleLine::setCursorPosition(int position)
{
    line()->setCursorPosition(position);
}

void AccessibleLine::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // QLineEdit takes a length, not an end: offsets 2 and 5 select three characters.
    if (selectionIndex == 0)
        line()->setSelection(startOffset, endOffset - startOffset);
}

int AccessibleLine::characterCount() const
{
    return line()->text().size();
}

void AccessibleLine::scrollToSubstring(int startIndex, int endIndex)
{
    // Each move scrolls the cursor into view. The start comes last, so it is what stays visible
    // when the range is wider than the editor.
    line()->setCursorPosition(endIndex);
    line()->setCursorPosition(startIndex);
}

void AccessibleLine::deleteText(int startOffset, int endOffset)
{
    // Offsets 1 and 3 turn "Filed" into "Fed".
    line()->setText(line()->text().remove(startOffset, endOffset - startOffset));
}

void AccessibleLine::insertText(int offset, const QString &text)
{
    line()->setText(line()->text().insert(offset, text));
}

void AccessibleLine::replaceText(int startOffset, int endOffset, const QString &text)
{
    line()->setText(line()->text().replace(startOffset, endOffset - startOffset, text));
}
