// Spelling: what the dictionaries cost in memory once loaded, and the window's
// longest pause while a loaded form of 100,000 characters is checked.

#include "paired.h"

#include "spell/dictionaries.h"
#include "spell/spellcheck.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <malloc.h>

namespace {

constexpr int LONG_VALUE = 100000;

bool waitFor(const std::function<bool()> &done, int milliseconds = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && !clock.hasExpired(milliseconds))
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Prose with a made-up word in every few, new to the checker in every run.
QString proseWithMisspellings(QRandomGenerator &random)
{
    const QStringList words
        = {"Handled",  "the",     "reconciliation", "of",      "accounts", "at",  "Kowloon", "Bay",    "and",
           "prepared", "monthly", "colour-coded",   "reports", "for",      "HKU", "PolyU",   "clients"};
    QString text;
    while (text.size() < LONG_VALUE) {
        if (random.bounded(4) == 0)
            for (int i = 0, n = 4 + random.bounded(6); i < n; ++i)
                text += QChar('a' + random.bounded(26));
        else
            text += words[random.bounded(words.size())];
        text += random.bounded(12) == 0 ? QStringLiteral(".\n") : QStringLiteral(" ");
    }
    return text.left(LONG_VALUE);
}

// Heap in use (glibc's count): Hunspell's tables, Hong Kong's words and the
// checker's own, measured around one load on the checker's thread.
void Spelling_DictionariesMemory(benchmark::State &state)
{
    double mebibytes = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        const size_t before = mallinfo2().uordblks;
        auto check = std::make_unique<SpellCheck>(dictionaryFolder(QCoreApplication::applicationDirPath()),
                                                  dir.filePath(QStringLiteral("hk_app_data.words.txt")));
        check->load();
        if (!waitFor([&] { return check->state() == SpellCheck::State::Ready; }))
            state.SkipWithError("the dictionaries did not load");
        mebibytes = (double(mallinfo2().uordblks) - double(before)) / (1024 * 1024);
    }
    state.counters["heap_MiB"] = mebibytes;
}

// Each iteration fills the remarks with 100,000 new characters and times
// every pass of the event loop until the checker's verdicts are shown on
// every block.
void Spelling_LoadedLongText(benchmark::State &state)
{
    QTemporaryDir dir;
    MainWindow window(dir.path());
    window.show();
    auto *check = window.findChild<SpellCheck *>();
    if (!waitFor([&] { return check->state() == SpellCheck::State::Ready; }))
        state.SkipWithError("the dictionaries did not load");
    int judged = 0;
    QObject::connect(check, &SpellCheck::verdictsArrived, [&] { ++judged; });
    auto *remarks = window.findChild<QTextEdit *>(QStringLiteral("remarks"));
    QRandomGenerator random(7);
    double longest = 0, fill = 0;
    for (auto _ : state) {
        const QString text = proseWithMisspellings(random);
        const int before = judged;
        QElapsedTimer clock;
        clock.start();
        window._set(QStringLiteral("remarks"), text);
        const double setting = clock.nsecsElapsed() / 1e6;
        fill = std::max(fill, setting);
        longest = std::max(longest, setting);
        const auto stillToMark = [remarks] {
            for (QTextBlock block = remarks->document()->begin(); block.isValid(); block = block.next())
                if (block.userState() == 1)
                    return true;
            return false;
        };
        while (judged == before || stillToMark()) {
            clock.restart();
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            longest = std::max(longest, clock.nsecsElapsed() / 1e6);
        }
        state.SetIterationTime(setting / 1e3);
    }
    bool marked = false;
    for (QTextBlock block = remarks->document()->begin(); block.isValid() && !marked; block = block.next())
        marked = !block.layout()->formats().isEmpty();
    if (!marked)
        state.SkipWithError("no word was marked");
    state.counters["fill_ms"] = fill;
    state.counters["longest_pause_ms"] = longest;
}

} // namespace

BENCHMARK(Spelling_DictionariesMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Spelling_LoadedLongText)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
