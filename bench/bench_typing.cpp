// One key press at the end of a 100,000-character value, in the window's
// editor and in a plain editor of the same kind outside any window: the
// difference is what the window does per key press (change tracking).

#include "paired.h"

#include "ui/mainwindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextEdit>

#include <memory>
#include <type_traits>

namespace {

constexpr int LONG_VALUE = 100000;

QString longValue()
{
    return QStringLiteral("Forklift licence, ").repeated(LONG_VALUE / 18 + 1).left(LONG_VALUE);
}

void typeOneKey(QWidget *editor)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(editor, &release);
}

template<typename Editor> void typingInto(benchmark::State &state, const QString &key)
{
    QTemporaryDir dir;
    MainWindow window(dir.path());
    window.show();
    window._set(key, longValue());
    auto *inWindow = window.findChild<Editor *>(key);
    Editor plain;
    plain.resize(inWindow->size());
    plain.show();
    if constexpr (std::is_same_v<Editor, QTextEdit>) {
        plain.setPlainText(longValue());
        plain.setWordWrapMode(inWindow->wordWrapMode());
        for (Editor *e : {inWindow, &plain})
            e->moveCursor(QTextCursor::End);
    } else {
        plain.setMaxLength(inWindow->maxLength());
        plain.setText(longValue());
        for (Editor *e : {inWindow, &plain})
            e->end(false);
    }
    for (Editor *e : {inWindow, &plain})
        e->setFocus();
    QApplication::processEvents();
    againstFloor(
        state, [&] { typeOneKey(&plain); }, [&] { typeOneKey(inWindow); });
    if (window._get(key).size() <= LONG_VALUE)
        state.SkipWithError("the key presses did not reach the window's editor");
}

void Typing_LongLineValue(benchmark::State &state)
{
    typingInto<QLineEdit>(state, QStringLiteral("address"));
}

void Typing_LongTextValue(benchmark::State &state)
{
    typingInto<QTextEdit>(state, QStringLiteral("remarks"));
}

} // namespace

BENCHMARK(Typing_LongLineValue)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Typing_LongTextValue)->UseManualTime()->Unit(benchmark::kMicrosecond);
