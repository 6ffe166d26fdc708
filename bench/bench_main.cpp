// The in-process benchmarks run in one application set up as the program's
// main() sets itself up, on the offscreen platform unless told otherwise.

#include "ui/prompts.h"
#include "ui/startup.h"

#include <QApplication>
#include <QtGlobal>

#include <benchmark/benchmark.h>

namespace {

QtMessageHandler qtHandler = nullptr;

// The offscreen platform warns at every window shown; hundreds of lines would
// bury the results.
void dropPlatformNoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (qtHandler && !message.contains(QLatin1String("does not support propagateSizeHints")))
        qtHandler(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    prepareApplication();
    QApplication app(argc, argv);
    qtHandler = qInstallMessageHandler(dropPlatformNoise);
    setUpApplication(app);
    // Submit and import report through boxes and may ask first (a form filled
    // by the benchmark is unsubmitted work); nobody is there to answer, so
    // every question takes its first choice, which goes on with the work.
    Prompts::setMessageHook([](Prompts::Kind, const QString &, const QString &) {});
    Prompts::setAskHook([](const QString &, const QString &, const QList<Prompts::Choice> &) { return 0; });

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
