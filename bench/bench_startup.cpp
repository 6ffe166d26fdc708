// The window's construction up to its first painted frame, in process: the
// fonts and style sheet caches are warm after the first iteration, so this
// is the cost of the widgets themselves.

#include "firstpaint.h"
#include "forms.h"
#include "paired.h"

#include "ui/mainwindow.h"

#include <QEventLoop>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

template<typename Window> std::unique_ptr<Window> shownUntilPainted(std::unique_ptr<Window> window)
{
    QEventLoop loop;
    FirstPaint firstPaint([&loop] { loop.quit(); });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    window->show();
    loop.exec();
    if (!firstPaint.seen())
        throw std::runtime_error("the window painted nothing within 10 s");
    return window;
}

std::unique_ptr<QMainWindow> bareWindow()
{
    auto window = std::make_unique<QMainWindow>();
    window->resize(1280, 820);
    return window;
}

void startupAgainstBareWindow(benchmark::State &state, const QString &appDir)
{
    againstFloor(
        state, [] { return shownUntilPainted(bareWindow()); },
        [&] { return shownUntilPainted(std::make_unique<MainWindow>(appDir)); });
}

void Startup_FirstFrame(benchmark::State &state)
{
    QTemporaryDir dir;
    startupAgainstBareWindow(state, dir.path());
}

// As at every start after a submit: the window loads the data file beside it.
void Startup_FirstFrameWithDataFile(benchmark::State &state)
{
    QTemporaryDir dir;
    QString error;
    if (!writeDataFile(dir.filePath(QStringLiteral("hk_app_data.json")), serializeRecord(filledForm()), &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    startupAgainstBareWindow(state, dir.path());
}

} // namespace

BENCHMARK(Startup_FirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(Startup_FirstFrameWithDataFile)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
