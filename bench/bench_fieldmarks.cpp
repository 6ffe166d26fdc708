// One field checked again, as a marked field is on every edit, with a value
// of 100,000 characters.

#include "paired.h"

#include "form/hints.h"
#include "form/schema.h"
#include "form/validation.h"
#include "ui/mainwindow.h"

#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

constexpr int LENGTH = 100000;

QString repeated(const QString &piece, int length)
{
    QString text;
    text.reserve(length + piece.size());
    while (text.size() < length)
        text += piece;
    text.truncate(length);
    return text;
}

struct LongValue
{
    const char *key;
    QString value;
};

// Values the patterns must read to their end, or nearly, before they decide.
const LongValue &longValue(int index)
{
    static const LongValue values[] = {
        {"email", repeated(QStringLiteral("tm.chan+"), LENGTH - 12) + QStringLiteral("@example.com")},
        {"email", repeated(QStringLiteral("陈大文.tm-"), LENGTH)},                           // no "@" at all
        {"email", QStringLiteral("tm@") + repeated(QStringLiteral("example-"), LENGTH - 3)}, // no "." after "@"
        {"phone", repeated(QStringLiteral("9"), LENGTH)},
        {"hkid", repeated(QStringLiteral("A"), LENGTH)},
        {"position", repeated(QStringLiteral("文员 Clerk "), LENGTH)},
    };
    return values[index];
}

const FieldSpec &fieldOf(const QString &key)
{
    return *std::find_if(ALL_FIELDS.cbegin(), ALL_FIELDS.cend(), [&](const FieldSpec &f) { return f.key == key; });
}

// The plain check a marked field's edit runs: its problem and its hint.
void FieldCheck_Long(benchmark::State &state)
{
    const LongValue &entry = longValue(int(state.range(0)));
    const FieldSpec &field = fieldOf(QLatin1String(entry.key));
    state.SetLabel(entry.key);
    for (auto _ : state) {
        benchmark::DoNotOptimize(problemOf(field, entry.value));
        benchmark::DoNotOptimize(hintOf(field.key, entry.value, QDate(2026, 12, 21), true));
    }
}

// An edit of the marked e-mail field against the same edit of an optional
// line field that nothing watches: the difference is the marks' share.
void FieldMarks_EditMarked(benchmark::State &state)
{
    QTemporaryDir dir;
    MainWindow window(dir.path());
    window._save(); // refused: the empty e-mail field is marked
    const QString values[] = {longValue(1).value, longValue(2).value};
    // Each side counts its own edits, so that every edit changes the text.
    int floorEdits = 0;
    int edits = 0;
    againstFloor(
        state, [&] { window._set(QStringLiteral("school"), values[floorEdits++ % 2]); },
        [&] { window._set(QStringLiteral("email"), values[edits++ % 2]); });
    if (window._get(QStringLiteral("email")).size() != LENGTH)
        state.SkipWithError("the e-mail field does not hold the long value");
}

} // namespace

BENCHMARK(FieldCheck_Long)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(FieldMarks_EditMarked)->UseManualTime()->Unit(benchmark::kMicrosecond);
