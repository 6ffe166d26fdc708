// One key press at the end of a 100,000-character value, in the window's
// editor and in a plain editor of the same kind outside any window: the
// difference is what the window does per key press (telling the work model,
// with a draft waiting to be written). And the draft's write itself.

#include "paired.h"

#include "forms.h"
#include "spell/spellcheck.h"
#include "storage/workmodel.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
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
    // The keys are typed with spelling checked, as the applicant types them.
    if (auto *check = window.findChild<SpellCheck *>()) {
        QElapsedTimer loading;
        loading.start();
        while (check->state() != SpellCheck::State::Ready && !loading.hasExpired(20000))
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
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
    // Time for the checker's verdicts on the long value, where there is a checker.
    QElapsedTimer settling;
    settling.start();
    while (!settling.hasExpired(300))
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // The first key opens the field's undo step; the draft then waits for the event loop.
    typeOneKey(inWindow);
    againstFloor(
        state, [&] { typeOneKey(&plain); }, [&] { typeOneKey(inWindow); });
    if (window._get(key).size() <= LONG_VALUE)
        state.SkipWithError("the key presses did not reach the window's editor");
    if (!window.findChild<WorkModel *>()->draftPending())
        state.SkipWithError("no draft was waiting to be written");
}

// The floor writes the same bytes into the same folder with a plain QFile.
void Draft_WriteFilled(benchmark::State &state)
{
    QTemporaryDir dir;
    QHash<QString, QString> form;
    const QString dataFile = dataFileIn(dir.path());
    WorkModel work(
        dataFile, draftBeside(dataFile), [&](const QString &key) { return form.value(key); },
        [&](const QString &key, const QString &text) { form[key] = text; });
    work.startUp();
    const FormRecord filled = filledForm();
    for (const auto &[key, value] : filled)
        form[key] = value;
    const QByteArray bytes = serializeRecord(filled);
    const QString floorPath = dir.filePath(QStringLiteral("floor.json"));
    bool flip = false;
    againstFloor(
        state, [&] { plainWrite(floorPath, bytes); },
        [&] {
            // A draft is only written when the form differs from the last one.
            form[QStringLiteral("salary")] = (flip = !flip) ? QStringLiteral("25000") : QStringLiteral("26000");
            work.syncDraft();
            // The write itself, on the draft's thread.
            work.draftWriter().finish();
        });
    if (!QFile::exists(work.draftFile()))
        state.SkipWithError("no draft was written");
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
BENCHMARK(Draft_WriteFilled)->UseManualTime()->Unit(benchmark::kMicrosecond);
