// Typing while drafts are written, on this machine's disk and on one whose
// syncs take 500 ms longer (a USB stick, a network share), side by side: the
// worst time from a key press to the repaint that shows its character.
// Needs faultshim.cpp preloaded (scripts/bench.sh does it), which slows the
// syncs of the files in HKFAULT_DIR; the benchmark sets the variables itself.

#include "paired.h"

#include "storage/workmodel.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QMutex>
#include <QQueue>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <atomic>

#include <unistd.h>

namespace {

constexpr int SYNC_DELAY_MS = 500;
constexpr int SESSION_MS = 7000; // three drafts, two seconds apart
constexpr int KEY_INTERVAL_MS = 40;

// Keys come from a thread of their own, as a person's do: a window thread
// held up by the disk holds up the key's handling, not its arrival.
class KeyLatency : public QObject
{
public:
    explicit KeyLatency(QTextEdit *editor)
        : editor(editor)
    {
        clock.start();
        editor->installEventFilter(this);
        editor->viewport()->installEventFilter(this);
    }

    void type(int milliseconds)
    {
        std::atomic<bool> stop{false};
        std::unique_ptr<QThread> typist(QThread::create([&] {
            while (!stop) {
                {
                    const QMutexLocker lock(&mutex);
                    sent.enqueue(clock.nsecsElapsed());
                }
                QCoreApplication::postEvent(editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
                QCoreApplication::postEvent(editor, new QKeyEvent(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x"));
                QThread::msleep(KEY_INTERVAL_MS);
            }
        }));
        typist->start();
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
        stop = true;
        typist->wait();
        QCoreApplication::processEvents();
    }

    double worstMs() const { return worst / 1e6; }
    int keys() const { return shown; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == editor && event->type() == QEvent::KeyPress) {
            const QMutexLocker lock(&mutex);
            if (!sent.isEmpty())
                handled << sent.dequeue();
        } else if (watched == editor->viewport() && event->type() == QEvent::Paint) {
            const qint64 now = clock.nsecsElapsed();
            for (const qint64 at : handled)
                worst = std::max(worst, now - at);
            shown += int(handled.size());
            handled.clear();
        }
        return false;
    }

private:
    QTextEdit *editor;
    QElapsedTimer clock;
    QMutex mutex;
    QQueue<qint64> sent;   // keys posted, not yet handled
    QList<qint64> handled; // handled, not yet painted
    qint64 worst = 0;
    int shown = 0;
};

struct Session
{
    double worstMs = 0;
    int drafts = 0;
    int keys = 0;
};

Session typeWhileDrafting(const QString &folder)
{
    MainWindow window(folder);
    window.show();
    auto *remarks = window.findChild<QTextEdit *>(QStringLiteral("remarks"));
    remarks->setFocus();
    // Only an editor in view is painted.
    window.findChild<QScrollArea *>(QStringLiteral("formScroll"))->ensureWidgetVisible(remarks);
    QCoreApplication::processEvents();
    Session session;
    QObject::connect(window.findChild<WorkModel *>(), &WorkModel::draftWritten, [&] { ++session.drafts; });
    KeyLatency latency(remarks);
    latency.type(SESSION_MS);
    session.worstMs = latency.worstMs();
    session.keys = latency.keys();
    return session;
}

double syncMs(const QString &folder)
{
    QFile file(folder + QStringLiteral("/probe"));
    file.open(QIODevice::WriteOnly);
    file.write("x");
    file.flush();
    QElapsedTimer clock;
    clock.start();
    fsync(file.handle());
    return clock.nsecsElapsed() / 1e6;
}

void Typing_WorstKeyWhileDrafting(benchmark::State &state)
{
    QTemporaryDir normal;
    QTemporaryDir slow;
    qputenv("HKFAULT", "slow");
    qputenv("HKFAULT_DIR", QFile::encodeName(slow.path()));
    qputenv("HKFAULT_DELAY_MS", QByteArray::number(SYNC_DELAY_MS));
    if (syncMs(slow.path()) < SYNC_DELAY_MS / 2) {
        state.SkipWithError("the slow disk needs faultshim.cpp preloaded (LD_PRELOAD)");
        return;
    }
    Session worstNormal, worstSlow;
    bool normalFirst = true;
    for (auto _ : state) {
        Session a, b;
        if (normalFirst) {
            a = typeWhileDrafting(normal.path());
            b = typeWhileDrafting(slow.path());
        } else {
            b = typeWhileDrafting(slow.path());
            a = typeWhileDrafting(normal.path());
        }
        normalFirst = !normalFirst;
        if (a.drafts == 0 || b.drafts == 0 || a.keys == 0 || b.keys == 0)
            state.SkipWithError("no draft was written, or no key was shown");
        worstNormal.worstMs = std::max(worstNormal.worstMs, a.worstMs);
        worstSlow.worstMs = std::max(worstSlow.worstMs, b.worstMs);
        worstNormal.drafts += a.drafts;
        worstSlow.drafts += b.drafts;
        state.SetIterationTime(b.worstMs / 1000);
    }
    state.counters["worst_normal_ms"] = worstNormal.worstMs;
    state.counters["worst_slow_ms"] = worstSlow.worstMs;
    state.counters["slow_minus_normal_ms"] = worstSlow.worstMs - worstNormal.worstMs;
    state.counters["drafts_normal"] = worstNormal.drafts;
    state.counters["drafts_slow"] = worstSlow.drafts;
}

} // namespace

BENCHMARK(Typing_WorstKeyWhileDrafting)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
